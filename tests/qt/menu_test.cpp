// The Map window's menu, its file dialogs and the ways the program ends.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>

#include <array>
#include <cstring>
#include <filesystem>

#include "gui/shared.h"
#include "qt/menu.h"
#include "qt/shell.h"
#include "shell_support.h"
#include "support/files.h"
#include "universe/sim.h"
#include "universe/transfer.h"
#include "universe/transfer_support.h"
#include "universe/world.h"

using namespace shell_support;

namespace {

using strings = std::vector<std::string>;

// "text|shortcut|marks", marks: c checkable, x checked, d disabled; "-" a separator.
std::vector<strings> menu_listing()
{
    std::vector<strings> popups;
    const QMenuBar *bar = shell_window(0)->findChild<QMenuBar *>();
    if (bar == nullptr)
        return popups;
    for (const QAction *popup : bar->actions()) {
        strings items{popup->text().toStdString()};
        std::vector<std::pair<const QAction *, std::string>> entries;
        for (const QAction *item : popup->menu()->actions()) {
            entries.emplace_back(item, "");
            // A submenu's items follow it, marked with its name.
            if (item->menu() != nullptr)
                for (const QAction *inner : item->menu()->actions())
                    entries.emplace_back(inner, item->text().toStdString() + ">");
        }
        for (const auto &[item, within] : entries) {
            if (item->isSeparator()) {
                items.push_back(within + "-");
                continue;
            }
            if (item->menu() != nullptr) {
                items.push_back(item->text().toStdString() + ">");
                continue;
            }
            std::string marks;
            if (item->isCheckable())
                marks += "c";
            if (item->isChecked())
                marks += "x";
            if (!item->isEnabled())
                marks += "d";
            items.push_back(within + item->text().toStdString() + "|" + item->shortcut().toString().toStdString() +
                            "|" + marks);
        }
        popups.push_back(items);
    }
    return popups;
}

TEST_F(ShellTest, TheMenuHasItsItemsMarksAndShortcuts)
{
    const std::vector<strings> expected = {
        {"&File", "&New|Ctrl+N|", "-", "&Open...|Ctrl+O|", "Open Script...||", "-", "&Close||d", "-",
         "&Save As...|Ctrl+S|", "Save &World...||", "Save &History...||", "-", "E&xit|Ctrl+Q|"},
        // Nothing can be edited: shown, but not offered.
        {"&Edit", "&Undo||d", "-", "Cu&t||d", "&Copy||d", "&Paste||d", "C&lear||d"},
        {"&Control",
         "&Pause|Space|c",
         "&Speed>",
         "&Speed>&1 Minute a Second||c",
         "&Speed>1&0 Minutes a Second||c",
         "&Speed>&60 Minutes a Second||c",
         "&Speed>6&00 Minutes a Second||c",
         "&Speed>&As Fast as Possible||cx",
         "-",
         "P&revious Ape||",
         "&Next Ape||",
         "-",
         "Clear Errors||",
         "-",
         "Draw &Weather||cx",
         "Draw Brain||cx",
         "Draw Brain Code||c",
         "Draw Territory||c",
         "Draw Daylight Tides||c",
         "-",
         "&History Window|Ctrl+H|"},
        {"&Help", "&About Quillmoor...||"},
    };
    EXPECT_EQ(menu_listing(), expected);
    for (int i = 1; i < SHELL_WINDOWS; i++)
        EXPECT_EQ(shell_window(i)->findChild<QMenuBar *>(), nullptr);
}

TEST_F(ShellTest, DrawingTogglesTakeTheirMarkFromTheLayer)
{
    struct toggle_case {
        int32_t command;
        bool checked_at_start;
    };
    constexpr toggle_case cases[] = {{SHELL_DRAW_WEATHER, true},
                                     {SHELL_DRAW_BRAIN, true},
                                     {SHELL_DRAW_BRAIN_CODE, false},
                                     {SHELL_DRAW_TERRITORY, false},
                                     {SHELL_DRAW_DAYLIGHT_TIDES, false}};
    for (const toggle_case &c : cases) {
        SCOPED_TRACE(c.command);
        QAction *action = shell_action(c.command);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isChecked(), c.checked_at_start);
        action->trigger();
        EXPECT_EQ(action->isChecked(), !c.checked_at_start);
        action->trigger();
        EXPECT_EQ(action->isChecked(), c.checked_at_start);
    }
    // The drawing really follows: weather off, then the layer's own toggle says on again.
    shell_action(SHELL_DRAW_WEATHER)->trigger();
    EXPECT_EQ(shared_menu(ui(), MENU_WEATHER), 1);
}

