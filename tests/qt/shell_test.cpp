// The shell's windows, keys and mouse, as the layer sees them.
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <cstring>

#include "gui/draw.h"
#include "gui/palette.h"
#include "gui/shared.h"
#include "qt/shell.h"
#include "shell_support.h"
#include "universe/sim.h"

using namespace shell_support;

namespace {

using strings = std::vector<std::string>;

TEST_F(ShellTest, WindowsAreTitledPlacedAndShowTheLayersPixels)
{
    struct expected_window {
        const char *title;
        int x;
        int y;
    };
    constexpr expected_window windows[] = {
        {"Quillmoor: Map", 0, 277}, {"Quillmoor: Terrain", 532, 277}, {"Quillmoor: Control", 532, 277}};
    for (int i = 0; i < SHELL_WINDOWS; i++) {
        SCOPED_TRACE(i);
        QWidget *window = shell_window(i);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle().toStdString(), windows[i].title);
        EXPECT_EQ(window->pos(), QPoint(windows[i].x, windows[i].y));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(shell_view(i)->size(), QSize(512, 512));
        // The view is the whole window but for the Map's menu bar above it and its status line below.
        int32_t x = -1;
        int32_t y = -1;
        shell_view_origin(i, &x, &y);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y > 0, i == 0);
        EXPECT_EQ(window->width(), 512);
        if (i == 0) {
            EXPECT_GT(window->height(), 512 + y + 10);
        } else {
            EXPECT_EQ(window->height(), 512);
        }
        // The brain spins on every draw, so only the other views are still the layer's.
        ASSERT_NE(shell_pixels(i), nullptr);
        if (i != WINDOW_TERRAIN) {
            EXPECT_EQ(std::memcmp(shell_pixels(i), shared_draw(ui(), static_cast<uint8_t>(i), 512, 512), 512 * 512), 0);
        }
    }
    EXPECT_EQ(shell_window(3), nullptr);
}

// Kept outside the test so that the callback can set it without a capture. It outlives a test run,
// hence the reset before use.
bool still = false;

TEST_F(ShellTest, TheScreenShowsEachImageThroughThePalette)
{
    // Stopped at a frame that every window shows.
    still = false;
    shell_freeze([] { still = true; });
    QElapsedTimer timer;
    timer.start();
    // The callback runs from the event loop, so events must be processed while waiting; the time
    // limit turns a freeze that never comes into a failure.
    while (!still && timer.elapsed() < 30000)
        QCoreApplication::processEvents();
    ASSERT_TRUE(still);
    const uint64_t frames = shell_frames();
    // Another round of events must not paint a frame, or the images compared below could change in
    // between.
    QCoreApplication::processEvents();
    EXPECT_EQ(shell_frames(), frames);

    uint16_t palette[DRAW_PALETTE_VALUES];
    draw_palette(palette);
    for (int i = 0; i < SHELL_WINDOWS; i++) {
        SCOPED_TRACE(i);
        const QImage *image = shell_image(i);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->format(), QImage::Format_Indexed8);
        const QList<QRgb> table = image->colorTable();
        ASSERT_EQ(table.size(), DRAW_PALETTE_ENTRIES);
        // Entry k takes three values from k * 3, so entry 2 reads values 6, 7 and 8. The high byte
        // of each is the 8-bit channel.
        for (int k = 0; k < DRAW_PALETTE_ENTRIES; k++)
            EXPECT_EQ(table[k], qRgb(palette[k * 3] >> 8, palette[k * 3 + 1] >> 8, palette[k * 3 + 2] >> 8)) << k;
        // The shell's own colouring against Qt's, pixel for pixel.
        EXPECT_TRUE(*shell_screen(i) == image->convertToFormat(QImage::Format_RGB32));
    }
}

// A cycle moves the world's clock by one minute. The equality also demands that no cycle runs
// beyond the painted frames.
TEST_F(ShellTest, EachFrameIsOneCycleOfTheWorld)
{
    const uint64_t before = world_minutes();
    ASSERT_TRUE(paint(3));
    EXPECT_EQ(world_minutes(), before + 3);
}

// Control adds 2048 to the arrow's code, so 28 becomes 2076. The number after the code is the
// index of the window that had the key.
TEST_F(ShellTest, ArrowKeysReachTheLayerWithTheControlFlag)
{
    struct key_case {
        Qt::Key key;
        bool control;
        uint16_t code;
    };
    constexpr key_case cases[] = {
        {Qt::Key_Left, false, 28},  {Qt::Key_Right, false, 29},  {Qt::Key_Up, false, 30},  {Qt::Key_Down, false, 31},
        {Qt::Key_Left, true, 2076}, {Qt::Key_Right, true, 2077}, {Qt::Key_Up, true, 2078}, {Qt::Key_Down, true, 2079},
    };
    for (int window = 0; window < SHELL_WINDOWS; window++) {
        QWidget *view = shell_view(window);
        for (const key_case &c : cases) {
            SCOPED_TRACE(std::to_string(window) + " " + std::to_string(c.code));
            // Cleared before Control goes down, so the exact comparison also proves that Control
            // alone sends nothing to the layer.
            calls.clear();
            if (c.control)
                QTest::keyPress(view, Qt::Key_Control);
            // The event carries no modifier, so the shell has to remember Control from its own key
            // press. That press is repeated for each case because releasing an arrow clears the
            // flag.
            QTest::keyPress(view, c.key);
            QTest::keyRelease(view, c.key);
            const std::string down = "key " + std::to_string(c.code) + " " + std::to_string(window);
            EXPECT_EQ(calls, (strings{down, "key_up"}));
        }
    }
    // Other keys are not the layer's business.
    calls.clear();
    QTest::keyPress(shell_view(0), Qt::Key_A);
    EXPECT_EQ(calls, strings{});
}

