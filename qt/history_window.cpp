#include "qt/history_window.h"

#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "gui/context.h"
#include "gui/plot.h"
#include "land/time.h"
#include "qt/shell.h"
#include "universe/history.h"
#include "universe/sim.h"

namespace {

constexpr int HISTORY_WINDOW_WIDTH = 780;
constexpr int HISTORY_WINDOW_HEIGHT = 560;
constexpr std::array<const char *, PLOT_PAGES> HISTORY_TABS = {"Population", "Drives"};

// What a picture was drawn from: the world, its rows, the seed and the size.
using history_key = std::array<uint64_t, 8>;

struct history_page_widget : QWidget {
    QImage image;
    history_key key{};
    bool drawn = false;
    uint64_t draws = 0;

    explicit history_page_widget(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (image.isNull())
            painter.fillRect(rect(), Qt::white);
        else
            painter.drawImage(0, 0, image);
    }

    // A new size is drawn at the next refresh, not at every step of a drag.
    void resizeEvent(QResizeEvent *) override { drawn = false; }
};

struct history_window_widget : QWidget {
    history_window_widget() : QWidget(nullptr) {}

    // Closing only hides it; the Control menu's History Window item shows it again.
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        hide();
    }

    void showEvent(QShowEvent *) override { QTimer::singleShot(0, history_window_refresh); }
};

// A long history takes longer to draw: the next drawing waits this many
// times as long as the last took, so the window never takes more than a
// small share of the thread the world runs on.
constexpr int64_t HISTORY_WINDOW_PAUSE_FACTOR = 20;

struct history_window_state {
    history_window_widget *window;
    QTabWidget *tabs;
    std::array<history_page_widget *, PLOT_PAGES> pages;
    std::chrono::steady_clock::time_point next_draw;
};

history_window_state history{};

history_key key_of(const plot_source &source, uint32_t serial, int width, int height)
{
    auto minute = [](const history_row &row) { return uint64_t{row.date} * TIME_DAY_MINUTES + row.time; };
    const bool rows = source.count > 0 && source.rows != nullptr;
    return {serial,
            source.count,
            rows ? minute(source.rows[0]) : 0,
            rows ? minute(source.rows[source.count - 1]) : 0,
            source.seed,
            source.seed_known ? 1u : 0u,
            static_cast<uint64_t>(width),
            static_cast<uint64_t>(height)};
}

} // namespace

QWidget *history_window_create(int x, int y)
{
    history_window_destroy();
    auto *window = new history_window_widget();
    window->setWindowTitle(QStringLiteral("Quillmoor: History"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QTabWidget(window);
    layout->addWidget(tabs);
    history.window = window;
    history.tabs = tabs;
    for (int page = 0; page < PLOT_PAGES; page++) {
        history.pages[page] = new history_page_widget(tabs);
        tabs->addTab(history.pages[page], QString::fromUtf8(HISTORY_TABS[page]));
    }
    QObject::connect(tabs, &QTabWidget::currentChanged, window, []() { history_window_refresh(); });
    auto *timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, []() { history_window_refresh(); });
    timer->start(HISTORY_WINDOW_REFRESH_MS);
    window->setMinimumSize(PLOT_SIDE_LEAST * 3, PLOT_SIDE_LEAST * 2);
    window->resize(HISTORY_WINDOW_WIDTH, HISTORY_WINDOW_HEIGHT);
    window->move(x, y);
    return window;
}

void history_window_refresh()
{
    if (history.window == nullptr || !history.window->isVisible() || shell_finished() || shell_context() == nullptr)
        return;
    const int page = history.tabs->currentIndex();
    if (page < 0 || page >= PLOT_PAGES)
        return;
    history_page_widget *widget = history.pages[page];
    const int width = std::clamp(widget->width(), PLOT_SIDE_LEAST, PLOT_SIDE_MOST);
    const int height = std::clamp(widget->height(), PLOT_SIDE_LEAST, PLOT_SIDE_MOST);
    const Simulation *world = gui_context_world(shell_context());
    const plot_source source = plot_source_of(world);
    const history_key key = key_of(source, world->world_serial, width, height);
    if (widget->drawn && widget->key == key)
        return;
    const auto start = std::chrono::steady_clock::now();
    if (start < history.next_draw)
        return;
    std::vector<uint32_t> pixels;
    if (plot_image(source, page, width, height, &pixels) != 0)
        return;
    const auto end = std::chrono::steady_clock::now();
    history.next_draw = end + (end - start) * HISTORY_WINDOW_PAUSE_FACTOR;
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; row++)
        std::memcpy(image.scanLine(row), pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width),
                    static_cast<size_t>(width) * sizeof(uint32_t));
    widget->image = image;
    widget->key = key;
    widget->drawn = true;
    widget->draws++;
    widget->update();
}

const QImage *history_window_image(int page)
{
    if (history.window == nullptr || page < 0 || page >= PLOT_PAGES || history.pages[page]->image.isNull())
        return nullptr;
    return &history.pages[page]->image;
}

uint64_t history_window_draws(int page)
{
    return history.window != nullptr && page >= 0 && page < PLOT_PAGES ? history.pages[page]->draws : 0;
}

QTabWidget *history_window_tabs()
{
    return history.tabs;
}

void history_window_destroy()
{
    delete history.window;
    history = history_window_state{};
}