TEST_F(ShellTest, AboutMarksPauseWithoutPausingThenPausePauses)
{
    QAction *pause = shell_action(SHELL_PAUSE);
    shell_action(SHELL_ABOUT)->trigger();
    EXPECT_TRUE(pause->isChecked());
    EXPECT_EQ(shared_paused(ui()), 0);
    uint64_t before = world_minutes();
    ASSERT_TRUE(paint(3));
    EXPECT_EQ(world_minutes(), before + 3);

    pause->trigger();
    EXPECT_TRUE(pause->isChecked());
    EXPECT_EQ(shared_paused(ui()), 1);
    before = world_minutes();
    ASSERT_TRUE(paint(3));
    EXPECT_EQ(world_minutes(), before);

    // Space is Pause's shortcut in any window.
    QTest::keyClick(shell_view(WINDOW_CONTROL), Qt::Key_Space);
    EXPECT_FALSE(pause->isChecked());
    EXPECT_EQ(shared_paused(ui()), 0);
}

TEST_F(ShellTest, NewMakesAnotherIslandFromTheClock)
{
    const auto seed = world()->land.genetics;
    shell_action(SHELL_NEW)->trigger();
    ASSERT_TRUE(paint(1));
    EXPECT_NE(world()->land.genetics, seed);
    EXPECT_GT(world()->being_count, 0u);
}

// Paused or not, the frame after New or Open shows the new world in every
// window: the Control window describes the new world's watched being.
TEST_F(ShellTest, TheFrameAfterNewOrOpenShowsTheNewWorld)
{
    using namespace transfer_support;
    support::scratch_folder folder("menu");
    const std::string two = folder.file("two.txt");
    support::write_text(two, signature_section() + being_section("honor=5;") + being_section("honor=6;"));
    struct change_case {
        const char *name;
        int32_t command;
        bool paused;
    };
    constexpr change_case cases[] = {
        {"New, paused", SHELL_NEW, true},
        {"New, running", SHELL_NEW, false},
        {"Open, paused", SHELL_OPEN, true},
        {"Open, running", SHELL_OPEN, false},
    };
    for (const change_case &c : cases) {
        SCOPED_TRACE(c.name);
        if ((shared_paused(ui()) != 0) != c.paused)
            shell_action(SHELL_PAUSE)->trigger();
        ASSERT_TRUE(paint(2));
        std::array<std::vector<uint8_t>, SHELL_WINDOWS> before;
        for (int i = 0; i < SHELL_WINDOWS; i++)
            before[i].assign(shell_pixels(i), shell_pixels(i) + 512 * 512);
        const std::string text_before = world()->watch_text;
        dialog.names = {two};
        shell_action(c.command)->trigger();
        ASSERT_TRUE(paint(1));
        const being *watched = world()->selected;
        ASSERT_NE(watched, nullptr);
        char name[64];
        being_name_text(watched, name, sizeof name);
        const std::string text = world()->watch_text;
        EXPECT_NE(text, text_before);
        EXPECT_EQ(text.rfind(name, 0), 0u) << text;
        for (int i = 0; i < SHELL_WINDOWS; i++) {
            SCOPED_TRACE(i);
            EXPECT_NE(std::memcmp(shell_pixels(i), before[i].data(), before[i].size()), 0);
        }
    }
}

