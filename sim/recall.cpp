#include "sim/recall.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

#include "toolkit/write.h"

int32_t recall_path(char *path, size_t size, const char *state_home, const char *home)
{
    if (path == nullptr || size == 0)
        return -1;
    path[0] = 0;
    int written = -1;
    // A relative folder would depend on where the program was started.
    if (state_home != nullptr && state_home[0] == '/')
        written = std::snprintf(path, size, "%s/quillmoor/history", state_home);
    else if (home != nullptr && home[0] == '/')
        written = std::snprintf(path, size, "%s/.local/state/quillmoor/history", home);
    // snprintf returns the length it wanted without the terminator, so a result equal to size was
    // already cut: a path of 40 characters needs a size of 41. When neither folder is absolute,
    // written is still -1 and ends here too.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        path[0] = 0;
        return -1;
    }
    return 0;
}

int32_t recall_folder_make(const char *path)
{
    if (path == nullptr)
        return -1;
    std::string folder = path;
    const size_t last = folder.rfind('/');
    if (last == std::string::npos || last == 0)
        return 0;
    folder.resize(last);
    // Running up to the full length makes the last folder as well: "/a/b" gives "/a" at 2 and
    // "/a/b" at 4. Starting at 1 skips the root's slash.
    for (size_t at = 1; at <= folder.size(); at++) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    // mkdir also answers EEXIST for a plain file of that name, so the final folder is checked
    // here.
    struct stat status;
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) ? 0 : -1;
}

std::vector<std::string> recall_load(const char *path)
{
    std::vector<std::string> lines;
    if (path == nullptr)
        return lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        recall_add(lines, line.c_str());
    return lines;
}

bool recall_add(std::vector<std::string> &lines, const char *line)
{
    // Only neighbours are compared: a, b, a keeps all three lines.
    if (line == nullptr || line[0] == 0 || (!lines.empty() && lines.back() == line))
        return false;
    lines.emplace_back(line);
    if (lines.size() > RECALL_KEPT)
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(lines.size() - RECALL_KEPT));
    return true;
}

int32_t recall_save(error_log *log, const char *path, const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        text += line;
        text += '\n';
    }
    return write_file(log, path, std::span<const uint8_t>(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
}
