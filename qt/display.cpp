#include "qt/display.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

struct display_guard {
    int saved_error; // the real standard error while it is held back, else -1
    int held; // an anonymous memory file that takes what is held back, else -1
    QtMessageHandler before;
    const char *platform; // as asked for on the command line or in the environment, else null
};

display_guard guard = {-1, -1, nullptr, nullptr};

const char *shown(const char *value)
{
    return value != nullptr && value[0] != 0 ? value : "unset";
}

[[noreturn]] void display_give_up()
{
    std::fflush(stderr);
    if (guard.saved_error >= 0)
        dup2(guard.saved_error, STDERR_FILENO);
    std::fprintf(stderr,
                 "quillmoor: cannot open a display (platform %s, DISPLAY %s, WAYLAND_DISPLAY %s); "
                 "quillmoor-console needs none\n",
                 guard.platform != nullptr ? guard.platform : "default", shown(std::getenv("DISPLAY")),
                 shown(std::getenv("WAYLAND_DISPLAY")));
    std::fflush(stderr);
    // Nothing of the half-made application may run its clean-up now.
    _exit(DISPLAY_MISSING_STATUS);
}

// Qt would decide by itself where its lines go; while held back they go to
// standard error, the one place that is held.
void display_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        display_give_up();
    const QByteArray line = qFormatLogMessage(type, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
}

const char *platform_asked(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        if ((std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) && i + 1 < argc)
            return argv[i + 1];
    }
    const char *variable = std::getenv("QT_QPA_PLATFORM");
    return variable != nullptr && variable[0] != 0 ? variable : nullptr;
}

} // namespace

void display_guard_begin(int argc, char **argv)
{
    guard.platform = platform_asked(argc, argv);
    std::fflush(stderr);
    guard.held = memfd_create("quillmoor-start", MFD_CLOEXEC);
    guard.saved_error = guard.held >= 0 ? dup(STDERR_FILENO) : -1;
    if (guard.saved_error >= 0 && dup2(guard.held, STDERR_FILENO) < 0) {
        close(guard.saved_error);
        guard.saved_error = -1;
    }
    guard.before = qInstallMessageHandler(display_message);
}

void display_guard_end()
{
    qInstallMessageHandler(guard.before);
    std::fflush(stderr);
    if (guard.saved_error >= 0) {
        dup2(guard.saved_error, STDERR_FILENO);
        close(guard.saved_error);
        guard.saved_error = -1;
        // A start that worked may still have had something to say.
        char chunk[4096];
        ssize_t got = 0;
        lseek(guard.held, 0, SEEK_SET);
        while ((got = read(guard.held, chunk, sizeof chunk)) > 0)
            if (write(STDERR_FILENO, chunk, static_cast<size_t>(got)) != got)
                break;
    }
    if (guard.held >= 0)
        close(guard.held);
    guard.held = -1;
}