TEST_F(ShellTest, SelectionItemsStepThroughTheBeings)
{
    Simulation *group = world();
    ASSERT_GE(group->being_count, 2u);
    const being *start = group->selected;
    ASSERT_NE(start, nullptr);
    shell_action(SHELL_NEXT_APE)->trigger();
    EXPECT_NE(group->selected, start);
    shell_action(SHELL_PREVIOUS_APE)->trigger();
    EXPECT_EQ(group->selected, start);
}

TEST_F(ShellTest, OpenLoadsAValidFileAndPausesAndReportsABrokenOne)
{
    using namespace transfer_support;
    support::scratch_folder folder("menu");
    const std::string valid = folder.file("two.txt");
    const std::string broken = folder.file("broken.txt");
    support::write_text(valid, signature_section() + being_section("honor=5;") + being_section("honor=6;"));
    support::write_text(broken, signature_section() + being_section("honor=999;"));
    const std::string good_script = folder.file("good.qs");
    const std::string bad_script = folder.file("bad.qs");
    support::write_text(good_script, "function(being){ speed = 10; }");
    support::write_text(bad_script, "function(being){ speed = 2147483648; }");

    // A cancel does nothing at all.
    shell_action(SHELL_OPEN)->trigger();
    EXPECT_EQ(calls, strings{});
    EXPECT_EQ(shared_paused(ui()), 0);

    dialog.names = {valid, broken, bad_script, good_script};
    shell_action(SHELL_OPEN)->trigger();
    EXPECT_EQ(dialog.messages, strings{});
    EXPECT_EQ(shared_paused(ui()), 1);
    EXPECT_FALSE(shell_action(SHELL_PAUSE)->isChecked());
    EXPECT_EQ(world()->being_count, 2u);
    ASSERT_TRUE(paint(2));
    EXPECT_EQ(world()->being_count, 2u);
    EXPECT_EQ(world()->beings[1].delta.honor, 6);

    shell_action(SHELL_OPEN)->trigger();
    EXPECT_EQ(dialog.messages, strings{"Quillmoor File Error: File processing failed"});
    EXPECT_EQ(world()->being_count, 2u);

    shell_action(SHELL_OPEN_SCRIPT)->trigger();
    EXPECT_EQ(dialog.messages.size(), 2u);
    shell_action(SHELL_OPEN_SCRIPT)->trigger();
    EXPECT_EQ(dialog.messages.size(), 2u);
    EXPECT_NE(world()->interpreter, nullptr);
    EXPECT_EQ(calls, (strings{"open " + valid + " 0", "open " + broken + " 0", "open " + bad_script + " 1",
                              "open " + good_script + " 1"}));
    // The last name chosen is where each dialog starts.
    EXPECT_EQ(dialog.asked, (strings{"Quillmoor File Open... []", "Quillmoor File Open... []",
                                     "Quillmoor File Open... [" + valid + "]",
                                     "Quillmoor File Open... [" + menu_script_folder() + "]",
                                     "Quillmoor File Open... [" + bad_script + "]"}));
}

// Open Script starts among the example scripts: beside an installed program,
// else in the source tree, else in the current folder.
TEST_F(ShellTest, OpenScriptStartsInTheExamplesFolder)
{
    const std::filesystem::path examples = std::filesystem::path(QUILLMOOR_SOURCE_DIR) / "examples" / "quillscript";
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(menu_script_folder(), std::filesystem::is_directory(examples) ? examples.string() : here);
    dialog.names = {""};
    shell_action(SHELL_OPEN_SCRIPT)->trigger();
    EXPECT_EQ(dialog.asked, strings{"Quillmoor File Open... [" + menu_script_folder() + "]"});

    support::scratch_folder folder("menu");
    std::filesystem::create_directories(folder.path / "share" / "examples");
    const std::string missing = (folder.path / "missing").string();
    const std::string found = (folder.path / "share" / "examples").string();
    struct folder_case {
        std::vector<std::string> candidates;
        std::string chosen;
    };
    const std::vector<folder_case> cases = {
        {{found, here}, found},
        {{missing, found}, found},
        {{(folder.path / "share" / "." / "examples").string()}, found},
        {{missing, folder.file("plain.txt")}, here},
        {{}, here},
    };
    support::write_text(folder.file("plain.txt"), "not a folder");
    for (const folder_case &c : cases)
        EXPECT_EQ(menu_folder_among(c.candidates), c.chosen) << c.candidates.size();
}

