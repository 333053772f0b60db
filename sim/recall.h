// The console's history of typed lines, kept from one run of the program to
// the next in a plain text file (one line a line) under the user's state folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct error_log;

// Lines kept; the oldest go first.
constexpr size_t RECALL_KEPT = 1000;

// state_home/quillmoor/history, or home/.local/state/quillmoor/history when
// state_home is null, empty or not absolute (the XDG rule). 0, or -1 when
// neither gives an absolute folder or the path does not fit size.
int32_t recall_path(char *path, size_t size, const char *state_home, const char *home);
// Makes the missing folders above path, each readable by its owner only. 0 or -1.
int32_t recall_folder_make(const char *path);
// The file's lines, oldest first, at most the last RECALL_KEPT; none when the file cannot be read.
std::vector<std::string> recall_load(const char *path);
// Appends line unless it is empty or the same as the last one, dropping the
// oldest past RECALL_KEPT. true when added.
bool recall_add(std::vector<std::string> &lines, const char *line);
// Writes the lines, one a line, through write_file. 0, or -1 after a report.
int32_t recall_save(error_log *log, const char *path, const std::vector<std::string> &lines);
