#include "toolkit/write.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/error.h"

// Open-file-description locks belong to the descriptor, not the process, so
// two descriptors of one program see each other's; plain fcntl locks where
// the system has none.
#ifndef F_OFD_SETLK
#define F_OFD_SETLK F_SETLK
#define F_OFD_GETLK F_GETLK
#endif

namespace {

constexpr const char *WRITE_UNIT = "toolkit/write";
// The kernel's own limit on links followed in one name.
constexpr int WRITE_LINK_HOPS = 40;
constexpr int WRITE_TEMPORARY_TRIES = 100;
// write_replace's answer when the old owner cannot be given to a new file.
constexpr int32_t WRITE_NEEDS_IN_PLACE = 1;
// write_file_once's answer when the file was replaced under it.
constexpr int32_t WRITE_CHANGED = 2;
constexpr int WRITE_CHANGED_TRIES = 10;
// The byte each kind of lock is held on: a temporary that was just renamed
// into place still holds its lock, and must not look like a recording.
constexpr off_t WRITE_LOCK_RECORDING = 0;
constexpr off_t WRITE_LOCK_TEMPORARY = 1;
constexpr const char WRITE_TEMPORARY_MARK[] = ".partial";
constexpr size_t WRITE_TEMPORARY_MARK_LENGTH = sizeof(WRITE_TEMPORARY_MARK) - 1;
constexpr size_t WRITE_TEMPORARY_HEX = 8;
constexpr size_t WRITE_COMPARE_CHUNK = 16384;

struct write_cause_row {
    int error;
    const char *text;
};

// The causes worth a few words of our own; the system's text for the rest.
constexpr write_cause_row WRITE_CAUSES[] = {
    {ENOSPC, "no space left on device"},
    {EDQUOT, "disk quota exceeded"},
    {EFBIG, "file too large"},
    {EACCES, "permission denied"},
    {EPERM, "permission denied"},
    {EROFS, "read-only file system"},
    {ELOOP, "a symbolic link loop"},
    {ENOENT, "no such folder"},
    {ENOTDIR, "a part of its path is not a folder"},
    {ENAMETOOLONG, "the name is too long"},
    {EISDIR, "it is a folder"},
    {EPIPE, "the reader went away"},
    {EIO, "input/output error"},
};

void write_cause_text(int error, char *text, size_t size)
{
    for (const write_cause_row &row : WRITE_CAUSES) {
        if (row.error == error) {
            std::snprintf(text, size, "%s", row.text);
            return;
        }
    }
    std::snprintf(text, size, "%s", std::strerror(error));
    if (text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
}

constexpr size_t WRITE_CAUSE_SIZE = 256;
// A longer name is shown cut, so that the cause after it always fits a log line.
constexpr int WRITE_NAME_SHOWN = 1024;
constexpr size_t WRITE_MESSAGE_SIZE = WRITE_NAME_SHOWN + WRITE_CAUSE_SIZE + 64;

int32_t write_fail_as(error_log *log, const char *doing, const char *path, const char *cause, int line)
{
    char message[WRITE_MESSAGE_SIZE];
    const bool cut = std::strlen(path) > static_cast<size_t>(WRITE_NAME_SHOWN);
    std::snprintf(message, sizeof(message), "Cannot %s %.*s%s: %s", doing, WRITE_NAME_SHOWN, path, cut ? "..." : "",
                  cause);
    return error_report(log, message, WRITE_UNIT, line);
}

int32_t write_fail(error_log *log, const char *path, const char *cause, int line)
{
    return write_fail_as(log, "write", path, cause, line);
}

int32_t write_fail_errno(error_log *log, const char *path, int error, int line)
{
    char cause[WRITE_CAUSE_SIZE];
    write_cause_text(error, cause, sizeof(cause));
    return write_fail(log, path, cause, line);
}

// Creating in a folder that may not be written is the folder's fault, not the file's.
int32_t write_fail_create(error_log *log, const char *path, int error, int line)
{
    if (error == EACCES || error == EPERM)
        return write_fail(log, path, "its folder may not be written", line);
    return write_fail_errno(log, path, error, line);
}

// Takes a lock of kind (F_RDLCK, F_WRLCK) on one byte without waiting: 0 when
// held now, 1 when another descriptor holds a conflicting one, -1 when the
// file system keeps no locks.
int write_lock(int descriptor, off_t byte, short kind)
{
    struct flock lock {};
    lock.l_type = kind;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    if (fcntl(descriptor, F_OFD_SETLK, &lock) == 0)
        return 0;
    return (errno == EAGAIN || errno == EACCES) ? 1 : -1;
}

// Whether another descriptor holds a lock on the byte.
bool write_lock_held(int descriptor, off_t byte)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The final target of path, following symbolic links; found says whether it
// exists (status then holds it). 0, or the errno that stopped it.
int write_resolve(const char *path, char *target, struct stat *status, bool *found)
{
    const size_t length = std::strlen(path);
    if (length >= WRITE_PATH_SIZE)
        return ENAMETOOLONG;
    std::memcpy(target, path, length + 1);
    for (int hop = 0; hop < WRITE_LINK_HOPS; hop++) {
        if (lstat(target, status) != 0) {
            *found = false;
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(status->st_mode)) {
            *found = true;
            return 0;
        }
        char link[WRITE_PATH_SIZE];
        const ssize_t link_length = readlink(target, link, sizeof(link) - 1);
        if (link_length < 0)
            return errno;
        if (link_length == 0 || static_cast<size_t>(link_length) >= sizeof(link) - 1)
            return ENAMETOOLONG;
        link[link_length] = 0;
        // A relative link is read from the folder that holds the link.
        const char *slash = std::strrchr(target, '/');
        const size_t keep = (link[0] == '/' || slash == nullptr) ? 0 : static_cast<size_t>(slash - target) + 1;
        if (keep + static_cast<size_t>(link_length) >= WRITE_PATH_SIZE)
            return ENAMETOOLONG;
        std::memcpy(target + keep, link, static_cast<size_t>(link_length) + 1);
    }
    return ELOOP;
}

// Every byte at offset, or at the descriptor's position when offset is
// negative; false with errno set on failure.
bool write_all(int descriptor, const uint8_t *data, size_t count, off_t offset)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t step = offset < 0
                                 ? write(descriptor, data + done, count - done)
                                 : pwrite(descriptor, data + done, count - done, offset + static_cast<off_t>(done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step == 0)
            errno = EIO;
        if (step <= 0)
            return false;
        done += static_cast<size_t>(step);
    }
    return true;
}

// Into a device or a pipe: a reader that goes away fails the write instead of
// ending the program. false with errno set on failure.
bool write_stream_all(int descriptor, std::span<const uint8_t> bytes)
{
    sigset_t pipe_signal;
    sigset_t before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const bool written = write_all(descriptor, bytes.data(), bytes.size(), -1);
    const int cause = errno;
    if (!written && cause == EPIPE && !sigismember(&before, SIGPIPE)) {
        const timespec no_wait{0, 0};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = cause;
    return written;
}

// The folder part of target ("." for a bare name, "/" at the root) and where its last name starts.
void write_folder_of(const char *target, char *folder, const char **base)
{
    const char *slash = std::strrchr(target, '/');
    *base = slash == nullptr ? target : slash + 1;
    if (slash == nullptr)
        std::snprintf(folder, WRITE_PATH_SIZE, ".");
    else if (slash == target)
        std::snprintf(folder, WRITE_PATH_SIZE, "/");
    else
        std::snprintf(folder, WRITE_PATH_SIZE, "%.*s", static_cast<int>(slash - target), target);
}

// Makes the rename itself durable; a folder that cannot be synced costs nothing but that.
void write_sync_folder(const char *folder)
{
    const int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

// What follows the target's name in a temporary of ours: ".partial-" and
// eight hex digits, or ".partial" and a number (the names of older versions).
bool write_is_temporary_tail(const char *tail)
{
    if (std::strncmp(tail, WRITE_TEMPORARY_MARK, WRITE_TEMPORARY_MARK_LENGTH) != 0)
        return false;
    tail += WRITE_TEMPORARY_MARK_LENGTH;
    if (tail[0] == '-') {
        size_t digits = 0;
        for (tail++; std::strchr("0123456789abcdef", *tail) != nullptr && *tail != 0; tail++)
            digits++;
        return digits == WRITE_TEMPORARY_HEX && *tail == 0;
    }
    size_t digits = 0;
    for (; *tail >= '0' && *tail <= '9'; tail++)
        digits++;
    return digits > 0 && *tail == 0;
}

// Removes temporaries of base in folder that no write holds any more: a
// write keeps its temporary locked until it is renamed, so a free one was
// left by a write that was killed. Where the file system keeps no locks
// nothing is removed, since a live write cannot be told from a dead one.
void write_clear_stale(const char *folder, const char *base)
{
    DIR *entries = opendir(folder);
    if (entries == nullptr)
        return;
    const int folder_descriptor = dirfd(entries);
    const size_t base_length = std::strlen(base);
    while (const dirent *entry = readdir(entries)) {
        const char *name = entry->d_name;
        if (std::strncmp(name, base, base_length) != 0 || !write_is_temporary_tail(name + base_length))
            continue;
        // Read only: a temporary may carry the old file's mode, and a read lock still meets the writer's.
        const int descriptor =
            openat(folder_descriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat opened;
        struct stat named;
        if (fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode) &&
            write_lock(descriptor, WRITE_LOCK_TEMPORARY, F_RDLCK) == 0 &&
            fstatat(folder_descriptor, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            unlinkat(folder_descriptor, name, 0);
        close(descriptor);
    }
    closedir(entries);
}

// A fresh unique name beside target; false when it would not fit.
bool write_temporary_name(const char *target, char *name)
{
    // Process-wide, so two worlds writing at once still draw apart.
    static std::atomic<uint32_t> counter{0};
    uint32_t random = 0;
    if (getrandom(&random, sizeof(random), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(random))) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        random = static_cast<uint32_t>(getpid()) * 2654435761u ^ static_cast<uint32_t>(now.tv_nsec) ^
                 (counter.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    const int length = std::snprintf(name, WRITE_PATH_SIZE, "%s%s-%08x", target, WRITE_TEMPORARY_MARK, random);
    return length > 0 && static_cast<size_t>(length) < WRITE_PATH_SIZE;
}

struct write_temporary {
    int descriptor;
    bool named; // name exists in the folder
    char name[WRITE_PATH_SIZE];
};

void write_temporary_drop(write_temporary *temporary)
{
    if (temporary->descriptor >= 0)
        close(temporary->descriptor);
    temporary->descriptor = -1;
    if (temporary->named)
        unlink(temporary->name);
    temporary->named = false;
}

// A new file in folder for target, without a name where the file system
// allows it (unnamed false asks for a named one): 0, or the errno.
int write_temporary_make(const char *folder, const char *target, bool unnamed, write_temporary *temporary)
{
    temporary->descriptor = -1;
    temporary->named = false;
    temporary->name[0] = 0;
#ifdef O_TMPFILE
    if (unnamed)
        temporary->descriptor = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    (void)unnamed;
#endif
    // Any failure of the unnamed kind is met again by the named one, which then names the true cause.
    for (int attempt = 0; attempt < WRITE_TEMPORARY_TRIES && temporary->descriptor < 0; attempt++) {
        if (!write_temporary_name(target, temporary->name))
            return ENAMETOOLONG;
        temporary->descriptor = open(temporary->name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (temporary->descriptor >= 0)
            temporary->named = true;
        else if (errno != EEXIST)
            return errno;
    }
    if (temporary->descriptor < 0)
        return EEXIST;
    // Held until the write ends: the mark that tells a live temporary from a stale one.
    write_lock(temporary->descriptor, WRITE_LOCK_TEMPORARY, F_WRLCK);
    return 0;
}

// Gives an unnamed temporary a unique name beside target: 0, or the errno.
int write_temporary_name_it(write_temporary *temporary, const char *target)
{
    for (int attempt = 0; attempt < WRITE_TEMPORARY_TRIES; attempt++) {
        if (!write_temporary_name(target, temporary->name))
            return ENAMETOOLONG;
        // An empty path needs a privilege; the descriptor's entry under /proc does not.
        if (linkat(temporary->descriptor, "", AT_FDCWD, temporary->name, AT_EMPTY_PATH) == 0) {
            temporary->named = true;
            return 0;
        }
        if (errno == EEXIST)
            continue;
        char through[64];
        std::snprintf(through, sizeof(through), "/proc/self/fd/%d", temporary->descriptor);
        if (linkat(AT_FDCWD, through, AT_FDCWD, temporary->name, AT_SYMLINK_FOLLOW) == 0) {
            temporary->named = true;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// A fresh file beside the target, renamed over it once complete. old is the
// existing file's status, or null for a new file; path is the name as given.
int32_t write_replace(error_log *log, const char *path, const char *target, std::span<const uint8_t> bytes,
                      const struct stat *old, bool unnamed)
{
    char folder[WRITE_PATH_SIZE];
    const char *base = nullptr;
    write_folder_of(target, folder, &base);
    write_clear_stale(folder, base);
    write_temporary temporary{};
    const int made = write_temporary_make(folder, target, unnamed, &temporary);
    if (made != 0)
        return write_fail_create(log, path, made, __LINE__);
    const int descriptor = temporary.descriptor;
    if (old != nullptr) {
        struct stat status;
        if (fstat(descriptor, &status) != 0) {
            const int cause = errno;
            write_temporary_drop(&temporary);
            return write_fail_errno(log, path, cause, __LINE__);
        }
        // Owner before mode, since a change of owner clears the set-id bits.
        if ((status.st_uid != old->st_uid || status.st_gid != old->st_gid) &&
            fchown(descriptor, old->st_uid, old->st_gid) != 0) {
            write_temporary_drop(&temporary);
            return WRITE_NEEDS_IN_PLACE;
        }
        if (fchmod(descriptor, old->st_mode & 07777) != 0) {
            const int cause = errno;
            write_temporary_drop(&temporary);
            return write_fail_errno(log, path, cause, __LINE__);
        }
    }
    if (!write_all(descriptor, bytes.data(), bytes.size(), 0) || fsync(descriptor) != 0) {
        const int cause = errno;
        write_temporary_drop(&temporary);
        return write_fail_errno(log, path, cause, __LINE__);
    }
    if (!temporary.named) {
        const int named = write_temporary_name_it(&temporary, target);
        if (named != 0) {
            // No way to name it here (no /proc, say): the named kind from the start.
            write_temporary_drop(&temporary);
            return write_replace(log, path, target, bytes, old, false);
        }
    }
    if (rename(temporary.name, target) != 0) {
        const int cause = errno;
        write_temporary_drop(&temporary);
        return write_fail_errno(log, path, cause, __LINE__);
    }
    temporary.named = false;
    write_sync_folder(folder);
    // Closed only now, so that the lock marks it live until it has its name;
    // the data was synced, so there is nothing left for close to fail on.
    close(descriptor);
    return 0;
}

// Overwrites the file itself, for names that must keep sharing it.
int32_t write_in_place(error_log *log, const char *path, const char *target, std::span<const uint8_t> bytes)
{
    // Read as well as write: the old bytes are kept so that a failed write can put them back.
    const int descriptor = open(target, O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return write_fail_errno(log, path, errno, __LINE__);
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return write_fail(log, path, "it changed while it was opened", __LINE__);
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
        return write_fail(log, path,
                          old == nullptr ? "no memory to keep its old content" : "its old content could not be read",
                          __LINE__);
    }
    bool done = true;
    int cause = 0;
#ifdef FALLOC_FL_KEEP_SIZE
    // Room first, without changing the size: a full disk then stops the write before any old byte goes.
    if (bytes.size() > old_size &&
        fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        done = false;
        cause = errno;
    }
#endif
    bool touched = false;
    if (done) {
        touched = true;
        done = write_all(descriptor, bytes.data(), bytes.size(), 0) &&
               (bytes.size() >= old_size || ftruncate(descriptor, static_cast<off_t>(bytes.size())) == 0) &&
               fsync(descriptor) == 0;
        cause = errno;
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
        return write_fail_errno(log, path, cause, __LINE__);
    }
    if (close(descriptor) != 0)
        return write_fail_errno(log, path, errno, __LINE__);
    return 0;
}

// A device or a FIFO takes the bytes as a stream; there is nothing to replace.
int32_t write_stream(error_log *log, const char *path, int descriptor, std::span<const uint8_t> bytes)
{
    // Blocking again: only the open had to be kept from waiting for a reader.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int cause = errno;
        close(descriptor);
        return write_fail_errno(log, path, cause, __LINE__);
    }
    if (!write_stream_all(descriptor, bytes)) {
        const int cause = errno;
        close(descriptor);
        return write_fail_errno(log, path, cause, __LINE__);
    }
    if (close(descriptor) != 0)
        return write_fail_errno(log, path, errno, __LINE__);
    return 0;
}

// Opens a device or a FIFO for writing without waiting for a reader: the descriptor, or -1 after a report.
int write_stream_open(error_log *log, const char *path, mode_t kind)
{
    const int descriptor = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENXIO && kind == S_IFIFO)
            return write_fail(log, path, "a FIFO that no program reads", __LINE__);
        return write_fail_errno(log, path, errno, __LINE__);
    }
    return descriptor;
}

// Why a file of this kind is not written.
const char *write_kind_refusal(mode_t kind)
{
    return kind == S_IFDIR ? "it is a folder" : "it is not a regular file";
}

// One try of write_file; WRITE_CHANGED, with nothing reported or left, when
// another program replaced the file between looking at it and opening it.
int32_t write_file_once(error_log *log, const char *path, std::span<const uint8_t> bytes)
{
    char target[WRITE_PATH_SIZE];
    struct stat named;
    struct stat resolved;
    bool found = false;
    // The system follows the name first: it alone knows where /dev/stdout leads.
    if (stat(path, &named) != 0) {
        const int cause = errno;
        if (cause != ENOENT)
            return write_fail_errno(log, path, cause, __LINE__);
        const int resolve = write_resolve(path, target, &resolved, &found);
        if (resolve != 0)
            return write_fail_errno(log, path, resolve, __LINE__);
        if (found)
            return WRITE_CHANGED;
        return write_replace(log, path, target, bytes, nullptr, true);
    }
    const auto kind = named.st_mode & S_IFMT;
    if (kind != S_IFREG && kind != S_IFCHR && kind != S_IFIFO)
        return write_fail(log, path, write_kind_refusal(kind), __LINE__);
    // Opening for writing asks the system whether this user may write the file.
    // Not blocking, so that a FIFO without a reader is refused instead of waited on.
    const int descriptor = write_stream_open(log, path, kind);
    if (descriptor < 0)
        return -1;
    struct stat opened;
    if (fstat(descriptor, &opened) != 0 || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
        close(descriptor);
        return WRITE_CHANGED;
    }
    if (kind != S_IFREG)
        return write_stream(log, path, descriptor, bytes);
    const bool recorded = write_lock_held(descriptor, WRITE_LOCK_RECORDING);
    close(descriptor);
    if (recorded)
        return write_fail(log, path, "a recording is being kept in it", __LINE__);
    // A regular file is replaced by name, in its own folder: the name the links lead to.
    const int resolve = write_resolve(path, target, &resolved, &found);
    if (resolve != 0)
        return write_fail_errno(log, path, resolve, __LINE__);
    if (!found || resolved.st_ino != opened.st_ino || resolved.st_dev != opened.st_dev)
        return WRITE_CHANGED;
    if (opened.st_nlink > 1)
        return write_in_place(log, path, target, bytes);
    const int32_t replaced = write_replace(log, path, target, bytes, &opened, true);
    return replaced == WRITE_NEEDS_IN_PLACE ? write_in_place(log, path, target, bytes) : replaced;
}

} // namespace

int32_t write_file(error_log *log, const char *path, std::span<const uint8_t> bytes)
{
    if (path == nullptr || path[0] == 0)
        return error_report(log, "Cannot write a file without a name", WRITE_UNIT, __LINE__);
    if (bytes.data() == nullptr && !bytes.empty())
        return error_report(log, "No data in file to be written", WRITE_UNIT, __LINE__);
    // Another writer of the same name renames its file into place between our
    // look and our open; the next try sees its file, checked afresh.
    for (int attempt = 0; attempt < WRITE_CHANGED_TRIES; attempt++) {
        const int32_t result = write_file_once(log, path, bytes);
        if (result != WRITE_CHANGED)
            return result;
    }
    return write_fail(log, path, "it keeps changing while it is opened", __LINE__);
}

// ---- recordings ----

namespace {

int64_t write_now_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec);
}

// Closes after a failure already reported; -1.
int32_t write_record_abandon(write_record *record)
{
    if (record->open)
        close(record->descriptor);
    record->open = false;
    record->descriptor = -1;
    return -1;
}

int32_t write_record_fail(write_record *record, int error, int line)
{
    error_log *log = record->log;
    write_fail_errno(log, record->path, error, line);
    return write_record_abandon(record);
}

// How many leading bytes of the file equal content's; size is the file's. false with errno on a read error.
bool write_record_common(int descriptor, uint64_t size, std::span<const uint8_t> content, uint64_t *common)
{
    uint8_t chunk[WRITE_COMPARE_CHUNK];
    const uint64_t limit = size < content.size() ? size : content.size();
    uint64_t done = 0;
    while (done < limit) {
        const uint64_t want = limit - done < sizeof(chunk) ? limit - done : sizeof(chunk);
        const ssize_t got = pread(descriptor, chunk, static_cast<size_t>(want), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        const auto length = static_cast<size_t>(got);
        const uint8_t *expected = content.data() + done;
        if (std::memcmp(chunk, expected, length) != 0) {
            size_t same = 0;
            while (chunk[same] == expected[same])
                same++;
            *common = done + same;
            return true;
        }
        done += length;
    }
    *common = limit;
    return true;
}

// Past the last line end within the first common bytes of content: what is kept of the file.
uint64_t write_record_whole_lines(std::span<const uint8_t> content, uint64_t common)
{
    while (common > 0 && content[common - 1] != '\n')
        common--;
    return common;
}

int32_t write_record_sync(write_record *record)
{
    if (!record->stream && fdatasync(record->descriptor) != 0)
        return write_record_fail(record, errno, __LINE__);
    record->unsynced = false;
    record->synced_at = write_now_seconds();
    return 0;
}

// Makes the open file hold content: what it already has in common (whole
// lines only) stays, the rest is cut off and the missing end appended.
// -1 after a report with record closed.
int32_t write_record_match(write_record *record, std::span<const uint8_t> content, uint64_t keep)
{
    if (keep < record->size && ftruncate(record->descriptor, static_cast<off_t>(keep)) != 0)
        return write_record_fail(record, errno, __LINE__);
    record->size = keep;
    if (!write_all(record->descriptor, content.data() + keep, content.size() - keep, -1)) {
        const int cause = errno;
        // Whole lines only, even when the disk filled part way.
        if (ftruncate(record->descriptor, static_cast<off_t>(keep)) == 0)
            fdatasync(record->descriptor);
        return write_record_fail(record, cause, __LINE__);
    }
    record->size = content.size();
    return write_record_sync(record);
}

// The stream kind: written into, never cut.
int32_t write_record_stream(write_record *record, std::span<const uint8_t> bytes)
{
    if (!write_stream_all(record->descriptor, bytes))
        return write_record_fail(record, errno, __LINE__);
    record->size += bytes.size();
    return 0;
}

// Opens the regular file at record->path and takes its lock: 0, 1 when
// another holds the lock, or -1 after a report.
int32_t write_record_take(write_record *record)
{
    error_log *log = record->log;
    const int descriptor = open(record->path, O_RDWR | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        const int cause = errno;
        struct stat status;
        // Only a file that is not there yet is made by its folder.
        if (stat(record->path, &status) != 0)
            return write_fail_create(log, record->path, cause, __LINE__);
        return write_fail_errno(log, record->path, cause, __LINE__);
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return write_fail(log, record->path, "it changed while it was opened", __LINE__);
    }
    // A file system that keeps no locks cannot guard the file: it is recorded unguarded.
    if (write_lock(descriptor, WRITE_LOCK_RECORDING, F_WRLCK) == 1) {
        close(descriptor);
        return 1;
    }
    record->descriptor = descriptor;
    record->open = true;
    record->size = static_cast<uint64_t>(status.st_size);
    return 0;
}

} // namespace

int32_t write_record_open(write_record *record, error_log *log, const char *path, std::span<const uint8_t> content)
{
    record->log = log;
    write_record_close(record);
    record->open = false;
    record->stream = false;
    record->unsynced = false;
    record->descriptor = -1;
    record->size = 0;
    if (path == nullptr || path[0] == 0)
        return error_report(log, "Cannot write a file without a name", WRITE_UNIT, __LINE__);
    if (std::strlen(path) >= sizeof(record->path))
        return write_fail_errno(log, path, ENAMETOOLONG, __LINE__);
    if (content.data() == nullptr && !content.empty())
        return error_report(log, "No data in file to be written", WRITE_UNIT, __LINE__);
    std::snprintf(record->path, sizeof(record->path), "%s", path);
    struct stat named {};
    const bool exists = stat(path, &named) == 0;
    if (!exists && errno != ENOENT)
        return write_fail_errno(log, path, errno, __LINE__);
    const auto kind = named.st_mode & S_IFMT;
    if (exists && (kind == S_IFCHR || kind == S_IFIFO)) {
        const int descriptor = write_stream_open(log, path, kind);
        if (descriptor < 0)
            return -1;
        const int flags = fcntl(descriptor, F_GETFL);
        if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int cause = errno;
            close(descriptor);
            return write_fail_errno(log, path, cause, __LINE__);
        }
        record->descriptor = descriptor;
        record->open = true;
        record->stream = true;
        return write_record_stream(record, content);
    }
    if (exists && kind != S_IFREG)
        return write_fail(log, path, write_kind_refusal(kind), __LINE__);
    for (int pass = 0; pass < 2; pass++) {
        const int32_t taken = write_record_take(record);
        if (taken == 1)
            return write_fail_as(log, "record", path, "another program is recording into it", __LINE__);
        if (taken != 0)
            return -1;
        uint64_t common = 0;
        if (!write_record_common(record->descriptor, record->size, content, &common))
            return write_record_fail(record, errno, __LINE__);
        const uint64_t keep = write_record_whole_lines(content, common);
        if (keep > 0 || record->size == 0 || pass == 1)
            return write_record_match(record, content, keep);
        // Not even the first line in common: someone else's file, replaced whole so that a failure keeps it.
        write_record_abandon(record);
        if (write_file(log, path, content) != 0)
            return -1;
    }
    return -1;
}

int32_t write_record_reset(write_record *record, std::span<const uint8_t> content)
{
    error_log *log = record->log;
    if (!record->open)
        return error_report(log, "No recording is open", WRITE_UNIT, __LINE__);
    if (record->stream)
        return write_record_stream(record, content);
    uint64_t common = 0;
    if (!write_record_common(record->descriptor, record->size, content, &common))
        return write_record_fail(record, errno, __LINE__);
    return write_record_match(record, content, write_record_whole_lines(content, common));
}

int32_t write_record_append(write_record *record, std::span<const uint8_t> bytes)
{
    error_log *log = record->log;
    if (!record->open)
        return error_report(log, "No recording is open", WRITE_UNIT, __LINE__);
    if (record->stream)
        return write_record_stream(record, bytes);
    if (!write_all(record->descriptor, bytes.data(), bytes.size(), -1)) {
        const int cause = errno;
        // A part of a line is cut off again: the file keeps its whole lines.
        if (ftruncate(record->descriptor, static_cast<off_t>(record->size)) == 0)
            fdatasync(record->descriptor);
        return write_record_fail(record, cause, __LINE__);
    }
    record->size += bytes.size();
    record->unsynced = true;
    if (write_now_seconds() - record->synced_at >= WRITE_RECORD_SYNC_SECONDS)
        return write_record_sync(record);
    return 0;
}

int32_t write_record_close(write_record *record)
{
    error_log *log = record->log;
    if (!record->open)
        return 0;
    int32_t result = 0;
    if (!record->stream && record->unsynced && fdatasync(record->descriptor) != 0)
        result = write_fail_errno(log, record->path, errno, __LINE__);
    if (close(record->descriptor) != 0 && result == 0)
        result = write_fail_errno(log, record->path, errno, __LINE__);
    record->open = false;
    record->descriptor = -1;
    return result;
}
