// The paint figures and the frozen frame for screenshots. Both run from Qt
// timers on the event loop, so the shell needs no hooks beyond its profile
// clock and its freeze.
#include "qt/probe.h"

#include <QImage>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "gui/context.h"
#include "gui/shared.h"
#include "qt/history_window.h"
#include "qt/shell.h"
#include "toolkit/write.h"
#include "universe/sim.h"

namespace {

// In milliseconds this is 86400000, which still fits the int that the timers are given.
constexpr int32_t PROBE_SECONDS_MAX = 86400;
constexpr int PROBE_SETTLE_MS = 500; // lets the last frame reach the screen

struct probe_state {
    double started;
    std::string folder;
};

probe_state probe{};

// Seconds on a clock that does not jump when the system time is set; only the difference between
// two readings has a meaning.
double probe_clock()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Whole seconds 1 to a day; -1 when the text is anything else.
int32_t probe_seconds(const char *name, const char *text)
{
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // No digits leave end at the start of the text, and trailing characters leave it short of the
    // end, so "12s" is refused. A number too big for long comes back as the largest long and fails
    // the upper limit.
    if (end == text || *end != 0 || value < 1 || value > PROBE_SECONDS_MAX) {
        std::fprintf(stderr, "quillmoor: %s must be whole seconds from 1 to %d, not '%s'\n", name, PROBE_SECONDS_MAX,
                     text);
        return -1;
    }
    return static_cast<int32_t>(value);
}

void probe_report()
{
    const shell_profile &profile = shell_profile_get();
    const double wall = probe_clock() - probe.started;
    const double screen = profile.painting - profile.simulation - profile.drawing;
    const double rest = wall - profile.painting;
    auto share = [wall](double part) { return wall > 0 ? 100.0 * part / wall : 0.0; };
    const shared_rates rates = shared_rates_now(shell_context());
    const uint32_t speed = shared_speed(shell_context());
    std::fprintf(stderr,
                 "%llu paints in %.2f s: %.1f per second on %u threads; simulation %.1f%%, drawing %.1f%%, "
                 "screen %.1f%%, rest %.1f%%; %llu cycles, %.1f per second, at speed %u\n",
                 static_cast<unsigned long long>(profile.frames), wall, wall > 0 ? profile.frames / wall : 0.0,
                 static_cast<unsigned>(sim_threads(gui_context_world(shell_context()))), share(profile.simulation),
                 share(profile.drawing), share(screen), share(rest), static_cast<unsigned long long>(rates.cycles_run),
                 wall > 0 ? rates.cycles_run / wall : 0.0, static_cast<unsigned>(speed));
    std::fflush(stderr);
    shell_finish();
}

int32_t probe_write(const std::string &path, const uint8_t *data, size_t size)
{
    return write_file(&gui_context_world(shell_context())->errors, path.c_str(), std::span<const uint8_t>(data, size));
}

void probe_dump()
{
    int32_t width = 0;
    int32_t height = 0;
    shell_view_size(&width, &height);
    std::string windows = "frames " + std::to_string(shell_frames()) + "\n";
    for (int i = 0; shell_window(i) != nullptr; i++) {
        const uint8_t *pixels = shell_pixels(i);
        char name[32];
        std::snprintf(name, sizeof(name), PROBE_VIEW_FILE, i);
        if (pixels != nullptr)
            probe_write(probe.folder + "/" + name, pixels, static_cast<size_t>(width) * static_cast<size_t>(height));
        int32_t x = 0;
        int32_t y = 0;
        shell_view_origin(i, &x, &y);
        char line[128];
        std::snprintf(line, sizeof(line), "%d %llu %d %d %d %d\n", i,
                      static_cast<unsigned long long>(shell_window(i)->winId()), x, y, width, height);
        windows += line;
    }
    probe_write(probe.folder + "/" + PROBE_WINDOWS_FILE, reinterpret_cast<const uint8_t *>(windows.data()),
                windows.size());
    // The History window's picture as it was drawn, and where it sits.
    QWidget *history = shell_history_window();
    const QImage *image = history_window_image(history_window_tabs()->currentIndex());
    if (history != nullptr && history->isVisible() && image != nullptr) {
        const QWidget *page = history_window_tabs()->currentWidget();
        const QPoint origin = page->mapTo(history, QPoint(0, 0));
        char line[128];
        std::snprintf(line, sizeof(line), "%llu %d %d %d %d\n", static_cast<unsigned long long>(history->winId()),
                      origin.x(), origin.y(), image->width(), image->height());
        probe_write(probe.folder + "/" + PROBE_HISTORY_FILE, reinterpret_cast<const uint8_t *>(line),
                    std::strlen(line));
        std::string rgb;
        rgb.reserve(static_cast<size_t>(image->width()) * static_cast<size_t>(image->height()) * 3);
        for (int y = 0; y < image->height(); y++)
            for (int x = 0; x < image->width(); x++) {
                const QRgb pixel = image->pixel(x, y);
                rgb.push_back(static_cast<char>(qRed(pixel)));
                rgb.push_back(static_cast<char>(qGreen(pixel)));
                rgb.push_back(static_cast<char>(qBlue(pixel)));
            }
        probe_write(probe.folder + "/" + PROBE_HISTORY_PIXELS, reinterpret_cast<const uint8_t *>(rgb.data()),
                    rgb.size());
    }
    probe_write(probe.folder + "/" + PROBE_READY_FILE, reinterpret_cast<const uint8_t *>(""), 0);

    // Standard input's end says the screenshots are taken.
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, shell_window(0));
    QObject::connect(input, &QSocketNotifier::activated, input, [input]() {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0) {
            input->setEnabled(false);
            shell_finish();
        }
    });
}