uint64_t ticks = 0;

// A clock that moves on 10 ms each time a frame reads it: a frame every 10 ms.
uint64_t ticking_clock()
{
    return ticks += 10;
}

TEST_F(ShellTest, EachSpeedItemSetsTheSpeedWithTheOneMark)
{
    ticks = 1000000;
    shell_pace_clock_set(ticking_clock);
    ASSERT_TRUE(paint(1));
    struct speed_case {
        int32_t command;
        uint32_t speed;
        uint64_t minutes_in_100_frames; // a second of the clock
        const char *status;
    };
    constexpr speed_case cases[] = {
        {SHELL_SPEED_60, 60, 60, "Speed 60 minutes a second"},
        {SHELL_SPEED_1, 1, 1, "Speed 1 minute a second"},
        {SHELL_SPEED_10, 10, 10, "Speed 10 minutes a second"},
        // Six owed a frame, four run: the views keep their rate.
        {SHELL_SPEED_600, 600, 400, "Speed 600 minutes a second"},
        {SHELL_SPEED_FASTEST, SHARED_SPEED_FASTEST, 100, "Speed as fast as possible"},
    };
    for (const speed_case &c : cases) {
        SCOPED_TRACE(c.speed);
        shell_action(c.command)->trigger();
        EXPECT_EQ(shared_speed(ui()), c.speed);
        for (const speed_case &other : cases)
            EXPECT_EQ(shell_action(other.command)->isChecked(), other.command == c.command) << other.speed;
        const uint64_t before = world_minutes();
        ASSERT_TRUE(paint(100));
        EXPECT_EQ(world_minutes() - before, c.minutes_in_100_frames);
        EXPECT_EQ(shell_status_text().rfind(c.status, 0), 0u) << shell_status_text();
    }
    // The line under the Map says what was chosen and what the last second saw.
    shell_action(SHELL_SPEED_60)->trigger();
    ASSERT_TRUE(paint(100));
    EXPECT_EQ(shell_status_text(), "Speed 60 minutes a second: 60 cycles and 100 paints a second");
    const QLabel *status = shell_window(0)->findChild<QLabel *>();
    ASSERT_NE(status, nullptr);
    QElapsedTimer timer;
    timer.start();
    while (status->text().toStdString() != shell_status_text() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(status->text().toStdString(), shell_status_text());
    // Paused, the speed stays chosen and no cycle runs.
    shell_action(SHELL_PAUSE)->trigger();
    const uint64_t paused_at = world_minutes();
    ASSERT_TRUE(paint(100));
    EXPECT_EQ(world_minutes(), paused_at);
    EXPECT_EQ(shell_status_text().rfind("Paused; speed 60 minutes a second", 0), 0u) << shell_status_text();
    shell_pace_clock_set(nullptr);
}

TEST_F(ShellTest, SaveWritesTheSimulationAndReportsAFailure)
{
    support::scratch_folder folder("menu");
    const std::string path = folder.file("world.json");
    dialog.names = {path};
    shell_action(SHELL_SAVE_AS)->trigger();
    EXPECT_EQ(shared_paused(ui()), 1);
    EXPECT_EQ(dialog.messages, strings{});
    file_buffer *expected = simulation_save_contents(world());
    ASSERT_NE(expected, nullptr);
    const std::string contents = support::contents_of(path);
    EXPECT_EQ(contents, std::string(reinterpret_cast<const char *>(expected->data), expected->location));
    EXPECT_EQ(contents.front(), '{');
    file_buffer_free(expected);

    // A folder that is not there cannot take the file.
    const std::string nowhere = folder.file("missing/world.json");
    dialog.names = {nowhere};
    shell_action(SHELL_SAVE_AS)->trigger();
    EXPECT_EQ(dialog.messages, strings{"Quillmoor File Error: Unable to save file"});
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_EQ(dialog.asked, (strings{"Quillmoor File Save... []", "Quillmoor File Save... [" + path + "]"}));
    EXPECT_EQ(calls, (strings{"save " + path, "save " + nowhere}));
}

TEST_F(ShellTest, SaveWorldAndSaveHistoryWriteTheirFilesAndReportAFailure)
{
    support::scratch_folder folder("menu");
    const std::string world_file = folder.file("world.qmw");
    const std::string history = folder.file("history.csv");
    const std::string nowhere = folder.file("missing/world.qmw");
    dialog.names = {world_file, history, nowhere};
    shell_action(SHELL_SAVE_WORLD)->trigger();
    shell_action(SHELL_SAVE_HISTORY)->trigger();
    EXPECT_EQ(dialog.messages, strings{});
    // Neither pauses the world.
    EXPECT_EQ(shared_paused(ui()), 0);

    file_buffer *written = file_buffer_new();
    ASSERT_EQ(file_read(&world()->errors, written, world_file.c_str()), 0);
    EXPECT_TRUE(world_recognised({written->data, written->location}));
    file_buffer_free(written);
    std::ifstream csv(history, std::ios::binary);
    std::string header;
    std::getline(csv, header);
    EXPECT_EQ(header.rfind("seed,version,date,time,population,", 0), 0u);

    shell_action(SHELL_SAVE_WORLD)->trigger();
    EXPECT_EQ(dialog.messages, strings{"Quillmoor File Error: Unable to save file"});
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_EQ(dialog.asked, (strings{"Quillmoor World Save... []", "Quillmoor History Save... [" + world_file + "]",
                                     "Quillmoor World Save... [" + history + "]"}));
}

// A plain TEST, because each case starts and ends a shell of its own.
TEST(ShellEnd, ClosingAnyWindowOrExitEndsTheProgramOnce)
{
    struct end_case {
        const char *name;
        void (*end)();
    };
    const end_case cases[] = {
        {"close Map", [] { shell_window(0)->close(); }},
        {"close Terrain", [] { shell_window(1)->close(); }},
        {"close Control", [] { shell_window(2)->close(); }},
        {"Exit", [] { shell_action(SHELL_EXIT)->trigger(); }},
        {"Ctrl+Q", [] { QTest::keyClick(shell_view(1), Qt::Key_Q, Qt::ControlModifier); }},
    };
    for (const end_case &c : cases) {
        SCOPED_TRACE(c.name);
        shell_begin();
        ASSERT_TRUE(paint(1));
        // Drops the calls recorded while starting and painting, so that "close" can be the only
        // entry.
        calls.clear();
        c.end();
        EXPECT_TRUE(shell_finished());
        // One entry, although there are three windows to close.
        EXPECT_EQ(calls, strings{"close"});
        // Nothing reaches the layer once it is closed.
        const uint64_t frames = shell_frames();
        shell_window(0)->close();
        QTest::keyPress(shell_view(0), Qt::Key_Left);
        // Lets waiting events run, so a late frame or a second close would show in the checks
        // below.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, strings{"close"});
        EXPECT_EQ(shell_frames(), frames);
        // The windows are still used after the program has finished, so the shell is taken down
        // only here, before the next case begins another.
        shell_end();
    }
}

} // namespace
