#include "sim/typeahead.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

#include "sim/console.h"

typed_kind typed_line_kind(const char *line)
{
    const char *argument = nullptr;
    if (line == nullptr)
        return TYPED_NOTHING;
    while (*line == ' ' || *line == '\t')
        line++;
    if (*line == 0)
        return TYPED_NOTHING;
    const command_row *row = console_find(console_commands(), line, &argument);
    if (row != nullptr && row->operation == command_stop)
        return TYPED_STOP;
    if (row != nullptr && row->operation == command_quit)
        return TYPED_QUIT;
    return TYPED_LATER;
}

int32_t typed_read(int descriptor, std::string &pending, void (*take)(const char *line))
{
    for (;;) {
        pollfd ready{descriptor, POLLIN, 0};
        // The zero timeout makes poll return at once, with 0 when nothing is ready.
        const int polled = poll(&ready, 1, 0);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return 0;
        // Input is tested before a hang-up counts, because a closed pipe can still hold bytes to
        // read.
        if ((ready.revents & POLLIN) == 0)
            return -1;
        char chunk[4096];
        const ssize_t got = read(descriptor, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return 0;
        if (got < 0)
            return -1;
        // A terminal reads Ctrl-D at the start of a line as an end of input; more may follow it.
        if (got == 0)
            return 1;
        pending.append(chunk, static_cast<size_t>(got));
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            // The line leaves pending before take runs. A line may span reads: "st" and then
            // "op\n" give one "stop".
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (take != nullptr)
                take(line.c_str());
        }
    }
}