// Terrain and Control start at one place; side by side, every window can be
// read back from the screen.
void probe_still()
{
    int32_t width = 0;
    int32_t height = 0;
    shell_view_size(&width, &height);
    int i = 1;
    for (; shell_window(i) != nullptr; i++)
        shell_window(i)->move(i * (width + 20), shell_window(i)->y());
    if (shell_history_window() != nullptr)
        shell_history_window()->move(i * (width + 20), shell_window(0)->y());
    QTimer::singleShot(PROBE_SETTLE_MS, probe_dump);
}

} // namespace

// The two features are independent and can be asked for together.
int32_t probe_begin()
{
    probe.started = probe_clock();
    if (const char *times = std::getenv("QUILLMOOR_PAINT_TIMES"); times != nullptr) {
        const int32_t seconds = probe_seconds("QUILLMOOR_PAINT_TIMES", times);
        if (seconds < 0)
            return -1;
        // Without a clock the shell's timing calls give zero, so setting one is what switches the
        // measuring on.
        shell_profile_clock_set(probe_clock);
        QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, probe_report);
    }
    const char *after = std::getenv("QUILLMOOR_FREEZE_AFTER");
    const char *folder = std::getenv("QUILLMOOR_FREEZE_DIR");
    if (after == nullptr && folder == nullptr)
        return 0;
    // An empty folder is refused too, because the file names are appended after a slash and would
    // land in the root directory.
    if (after == nullptr || folder == nullptr || folder[0] == 0) {
        std::fprintf(stderr, "quillmoor: QUILLMOOR_FREEZE_AFTER and QUILLMOOR_FREEZE_DIR go together\n");
        return -1;
    }
    const int32_t seconds = probe_seconds("QUILLMOOR_FREEZE_AFTER", after);
    if (seconds < 0)
        return -1;
    probe.folder = folder;
    // The freeze is only requested here; probe_still runs once every window shows the same frame.
    QTimer::singleShot(seconds * 1000, []() { shell_freeze(probe_still); });
    return 0;
}
