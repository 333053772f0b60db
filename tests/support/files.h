// Files for tests: a folder of the test's own to write in, whole files read
// and written in one call, and the bytes a file buffer was given.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "toolkit/file.h"

namespace support {

// A new folder under the temporary directory, removed with all it holds when
// the record goes. mkdtemp picks the name, so two test programs running at
// once never share one, however their process ids fall. Only its owner may
// enter it (mode 0700): a test that runs a child as another user opens it up.
struct scratch_folder {
    std::filesystem::path path;

    // prefix makes the name readable: quillmoor_<prefix>_XXXXXX.
    explicit scratch_folder(const std::string &prefix)
    {
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        std::string pattern = (temporary / ("quillmoor_" + prefix + "_XXXXXX")).string();
        if (error || mkdtemp(pattern.data()) == nullptr) {
            // Going on would write the test's files somewhere else.
            ADD_FAILURE() << "no scratch folder for " << prefix;
            std::abort();
        }
        path = pattern;
    }
    ~scratch_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    scratch_folder(const scratch_folder &) = delete;
    scratch_folder &operator=(const scratch_folder &) = delete;

    // The path of name inside the folder.
    std::string file(const std::string &name) const { return (path / name).string(); }
};

// The whole file at path, byte for byte; "" when it cannot be read (missing,
// a folder, a read that fails half way), so the comparison that reads it
// fails. stdio rather than a stream: a stream throws on a folder.
inline std::string contents_of(const std::filesystem::path &path)
{
    std::string bytes;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    if (std::ferror(file) != 0)
        bytes.clear();
    std::fclose(file);
    return bytes;
}

// Makes text (any bytes, NULs too) the whole file at path. A fixture that
// cannot be written fails the test: what follows would test nothing.
inline void write_text(const std::filesystem::path &path, const std::string &text)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if ((file != nullptr && std::fclose(file) != 0) || !written)
        ADD_FAILURE() << "cannot write the fixture " << path.string();
}

// The bytes buffer holds up to its location, and the buffer freed. A null
// buffer (a writer that failed) fails the test and gives none.
inline std::vector<uint8_t> taken_bytes(file_buffer *buffer)
{
    if (buffer == nullptr) {
        ADD_FAILURE() << "no buffer was made";
        return {};
    }
    std::vector<uint8_t> bytes(buffer->data, buffer->data + buffer->location);
    file_buffer_free(buffer);
    return bytes;
}

// How many times part stands in text, not overlapping; 0 for an empty part.
inline size_t occurrences(const std::string &text, const std::string &part)
{
    if (part.empty())
        return 0;
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

} // namespace support
