// The desktop program: the shell's windows on the Qt event loop.
#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qt/probe.h"
#include "qt/shell.h"

#ifndef QUILLMOOR_VERSION_TEXT
#define QUILLMOOR_VERSION_TEXT "0"
#endif

namespace {

constexpr const char *USAGE =
    "Usage: quillmoor [--seed N] [--help] [--version] [Qt options]\n"
    "  --seed N      start seed, 0-4294967295 (default: from the system clock)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "Qt's own options, such as -platform offscreen, are also understood.\n";

bool parse_seed(const char *text, uint32_t *seed)
{
    if (text == nullptr || *text == 0 || std::strlen(text) > 10)
        return false;
    uint64_t value = 0;
    for (const char *c = text; *c != 0; c++) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (value > UINT32_MAX)
        return false;
    *seed = static_cast<uint32_t>(value);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before Qt looks for a display.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillmoor %s\n", QUILLMOOR_VERSION_TEXT);
            return 0;
        }
    }

    QApplication application(argc, argv);
    uint32_t seed = shell_clock_seed();
    for (int i = 1; i < argc; i++) {
        const char *option = argv[i];
        if (std::strcmp(option, "--seed") == 0) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "quillmoor: %s needs a value\n%s", option, USAGE);
                return 2;
            }
            const char *value = argv[++i];
            if (!parse_seed(value, &seed)) {
                std::fprintf(stderr, "quillmoor: the seed must be a whole number from 0 to 4294967295, not '%s'\n",
                             value);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "quillmoor: unknown option '%s'\n%s", option, USAGE);
        return 2;
    }

    if (probe_begin() != 0)
        return 2;
    shell_start(seed);
    const int result = application.exec();
    shell_finish();
    shell_stop();
    return result;
}
