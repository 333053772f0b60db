#include "toolkit/file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/error.h"
#include "toolkit/io.h"
#include "toolkit/write.h"

file_buffer *file_buffer_new()
{
    auto *buffer = static_cast<file_buffer *>(std::calloc(1, sizeof(file_buffer)));
    if (buffer == nullptr)
        return nullptr;
    // Zeroed so that compacting or reading past the written bytes sees NULs, never stale memory.
    buffer->data = static_cast<uint8_t *>(std::calloc(FILE_BUFFER_START_SIZE, 1));
    if (buffer->data == nullptr) {
        std::free(buffer);
        return nullptr;
    }
    buffer->size = FILE_BUFFER_START_SIZE;
    buffer->location = 0;
    return buffer;
}

void file_buffer_free(file_buffer *buffer)
{
    if (buffer == nullptr)
        return;
    std::free(buffer->data);
    std::free(buffer);
}

int32_t file_exists(const char *path)
{
    if (path == nullptr)
        return 0;
    // Without O_NONBLOCK a FIFO with no writer would hold the open forever.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    close(descriptor);
    return 1;
}

namespace {

int32_t file_refuse(error_log *log, int descriptor, const char *message, int32_t line)
{
    if (descriptor >= 0)
        close(descriptor);
    return error_report(log, message, "toolkit/file", line);
}

} // namespace