TEST_F(ShellTest, ControlRightTurnsTheBeingUntilAnyKeyIsReleased)
{
    shell_action(SHELL_PAUSE)->trigger(); // no cycle turns the being meanwhile
    ASSERT_EQ(shared_paused(ui()), 1);
    being *selected = world()->selected;
    ASSERT_NE(selected, nullptr);
    const uint8_t facing = selected->delta.direction_facing;
    QWidget *terrain = shell_view(WINDOW_TERRAIN);

    QTest::keyPress(terrain, Qt::Key_Control);
    QTest::keyPress(terrain, Qt::Key_Right);
    EXPECT_EQ(calls, strings{"key 2077 1"});
    ASSERT_TRUE(paint(2));
    EXPECT_EQ(selected->delta.direction_facing, static_cast<uint8_t>(facing + 2));

    // A held key repeats as release and press pairs; they let go of nothing.
    QKeyEvent repeat_release(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier, QString(), true);
    QKeyEvent repeat_press(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, QString(), true);
    QApplication::sendEvent(terrain, &repeat_release);
    QApplication::sendEvent(terrain, &repeat_press);
    EXPECT_EQ(calls, (strings{"key 2077 1", "key 2077 1"}));

    QTest::keyRelease(terrain, Qt::Key_Right);
    EXPECT_EQ(calls.back(), "key_up");
    ASSERT_TRUE(paint(2));
    EXPECT_EQ(selected->delta.direction_facing, static_cast<uint8_t>(facing + 2));

    // The release cleared the control flag as well, though Control is still down.
    calls.clear();
    QTest::keyPress(terrain, Qt::Key_Right);
    EXPECT_EQ(calls, strings{"key 29 1"});
}

TEST_F(ShellTest, ThePressedWindowTakesEveryMoveUntilRelease)
{
    struct mouse_case {
        int window;
        bool control;
    };
    constexpr mouse_case cases[] = {{0, false}, {1, false}, {2, false}, {0, true}};
    for (const mouse_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.window) + (c.control ? " with control" : ""));
        QWidget *view = shell_view(c.window);
        if (c.control)
            QTest::keyPress(view, Qt::Key_Control);
        calls.clear();
        // A move with no button held. It is sent before the press and again after the release, and
        // must reach the layer neither time.
        QMouseEvent loose(QEvent::MouseMove, QPointF(5, 6), view->mapToGlobal(QPointF(5, 6)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &loose);
        EXPECT_EQ(calls, strings{});

        const std::string option = c.control ? "option 1" : "option 0";
        // Builds the expected record: "10 20" in window 0 becomes "mouse 10 20 0".
        auto at = [&c](const char *position) {
            return std::string("mouse ") + position + " " + std::to_string(c.window);
        };
        // The empty modifiers leave the remembered Control key as the source of option 1.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 20));
        QTest::mouseMove(view, QPoint(11, 22));
        QTest::mouseMove(view, QPoint(300, 40));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(300, 40));
        QApplication::sendEvent(view, &loose);
        // The option comes before each position, for moves as well as for the press, while the
        // release sends mouse_up alone.
        EXPECT_EQ(calls, (strings{option, at("10 20"), option, at("11 22"), option, at("300 40"), "mouse_up"}));
        if (c.control)
            QTest::keyRelease(view, Qt::Key_Control);
    }
}

TEST_F(ShellTest, AMapClickSelectsTheBeingUnderIt)
{
    shell_action(SHELL_PAUSE)->trigger();
    Simulation *group = world();
    ASSERT_GE(group->being_count, 2u);
    being *other = &group->beings[0] == group->selected ? &group->beings[1] : &group->beings[0];
    // The map shows tile (x, y) at pixel (x, y), wherever the view is centred.
    const int32_t x = other->delta.location[0] >> 6;
    const int32_t y = other->delta.location[1] >> 6;
    QTest::mousePress(shell_view(WINDOW_MAP), Qt::LeftButton, {}, QPoint(x, y));
    ASSERT_TRUE(paint(1));
    QTest::mouseRelease(shell_view(WINDOW_MAP), Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(group->selected->delta.location, other->delta.location);
}

// A click whose press and release come before the next frame still counts:
// on the terrain it closes the About text, on a name it selects its being.
TEST_F(ShellTest, AClickQuickerThanAFrameCounts)
{
    shell_action(SHELL_PAUSE)->trigger();
    Simulation *group = world();
    being *named = &group->beings[5];
    char name[64];
    being_name_text(named, name, sizeof name);
    struct click_case {
        const char *name;
        int window;
        QPoint at;
        bool about_after;
        bool named_after;
    };
    // The watch text below puts the name in cells 11 on of its second line.
    const click_case cases[] = {
        {"on the terrain", WINDOW_TERRAIN, QPoint(100, 100), false, false},
        {"on the name", WINDOW_CONTROL, QPoint(8 + 8 * 12, 8 + 14 + 4), true, true},
        {"beside the name", WINDOW_CONTROL, QPoint(400, 400), true, false},
    };
    for (const click_case &c : cases) {
        SCOPED_TRACE(c.name);
        group->selected = &group->beings[0];
        ASSERT_TRUE(paint(1));
        const std::string text = std::string("Friend\n    00001  *") + name + "* 0\n";
        std::strcpy(world()->watch_text, text.c_str());
        shell_action(SHELL_ABOUT)->trigger();
        ASSERT_TRUE(paint(1));
        QTest::mouseClick(shell_view(c.window), Qt::LeftButton, {}, c.at);
        ASSERT_TRUE(paint(1));
        EXPECT_EQ(ui()->view.about != 0, c.about_after);
        EXPECT_EQ(group->selected == named, c.named_after);
    }
}

} // namespace
