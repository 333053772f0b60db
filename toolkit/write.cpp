#include "toolkit/write.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/error.h"

namespace {

constexpr const char *WRITE_UNIT = "toolkit/write";
constexpr size_t WRITE_PATH_SIZE = 4096;
// The kernel's own limit on links followed in one name.
constexpr int WRITE_LINK_HOPS = 40;
constexpr int WRITE_TEMPORARY_TRIES = 100;
// write_replace's answer when the old owner cannot be given to a new file.
constexpr int32_t WRITE_NEEDS_IN_PLACE = 1;

int32_t write_refuse(int line)
{
    return error_report("Error opening file to write", WRITE_UNIT, line);
}

// The final target of path, following symbolic links; found says whether it
// exists (status then holds it). false for a loop or a name too long.
bool write_resolve(const char *path, char *target, struct stat *status, bool *found)
{
    const size_t length = std::strlen(path);
    if (length >= WRITE_PATH_SIZE)
        return false;
    std::memcpy(target, path, length + 1);
    for (int hop = 0; hop < WRITE_LINK_HOPS; hop++) {
        if (lstat(target, status) != 0) {
            *found = false;
            return errno == ENOENT;
        }
        if (!S_ISLNK(status->st_mode)) {
            *found = true;
            return true;
        }
        char link[WRITE_PATH_SIZE];
        const ssize_t link_length = readlink(target, link, sizeof(link) - 1);
        if (link_length <= 0 || static_cast<size_t>(link_length) >= sizeof(link) - 1)
            return false;
        link[link_length] = 0;
        // A relative link is read from the folder that holds the link.
        const char *slash = std::strrchr(target, '/');
        const size_t keep = (link[0] == '/' || slash == nullptr) ? 0 : static_cast<size_t>(slash - target) + 1;
        if (keep + static_cast<size_t>(link_length) >= WRITE_PATH_SIZE)
            return false;
        std::memcpy(target + keep, link, static_cast<size_t>(link_length) + 1);
    }
    return false;
}

// Every byte at offset, or at the descriptor's position when offset is negative.
bool write_all(int descriptor, const uint8_t *data, size_t count, off_t offset)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t step = offset < 0
                                 ? write(descriptor, data + done, count - done)
                                 : pwrite(descriptor, data + done, count - done, offset + static_cast<off_t>(done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        done += static_cast<size_t>(step);
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced costs nothing but that.
void write_sync_folder(const char *target)
{
    char folder[WRITE_PATH_SIZE];
    const char *slash = std::strrchr(target, '/');
    if (slash == nullptr)
        std::snprintf(folder, sizeof(folder), ".");
    else if (slash == target)
        std::snprintf(folder, sizeof(folder), "/");
    else
        std::snprintf(folder, sizeof(folder), "%.*s", static_cast<int>(slash - target), target);
    const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

int32_t write_abandon(int descriptor, const char *temporary, const char *message, int line)
{
    if (descriptor >= 0)
        close(descriptor);
    unlink(temporary);
    return message == nullptr ? WRITE_NEEDS_IN_PLACE : error_report(message, WRITE_UNIT, line);
}

// A fresh file beside the target, renamed over it once complete. old is the
// existing file's status, or null for a new file.
int32_t write_replace(const char *target, std::span<const uint8_t> bytes, const struct stat *old)
{
    char temporary[WRITE_PATH_SIZE];
    int descriptor = -1;
    for (int attempt = 0; attempt < WRITE_TEMPORARY_TRIES && descriptor < 0; attempt++) {
        const int length = std::snprintf(temporary, sizeof(temporary), "%s.partial%d", target, attempt);
        if (length < 0 || static_cast<size_t>(length) >= sizeof(temporary))
            return write_refuse(__LINE__);
        descriptor = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST)
            break;
    }
    if (descriptor < 0)
        return write_refuse(__LINE__);
    if (old != nullptr) {
        struct stat made;
        if (fstat(descriptor, &made) != 0)
            return write_abandon(descriptor, temporary, "Error opening file to write", __LINE__);
        // Owner before mode, since a change of owner clears the set-id bits.
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            fchown(descriptor, old->st_uid, old->st_gid) != 0)
            return write_abandon(descriptor, temporary, nullptr, __LINE__);
        if (fchmod(descriptor, old->st_mode & 07777) != 0)
            return write_abandon(descriptor, temporary, "Error opening file to write", __LINE__);
    }
    if (!write_all(descriptor, bytes.data(), bytes.size(), 0) || fsync(descriptor) != 0)
        return write_abandon(descriptor, temporary, "File did not complete write", __LINE__);
    if (close(descriptor) != 0)
        return write_abandon(-1, temporary, "File could not be closed", __LINE__);
    if (rename(temporary, target) != 0)
        return write_abandon(-1, temporary, "File did not complete write", __LINE__);
    write_sync_folder(target);
    return 0;
}

// Overwrites the file itself, for names that must keep sharing it.
int32_t write_in_place(const char *target, std::span<const uint8_t> bytes)
{
    // Read as well as write: the old bytes are kept so that a failed write can put them back.
    const int descriptor = open(target, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return write_refuse(__LINE__);
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return write_refuse(__LINE__);
    }
    const size_t old_size = static_cast<size_t>(status.st_size);
    auto *old = static_cast<uint8_t *>(std::malloc(old_size > 0 ? old_size : 1));
    size_t got = 0;
    while (old != nullptr && got < old_size) {
        const ssize_t step = pread(descriptor, old + got, old_size - got, static_cast<off_t>(got));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            break;
        got += static_cast<size_t>(step);
    }
    if (old == nullptr || got != old_size) {
        std::free(old);
        close(descriptor);
        return write_refuse(__LINE__);
    }
    bool done = true;
#ifdef FALLOC_FL_KEEP_SIZE
    // Room first, without changing the size: a full disk then stops the write before any old byte goes.
    if (bytes.size() > old_size &&
        fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        done = false;
#endif
    bool touched = false;
    if (done) {
        touched = true;
        done = write_all(descriptor, bytes.data(), bytes.size(), 0) &&
               (bytes.size() >= old_size || ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0) &&
               fsync(descriptor) == 0;
    }
    if (!done && touched) {
        // The old bytes fitted before, in blocks the file still holds.
        write_all(descriptor, old, old_size, 0);
        ftruncate(descriptor, static_cast<off_t>(old_size));
        fsync(descriptor);
    }
    std::free(old);
    if (!done) {
        close(descriptor);
        return error_report("File did not complete write", WRITE_UNIT, __LINE__);
    }
    if (close(descriptor) != 0)
        return error_report("File could not be closed", WRITE_UNIT, __LINE__);
    return 0;
}

// A device or a FIFO takes the bytes as a stream; there is nothing to replace.
int32_t write_stream(int descriptor, std::span<const uint8_t> bytes)
{
    // Blocking again: only the open had to be kept from waiting for a reader.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return write_refuse(__LINE__);
    }
    // A reader that goes away fails this write instead of ending the program.
    sigset_t pipe_signal;
    sigset_t before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const bool written = write_all(descriptor, bytes.data(), bytes.size(), -1);
    if (!written && errno == EPIPE && !sigismember(&before, SIGPIPE)) {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!written) {
        close(descriptor);
        return error_report("File did not complete write", WRITE_UNIT, __LINE__);
    }
    if (close(descriptor) != 0)
        return error_report("File could not be closed", WRITE_UNIT, __LINE__);
    return 0;
}

} // namespace

int32_t write_file(const char *path, std::span<const uint8_t> bytes)
{
    if (path == nullptr || path[0] == 0)
        return write_refuse(__LINE__);
    if (bytes.data() == nullptr && !bytes.empty())
        return error_report("No data in file to be written", WRITE_UNIT, __LINE__);
    char target[WRITE_PATH_SIZE];
    struct stat named;
    struct stat resolved;
    bool found = false;
    // The system follows the name first: it alone knows where /dev/stdout leads.
    if (stat(path, &named) != 0) {
        if (errno != ENOENT || !write_resolve(path, target, &resolved, &found) || found)
            return write_refuse(__LINE__);
        return write_replace(target, bytes, nullptr);
    }
    const auto kind = named.st_mode & S_IFMT;
    if (kind != S_IFREG && kind != S_IFCHR && kind != S_IFIFO)
        return write_refuse(__LINE__);
    // Opening for writing asks the system whether this user may write the file.
    // Not blocking, so that a FIFO without a reader is refused instead of waited on.
    const int descriptor = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    if (descriptor < 0)
        return write_refuse(__LINE__);
    if (fstat(descriptor, &opened) != 0 || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
        close(descriptor);
        return write_refuse(__LINE__);
    }
    if (kind != S_IFREG)
        return write_stream(descriptor, bytes);
    close(descriptor);
    // A regular file is replaced by name, in its own folder: the name the links lead to.
    if (!write_resolve(path, target, &resolved, &found) || !found || resolved.st_ino != opened.st_ino ||
        resolved.st_dev != opened.st_dev)
        return write_refuse(__LINE__);
    if (opened.st_nlink > 1)
        return write_in_place(target, bytes);
    const int32_t replaced = write_replace(target, bytes, &opened);
    return replaced == WRITE_NEEDS_IN_PLACE ? write_in_place(target, bytes) : replaced;
}