int32_t file_read(error_log *log, file_buffer *buffer, const char *path)
{
    if (buffer == nullptr || path == nullptr)
        return error_report(log, "File does not exist", "toolkit/file", __LINE__);
    // Opened without waiting, so a FIFO with no writer is refused below
    // rather than held open; nothing but a regular file is read.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        // Each message names the cause the system gave.
        const int cause = errno;
        if (cause == EACCES || cause == EPERM)
            return file_refuse(log, -1, "File may not be read", __LINE__);
        if (cause == EISDIR)
            return file_refuse(log, -1, "File is a directory", __LINE__);
        if (cause == ELOOP)
            return file_refuse(log, -1, "File name is a loop of symbolic links", __LINE__);
        return file_refuse(log, -1, "File does not exist", __LINE__);
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return file_refuse(log, descriptor, "File could not be read", __LINE__);
    if (S_ISDIR(status.st_mode))
        return file_refuse(log, descriptor, "File is a directory", __LINE__);
    if (!S_ISREG(status.st_mode))
        return file_refuse(log, descriptor, "File is not a regular file", __LINE__);
    if (static_cast<uint64_t>(status.st_size) > UINT32_MAX / 2)
        return file_refuse(log, descriptor, "File too large to be read", __LINE__);
    if (status.st_size == 0)
        return file_refuse(log, descriptor, "File is empty", __LINE__);
    const uint32_t n = static_cast<uint32_t>(status.st_size);
    // The new block is made before the old one goes, so a failure leaves the buffer as it was.
    auto *data = static_cast<uint8_t *>(std::calloc(2 * static_cast<size_t>(n), 1));
    if (data == nullptr)
        return file_refuse(log, descriptor, "File data could not be allocated", __LINE__);
    uint32_t got = 0;
    while (got < n) {
        const ssize_t part = read(descriptor, data + got, n - got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        got += static_cast<uint32_t>(part);
    }
    close(descriptor);
    // A file that shrank while it was read is no whole file.
    if (got != n) {
        std::free(data);
        return error_report(log, "File could not be read", "toolkit/file", __LINE__);
    }
    std::free(buffer->data);
    buffer->data = data;
    buffer->size = 2 * n;
    buffer->location = n;
    return 0;
}

int32_t file_write(error_log *log, const file_buffer *buffer, const char *path)
{
    if (buffer == nullptr || buffer->data == nullptr)
        return error_report(log, "No data in file to be written", "toolkit/file", __LINE__);
    // A location past the block claims bytes that are not there: nothing could be written whole.
    if (buffer->location > buffer->size)
        return error_report(log, "File did not complete write", "toolkit/file", __LINE__);
    return write_file(log, path, std::span<const uint8_t>(buffer->data, buffer->location));
}

// The next size under the growth rule, in 64 bits so that it cannot wrap.
static uint64_t file_grown_size(uint64_t size)
{
    // Zero needs its own answer: multiplying would leave it at 0, and the loop in file_put_byte
    // would never end.
    if (size == 0)
        return FILE_BUFFER_START_SIZE;
    if (size <= 262144)
        return size * 4;
    if (size <= 536870912)
        return size * 2;
    // Above 536870912 the steps are smaller: 1073741824 becomes 1610612736, then 2415919104.
    return size * 3 / 2;
}

int32_t file_put_byte(file_buffer *buffer, uint8_t byte)
{
    if (buffer == nullptr)
        return -1;
    // Normally location + 1 == size triggers one growth step; a buffer whose size
    // was cut below location (by compaction) grows until the byte fits again.
    if (buffer->data == nullptr || static_cast<uint64_t>(buffer->location) + 1 >= buffer->size) {
        const uint64_t need = static_cast<uint64_t>(buffer->location) + 2;
        uint64_t grown = buffer->data == nullptr ? FILE_BUFFER_START_SIZE : file_grown_size(buffer->size);
        while (grown < need)
            grown = file_grown_size(grown);
        if (grown > UINT32_MAX)
            grown = UINT32_MAX;
        uint8_t *data = grown < need ? nullptr : static_cast<uint8_t *>(std::calloc(grown, 1));
        if (data == nullptr)
            return -1;
        if (buffer->data != nullptr)
            std::memcpy(data, buffer->data, buffer->size);
        std::free(buffer->data);
        buffer->data = data;
        buffer->size = static_cast<uint32_t>(grown);
    }
    buffer->data[buffer->location++] = byte;
    return 0;
}

int32_t file_put_text(file_buffer *buffer, const char *text, bool line_end)
{
    if (text != nullptr) {
        // A failure midway does not take back the bytes already appended, so the caller should
        // treat the whole output as incomplete.
        for (const char *p = text; *p != 0; p++) {
            if (file_put_byte(buffer, static_cast<uint8_t>(*p)) != 0)
                return -1;
        }
    }
    if (line_end) {
        if (file_put_byte(buffer, 13) != 0 || file_put_byte(buffer, 10) != 0)
            return -1;
    }
    return 0;
}

int32_t file_put_number(file_buffer *buffer, int32_t value)
{
    // The longest result, -2147483648, takes 11 characters and a NUL.
    char digits[16] = {0};
    char *at = digits;
    if (value < 0)
        *at++ = '-';
    // Unsigned negation keeps the smallest value defined.
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    text_from_unsigned(at, sizeof(digits) - static_cast<size_t>(at - digits), magnitude);
    return file_put_text(buffer, digits, false);
}

static bool file_is_space(uint8_t byte)
{
    return byte == ' ' || (byte >= 9 && byte <= 13);
}

void file_compact(file_buffer *buffer)
{
    if (buffer == nullptr || buffer->data == nullptr)
        return;
    uint8_t *data = buffer->data;
    const uint32_t size = buffer->size;
    // Two positions move through the same block. kept never passes at, so writing a kept byte
    // cannot destroy one that is still to be examined.
    uint32_t kept = 0;
    uint32_t at = 0;
    while (at < size) {
        const uint8_t byte = data[at];
        if (byte == '/' && at + 1 < size && data[at + 1] == '*') {
            // Drop through the closing mark; an unclosed comment drops the rest.
            uint32_t scan = at + 2;
            while (scan + 1 < size && !(data[scan] == '*' && data[scan + 1] == '/'))
                scan++;
            at = scan + 1 < size ? scan + 2 : size;
            continue;
        }
        if (byte == '/') {
            data[kept++] = byte;
            at++;
            // The byte after a slash never opens a comment, but white space there still goes.
            if (at < size) {
                if (!file_is_space(data[at]))
                    data[kept++] = data[at];
                at++;
            }
            continue;
        }
        if (!file_is_space(byte))
            data[kept++] = byte;
        at++;
    }
    // The removed tail would otherwise still hold old text; as zeros it reads as the end of the
    // data.
    if (kept < size)
        std::memset(data + kept, 0, size - kept);
    buffer->size = kept;
}
