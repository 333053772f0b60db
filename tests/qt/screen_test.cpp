// The desktop program in a real X server of its own: after painting for a few
// seconds, what each window shows on the screen is the layer's pixels of that
// window mapped through the palette.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "gui/palette.h"
#include "process_support.h"
#include "qt/probe.h"
#include "support/files.h"

namespace {

using namespace process_support;

// Handed to the program in QUILLMOOR_FREEZE_AFTER. It has to stay well below the 120 seconds the
// test waits for the ready file.
constexpr int SCREEN_FREEZE_SECONDS = 3;

// The shell that std::system starts does the lookup, since command -v is a shell builtin, and exit
// status 0 means found. The name goes into the command unquoted, so it must be a plain word.
bool tool_found(const char *name)
{
    const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// An X server on a free display, ended with the object.
// One X server of these tests at a time, across test processes too: a server
// started while another shuts down lost its display to it now and then.
struct x_server {
    pid_t pid = -1;
    std::string display;
    int lock = -1;

    x_server()
    {
        const std::string lock_path = (std::filesystem::temp_directory_path() / "quillmoor_x_server.lock").string();
        lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (lock >= 0)
            flock(lock, LOCK_EX);
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2400x1300x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number once it accepts clients.
        char number[32] = {};
        size_t length = 0;
        while (length + 1 < sizeof(number) && read(ready[0], number + length, 1) == 1 && number[length] != '\n')
            length++;
        close(ready[0]);
        number[length] = 0;
        if (length > 0)
            display = std::string(":") + number;
    }
    ~x_server()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            wait_for(pid, 10);
        }
        if (lock >= 0)
            close(lock);
    }
};

// A command that writes the window titled "Quillmoor: History" to png, and
// fails at once when there is none (import alone would wait for a click).
std::string history_window_import(const std::string &display, const std::string &png)
{
    return "id=$(xwininfo -display " + display +
           " -name 'Quillmoor: History' 2>/dev/null | sed -n 's/.*Window id: \\(0x[0-9a-f]*\\).*/\\1/p') && "
           "[ -n \"$id\" ] && import -display " +
           display + " -window \"$id\" '" + png + "'";
}

// One line of the probe's window list, with the fields in the order they are read. The x and y are
// the view's offset inside the captured window, not a place on the screen.
struct window_place {
    int index;
    unsigned long long id;
    int x;
    int y;
    int width;
    int height;
};

