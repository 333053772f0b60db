// The History window: open at start beside the others, its picture the
// plot's own and growing with the history, redrawn only when that changed,
// and closing it only hides it.
#include <QAction>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

#include <vector>

#include "gui/plot.h"
#include "qt/history_window.h"
#include "qt/shell.h"
#include "shell_support.h"
#include "universe/history.h"
#include "universe/sim.h"

using namespace shell_support;

namespace {

// The pixels of a picture inside its panels, where the lines are.
std::vector<QRgb> panel_pixels(const QImage &image, int32_t page)
{
    std::array<plot_box, PLOT_PANELS_MOST> boxes{};
    const uint32_t count = plot_panels(page, image.width(), image.height(), &boxes);
    std::vector<QRgb> pixels;
    for (uint32_t p = 0; p < count; p++)
        for (int y = static_cast<int>(boxes[p].y) + 1; y < static_cast<int>(boxes[p].y + boxes[p].height); y++)
            for (int x = static_cast<int>(boxes[p].x) + 1; x < static_cast<int>(boxes[p].x + boxes[p].width); x++)
                pixels.push_back(image.pixel(x, y));
    return pixels;
}

// Runs the event loop for ms: the window's timer refreshes it meanwhile.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents();
}

void wait_for_draw(int page, uint64_t draws)
{
    QElapsedTimer timer;
    timer.start();
    while (history_window_draws(page) <= draws && timer.elapsed() < 10000)
        QCoreApplication::processEvents();
}

TEST_F(ShellTest, TheHistoryWindowIsOpenBesideTheOthersAtStart)
{
    QWidget *window = shell_history_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "Quillmoor: History");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(2 * (512 + 20), 277));
    QTabWidget *tabs = history_window_tabs();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), PLOT_PAGES);
    EXPECT_EQ(tabs->tabText(0).toStdString(), "Population");
    EXPECT_EQ(tabs->tabText(1).toStdString(), "Drives");
    wait_for_draw(PLOT_PAGE_POPULATION, 0);
    const QImage *image = history_window_image(PLOT_PAGE_POPULATION);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), tabs->currentWidget()->size());
}

TEST_F(ShellTest, ClosingTheHistoryWindowHidesItAndTheMenuShowsItAgain)
{
    QWidget *window = shell_history_window();
    ASSERT_TRUE(window->isVisible());
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The program goes on: nothing was closed, the world still runs.
    EXPECT_FALSE(shell_finished());
    EXPECT_EQ(calls, std::vector<std::string>{});
    const uint64_t before = world_minutes();
    ASSERT_TRUE(paint(3));
    EXPECT_EQ(world_minutes(), before + 3);
    // Hidden, it draws nothing.
    const uint64_t draws = history_window_draws(PLOT_PAGE_POPULATION);
    for (int i = 0; i < 120; i++)
        sim_cycle(world());
    settle(1000);
    EXPECT_EQ(history_window_draws(PLOT_PAGE_POPULATION), draws);

    shell_action(SHELL_HISTORY_WINDOW)->trigger();
    EXPECT_TRUE(window->isVisible());
    wait_for_draw(PLOT_PAGE_POPULATION, draws);
    EXPECT_GT(history_window_draws(PLOT_PAGE_POPULATION), draws);
    // And again, by its shortcut from any window.
    window->close();
    shell_window(WINDOW_TERRAIN)->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell_window(WINDOW_TERRAIN)));
    QTest::keyClick(shell_view(WINDOW_TERRAIN), Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(shell_finished());
}

TEST_F(ShellTest, TheHistoryPictureGrowsWithTheHistoryAndIsTheSameAsThePlot)
{
    wait_for_draw(PLOT_PAGE_POPULATION, 0);
    // The world runs on by its own cycles here, so the timer and the frames wait.
    shell_action(SHELL_PAUSE)->trigger();
    for (int i = 0; i < 180; i++)
        sim_cycle(world());
    wait_for_draw(PLOT_PAGE_POPULATION, history_window_draws(PLOT_PAGE_POPULATION));
    const QImage early = *history_window_image(PLOT_PAGE_POPULATION);
    const uint64_t draws = history_window_draws(PLOT_PAGE_POPULATION);
    // Nothing new in the history: nothing is drawn again.
    settle(1000);
    EXPECT_EQ(history_window_draws(PLOT_PAGE_POPULATION), draws);

    for (int i = 0; i < 6 * 60; i++)
        sim_cycle(world());
    wait_for_draw(PLOT_PAGE_POPULATION, draws);
    EXPECT_EQ(history_window_draws(PLOT_PAGE_POPULATION), draws + 1);
    const QImage later = *history_window_image(PLOT_PAGE_POPULATION);
    ASSERT_EQ(later.size(), early.size());
    EXPECT_NE(panel_pixels(later, PLOT_PAGE_POPULATION), panel_pixels(early, PLOT_PAGE_POPULATION));

    // The plot's own drawing of the same rows, pixel for pixel.
    std::vector<uint32_t> plotted;
    ASSERT_EQ(plot_image(plot_source_of(world()), PLOT_PAGE_POPULATION, later.width(), later.height(), &plotted), 0);
    bool same = true;
    for (int y = 0; y < later.height() && same; y++)
        for (int x = 0; x < later.width() && same; x++)
            same = later.pixel(x, y) == plotted[static_cast<size_t>(y) * later.width() + x];
    EXPECT_TRUE(same);

    // The drives tab draws its own page when it comes into view.
    history_window_tabs()->setCurrentIndex(PLOT_PAGE_DRIVES);
    wait_for_draw(PLOT_PAGE_DRIVES, 0);
    const QImage *drives = history_window_image(PLOT_PAGE_DRIVES);
    ASSERT_NE(drives, nullptr);
    EXPECT_NE(panel_pixels(*drives, PLOT_PAGE_DRIVES), panel_pixels(later, PLOT_PAGE_DRIVES));
}

} // namespace