TEST(ScreenTest, EachWindowShowsTheLayersPixelsThroughThePalette)
{
    for (const char *tool : {"Xvfb", "import", "convert", "xwininfo"})
        ASSERT_TRUE(tool_found(tool)) << tool << " is missing: make test installs xvfb, imagemagick and x11-utils";
    support::scratch_folder folder("screen");
    const std::string dir = folder.path.string();
    x_server server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";

    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const pid_t program = fork();
    if (program == 0) {
        close(input[1]);
        dup2(input[0], STDIN_FILENO);
        const int log = open((dir + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        setenv("DISPLAY", server.display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        setenv("QUILLMOOR_FREEZE_AFTER", std::to_string(SCREEN_FREEZE_SECONDS).c_str(), 1);
        setenv("QUILLMOOR_FREEZE_DIR", dir.c_str(), 1);
        execl(QUILLMOOR_DESKTOP_PROGRAM, QUILLMOOR_DESKTOP_PROGRAM, "--seed", "42", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(input[0]);

    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    bool ended = false;
    while (!std::filesystem::exists(dir + "/" + PROBE_READY_FILE) && std::chrono::steady_clock::now() < give_up) {
        if (waitpid(program, &status, WNOHANG) == program) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ended || !std::filesystem::exists(dir + "/" + PROBE_READY_FILE)) {
        close(input[1]);
        if (!ended)
            wait_for(program, 1);
        FAIL() << "the program did not reach its frozen frame:\n" << contents_of(dir + "/log.txt");
    }

    std::istringstream listing(contents_of(dir + "/" + PROBE_WINDOWS_FILE));
    std::string word;
    uint64_t frames = 0;
    listing >> word >> frames;
    EXPECT_EQ(word, "frames");
    EXPECT_GE(frames, 3u) << "painting does not go on by itself";
    std::vector<window_place> windows;
    window_place place{};
    while (listing >> place.index >> place.id >> place.x >> place.y >> place.width >> place.height)
        windows.push_back(place);
    ASSERT_EQ(windows.size(), 3u);

    uint16_t palette[DRAW_PALETTE_VALUES];
    draw_palette(palette);
    std::vector<std::string> shots;
    for (const window_place &w : windows) {
        SCOPED_TRACE(w.index);
        const std::string shot = dir + "/shot-" + std::to_string(w.index) + ".png";
        const std::string rgb = dir + "/shot-" + std::to_string(w.index) + ".rgb";
        const std::string take = "import -display " + server.display + " -window " + std::to_string(w.id) + " '" +
                                 shot + "' && convert '" + shot + "' -crop " + std::to_string(w.width) + "x" +
                                 std::to_string(w.height) + "+" + std::to_string(w.x) + "+" + std::to_string(w.y) +
                                 " +repage -depth 8 'rgb:" + rgb + "'";
        ASSERT_EQ(std::system(take.c_str()), 0) << take;
        shots.push_back(shot);

        char view_name[32];
        std::snprintf(view_name, sizeof(view_name), PROBE_VIEW_FILE, w.index);
        const std::string indices = contents_of(dir + "/" + view_name);
        const std::string screen = contents_of(rgb);
        const size_t pixels = static_cast<size_t>(w.width) * static_cast<size_t>(w.height);
        ASSERT_EQ(indices.size(), pixels);
        ASSERT_EQ(screen.size(), pixels * 3);
        size_t wrong = 0;
        size_t first_wrong = pixels;
        for (size_t p = 0; p < pixels; p++) {
            const uint8_t index = static_cast<uint8_t>(indices[p]);
            for (int c = 0; c < 3; c++) {
                if (static_cast<uint8_t>(screen[p * 3 + c]) != palette[index * 3 + c] >> 8) {
                    wrong++;
                    first_wrong = std::min(first_wrong, p);
                    break;
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << "first at x " << first_wrong % w.width << ", y " << first_wrong / w.width;
        // Two blank pictures would agree as well.
        const std::set<char> colours(indices.begin(), indices.end());
        EXPECT_GE(colours.size(), 2u);
    }

    // The three windows side by side, the picture the README shows.
    const char *wanted = std::getenv("QUILLMOOR_SCREENSHOT");
    const std::string picture = wanted != nullptr && wanted[0] != 0 ? wanted : QUILLMOOR_BINARY_DIR "/desktop.png";
    const std::string join = "convert '" + shots[0] + "' '" + shots[1] + "' '" + shots[2] +
                             "' -background '#2b3a55' -gravity east -splice 16x0 -gravity north +append -gravity east "
                             "-chop 16x0 +repage '" +
                             picture + "'";
    EXPECT_EQ(std::system(join.c_str()), 0) << join;

    // The History window, found on the screen by its title, shows the picture it drew.
    std::istringstream history(contents_of(dir + "/" + PROBE_HISTORY_FILE));
    window_place place_of_history{};
    ASSERT_TRUE(history >> place_of_history.id >> place_of_history.x >> place_of_history.y >> place_of_history.width >>
                place_of_history.height)
        << "no History window shown";
    const std::string history_shot = picture.substr(0, picture.rfind('.')) + "-history.png";
    const std::string history_rgb = dir + "/history-screen.rgb";
    const std::string take = history_window_import(server.display, history_shot) + " && convert '" + history_shot +
                             "' -crop " + std::to_string(place_of_history.width) + "x" +
                             std::to_string(place_of_history.height) + "+" + std::to_string(place_of_history.x) + "+" +
                             std::to_string(place_of_history.y) + " +repage -depth 8 'rgb:" + history_rgb + "'";
    ASSERT_EQ(std::system(take.c_str()), 0) << take;
    const std::string drawn = contents_of(dir + "/" + PROBE_HISTORY_PIXELS);
    const std::string shown = contents_of(history_rgb);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(place_of_history.width) * place_of_history.height * 3);
    EXPECT_TRUE(drawn == shown) << "the History window's picture is not what the screen shows";

    // The end of standard input ends the program, cleanly.
    close(input[1]);
    EXPECT_EQ(wait_for(program, 60), 0) << contents_of(dir + "/log.txt");
}

// Two screenshots of the History window a few seconds apart: its panels
// have grown in between, and the world was never frozen for it.
TEST(ScreenTest, TheHistoryWindowGrowsAsDaysPass)
{
    for (const char *tool : {"Xvfb", "import", "convert", "xwininfo"})
        ASSERT_TRUE(tool_found(tool)) << tool << " is missing: make test installs xvfb, imagemagick and x11-utils";
    support::scratch_folder folder("history_window");
    const std::string dir = folder.path.string();
    x_server server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    const pid_t program = fork();
    if (program == 0) {
        const int log = open((dir + "/log.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        setenv("DISPLAY", server.display.c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("QT_QPA_PLATFORM");
        execl(QUILLMOOR_DESKTOP_PROGRAM, QUILLMOOR_DESKTOP_PROGRAM, "--seed", "42", static_cast<char *>(nullptr));
        _exit(127);
    }
    // The inside of the picture, well within the panels of a window of any likely size.
    auto shot = [&](const std::string &name) {
        const std::string png = dir + "/" + name + ".png";
        const std::string rgb = dir + "/" + name + ".rgb";
        const std::string take = history_window_import(server.display, png) + " && convert '" + png +
                                 "' -gravity center -crop 70%x55%+20+30 +repage -depth 8 'rgb:" + rgb + "'";
        return std::system(take.c_str()) == 0 ? contents_of(rgb) : std::string();
    };
    std::string early;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The first rows come at once; a picture of the panels has more than the paper's white.
    while (std::chrono::steady_clock::now() < give_up) {
        early = shot("early");
        if (std::set<char>(early.begin(), early.end()).size() > 4)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_FALSE(early.empty()) << "no window titled Quillmoor: History\n" << contents_of(dir + "/log.txt");
    std::string later;
    while (std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        later = shot("later");
        if (later.size() == early.size() && later != early)
            break;
    }
    EXPECT_EQ(later.size(), early.size());
    EXPECT_NE(later, early) << "the History window did not change in a minute";
    kill(program, SIGTERM);
    EXPECT_EQ(wait_for(program, 30), 128 + SIGTERM);
}

} // namespace
