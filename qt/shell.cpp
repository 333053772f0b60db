// The three windows and the paint loop. A frame is the layer's three cycles
// and three draws; it runs in the paint of the first window that has already
// shown the previous frame, and every paint asks at once for the next paint
// of every window, so the simulation runs as fast as the screen is painted.
#include "qt/shell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "gui/context.h"
#include "gui/palette.h"
#include "gui/shared.h"
#include "qt/history_window.h"
#include "qt/menu.h"
#include "toolkit/pool.h"
#include "universe/sim.h"

namespace {

struct shell_window_widget;
struct shell_view_widget;

struct shell_state {
    gui_context *context; // the layer's state and the world it shows
    int32_t count;
    int32_t width;
    int32_t height;
    int32_t menu;
    std::array<shell_window_widget *, SHELL_WINDOWS> windows;
    std::array<shell_view_widget *, SHELL_WINDOWS> views;
    std::array<int32_t, SHELL_WINDOWS> kinds; // the layer's answer to each init; -1 takes no input
    std::array<QImage, SHELL_WINDOWS> images; // the layer's pixel indices, with the palette as colour table
    std::array<QImage, SHELL_WINDOWS> screens; // the same in colour, as they go to the screen
    std::array<QRgb, DRAW_PALETTE_ENTRIES> colours;
    std::array<bool, SHELL_WINDOWS> shown; // the window shows the latest frame
    std::array<bool, SHELL_WINDOWS> drawn; // its image holds pixels of the layer
    bool control_down;
    int32_t captured; // window kind that took the button press, -1 while the button is up
    bool ready;
    bool finished;
    bool freezing;
    bool frozen;
    void (*still)();
    double (*clock)();
    uint64_t (*pace_clock)(); // milliseconds; null: the steady clock
    QLabel *status; // under the Map: the speed and the rates
    QWidget *history;
    shell_profile profile;
};

// Every window counts as having shown its frame, so the very first paint runs one instead of
// waiting for a picture that does not exist.
shell_state shell_fresh()
{
    shell_state fresh{};
    fresh.captured = -1;
    fresh.shown.fill(true);
    return fresh;
}

shell_state shell = shell_fresh();
// Kept outside shell_state, so a replaced layer or dialog set survives the reset in shell_stop.
shell_layer layer = shell_layer_default();
shell_dialogs dialogs = shell_dialogs_default();

// With no clock set both ends of an interval are 0, so the profile sums stay at zero and callers
// need no test.
double shell_now()
{
    return shell.clock != nullptr ? shell.clock() : 0.0;
}

uint64_t shell_pace_now()
{
    if (shell.pace_clock != nullptr)
        return shell.pace_clock();
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

constexpr int SHELL_STATUS_MS = 500;

void shell_status_update()
{
    if (shell.status != nullptr && !shell.finished)
        shell.status->setText(QString::fromStdString(shell_status_text()));
}

// Qt would convert each indexed image on every paint into a fresh one; one
// pass through the colour table per frame is cheaper, and its bands of rows
// run on the world's pool, between its cycles and draws on this same thread. Rows are found before the pool starts, since
// QImage's own row lookup writes to the image.
constexpr uint32_t SHELL_COLOUR_BANDS = 16; // per window

struct shell_colour_job {
    std::array<const uint8_t *, SHELL_WINDOWS> drawn; // the layer's new pixels, or null to keep the picture
    std::array<uint8_t *, SHELL_WINDOWS> indexed;
    std::array<uint8_t *, SHELL_WINDOWS> to;
    // Bytes from one row to the next, which can exceed the row's pixels because QImage pads rows
    // to a multiple of four bytes.
    size_t indexed_stride;
    size_t to_stride;
};

// A part number holds both window and band: part 37 is window 2, band 5. With a height of 480 that
// band covers rows 150 to 179. Each band ends where the next begins, even when the height does not
// divide by 16, so no two threads write the same row and no lock is needed.
void shell_colour_band(void *context, uint32_t part, uint32_t)
{
    const auto *job = static_cast<const shell_colour_job *>(context);
    const uint32_t index = part / SHELL_COLOUR_BANDS;
    const uint32_t band = part % SHELL_COLOUR_BANDS;
    const int32_t first = static_cast<int32_t>(band * static_cast<uint32_t>(shell.height) / SHELL_COLOUR_BANDS);
    const int32_t end = static_cast<int32_t>((band + 1) * static_cast<uint32_t>(shell.height) / SHELL_COLOUR_BANDS);
    for (int32_t row = first; row < end; row++) {
        // The layer's rows are copied into the indexed picture here too, off the main thread.
        uint8_t *indexed = job->indexed[index] + static_cast<size_t>(row) * job->indexed_stride;
        if (job->drawn[index] != nullptr)
            std::memcpy(indexed, job->drawn[index] + static_cast<size_t>(row) * static_cast<size_t>(shell.width),
                        static_cast<size_t>(shell.width));
        // Reads the indexed picture and not the layer's pixels, so a window without new pixels is
        // coloured again from the ones it kept.
        const uint8_t *from = indexed;
        auto *to = reinterpret_cast<QRgb *>(job->to[index] + static_cast<size_t>(row) * job->to_stride);
        for (int32_t x = 0; x < shell.width; x++)
            to[x] = shell.colours[from[x]];
    }
}

void shell_colour(const std::array<const uint8_t *, SHELL_WINDOWS> &drawn)
{
    shell_colour_job job{};
    for (int i = 0; i < shell.count; i++) {
        job.drawn[i] = drawn[i];
        if (drawn[i] != nullptr)
            shell.drawn[i] = true;
        job.indexed[i] = shell.images[i].bits();
        job.to[i] = shell.screens[i].bits();
    }
    job.indexed_stride = static_cast<size_t>(shell.images[0].bytesPerLine());
    job.to_stride = static_cast<size_t>(shell.screens[0].bytesPerLine());
    pool_run(gui_context_world(shell.context)->workers, shell_colour_band, &job,
             static_cast<uint32_t>(shell.count) * SHELL_COLOUR_BANDS);
}

void shell_frame()
{
    const uint32_t seconds = static_cast<uint32_t>(std::time(nullptr));
    shared_clock(shell.context, shell_pace_now());
    const double start = shell_now();
    shared_cycle(shell.context, seconds, WINDOW_MAP);
    if (shell.count > 1)
        shared_cycle(shell.context, seconds, WINDOW_TERRAIN);
    shared_cycle(shell.context, seconds, WINDOW_CONTROL);
    shell.profile.simulation += shell_now() - start;
    std::array<const uint8_t *, SHELL_WINDOWS> drawn{};
    for (int i = 0; i < shell.count; i++) {
        const double before = shell_now();
        drawn[static_cast<size_t>(i)] = shared_draw(shell.context, static_cast<uint8_t>(i), shell.width, shell.height);
        shell.profile.drawing += shell_now() - before;
        shell.shown[i] = false;
    }
    shell_colour(drawn);
    shell.profile.frames++;
}

void shell_request_paints();

struct shell_view_widget : QWidget {
    int index;

    shell_view_widget(int view_index, QWidget *parent) : QWidget(parent), index(view_index)
    {
        setFixedSize(shell.width, shell.height);
        setFocusPolicy(Qt::StrongFocus);
        // The picture covers the whole view, so Qt need not clear the background before each
        // paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // If Map paints first, it runs a frame and clears all the flags; Terrain and Control then find
    // theirs clear and show that same frame. When Map paints again its flag is set, so the next
    // frame runs. A window that paints slowly can miss frames but does not hold up the others.
    void paintEvent(QPaintEvent *) override
    {
        if (!shell.ready || shell.finished)
            return;
        // A repaint while frozen, as after a window is moved, draws the same picture again and
        // leaves the world as it is.
        if (shell.shown[index] && !shell.frozen)
            shell_frame();
        QPainter painter(this);
        painter.drawImage(0, 0, shell.screens[index]);
        shell.shown[index] = true;
        shell_request_paints();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (shell.finished)
            return;
        uint16_t key = 0;
        switch (event->key()) {
        case Qt::Key_Control: shell.control_down = true; return;
        case Qt::Key_Left: key = KEY_LEFT; break;
        case Qt::Key_Right: key = KEY_RIGHT; break;
        case Qt::Key_Up: key = KEY_UP; break;
        case Qt::Key_Down: key = KEY_DOWN; break;
        default: QWidget::keyPressEvent(event); return;
        }
        if (shell.control_down)
            key += KEY_CONTROL_FLAG;
        if (shell.kinds[index] != -1)
            layer.key_down(shell.context, key, static_cast<uint8_t>(shell.kinds[index]));
    }

    void keyReleaseEvent(QKeyEvent *event) override
    {
        // X repeats a held key as release and press pairs; only a real release lets go.
        if (shell.finished || event->isAutoRepeat())
            return;
        shell.control_down = false;
        layer.key_up(shell.context);
    }

    void mouse_send(const QPointF &position)
    {
        if (shell.finished || shell.captured == -1)
            return;
        layer.mouse_option(shell.context, shell.control_down ? 1 : 0);
        layer.mouse(shell.context, position.x(), position.y(), shell.captured);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // A window that takes no input has kind -1, which equals the mark for no capture, so
        // mouse_send drops its presses without a test here.
        shell.captured = shell.kinds[index];
        mouse_send(event->position());
    }

    void mouseMoveEvent(QMouseEvent *event) override { mouse_send(event->position()); }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || shell.finished)
            return;
        shell.captured = -1;
        layer.mouse_up(shell.context);
    }
};

struct shell_window_widget : QWidget {
    shell_window_widget() : QWidget(nullptr) {}

    // A top-level window paints and copies to the screen inside its update request.
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest || shell.clock == nullptr)
            return QWidget::event(event);
        const double start = shell.clock();
        const bool handled = QWidget::event(event);
        shell.profile.painting += shell.clock() - start;
        return handled;
    }

    // Closing any one window ends the program. The widget is only hidden at this point; shell_stop
    // deletes it later.
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        shell_finish();
    }
};

void shell_request_paints()
{
    if (shell.frozen)
        return;
    // Tested after every paint, so the freeze takes hold as the last window shows the latest frame
    // and before another can start.
    if (shell.freezing &&
        std::all_of(shell.shown.begin(), shell.shown.begin() + shell.count, [](bool shown) { return shown; })) {
        shell.frozen = true;
        // A zero timer runs the callback from the event loop, after the current paint has
        // returned.
        if (shell.still != nullptr)
            QTimer::singleShot(0, shell.still);
        return;
    }
    // Qt merges repeated update calls into one paint, so asking for all the windows from each
    // paint does not pile up work.
    for (int i = 0; i < shell.count; i++)
        shell.views[i]->update();
}

std::string shell_dialog_open(QWidget *owner, const char *title, const std::string &initial)
{
    const QString name = QFileDialog::getOpenFileName(
        owner, QString::fromUtf8(title), QFile::decodeName(initial.c_str()), QStringLiteral("All Files (*)"));
    // A cancelled dialog gives an empty string, which the menu code takes as no choice. The name
    // is turned into the bytes the file system uses, not always UTF-8.
    return QFile::encodeName(name).toStdString();
}

std::string shell_dialog_save(QWidget *owner, const char *title, const std::string &initial)
{
    const QString name = QFileDialog::getSaveFileName(
        owner, QString::fromUtf8(title), QFile::decodeName(initial.c_str()), QStringLiteral("All Files (*)"));
    return QFile::encodeName(name).toStdString();
}

void shell_dialog_message(QWidget *owner, const char *text, const char *title)
{
    QMessageBox::warning(owner, QString::fromUtf8(title), QString::fromUtf8(text));
}

} // namespace

// The functions are matched to the fields of shell_layer by position, so a change of order there
// has to be made here too.
shell_layer shell_layer_default()
{
    return {shared_key_down, shared_key_up, shared_mouse_option, shared_mouse,
            shared_mouse_up, shared_open,   shared_save,         shared_close};
}

shell_dialogs shell_dialogs_default()
{
    return {shell_dialog_open, shell_dialog_save, shell_dialog_message};
}

// Covers input, open, save and close only; shared_init, shared_cycle and shared_draw are called
// directly whatever is set here.
void shell_layer_set(const shell_layer &replacement)
{
    layer = replacement;
}

void shell_dialogs_set(const shell_dialogs &replacement)
{
    dialogs = replacement;
}

const shell_layer &shell_layer_get()
{
    return layer;
}

const shell_dialogs &shell_dialogs_get()
{
    return dialogs;
}

void shell_start(gui_context *context, uint32_t seed)
{
    shell.context = context;
    shared_geometry geometry{};
    shared_init_geometry(&geometry);
    shell.count = std::clamp<int32_t>(geometry.window_count, 1, SHELL_WINDOWS);
    shell.width = geometry.width;
    shell.height = geometry.height;
    shell.menu = geometry.menu;

    uint16_t palette[DRAW_PALETTE_VALUES];
    draw_palette(palette);
    for (int32_t i = 0; i < DRAW_PALETTE_ENTRIES; i++)
        shell.colours[i] = qRgb(palette[i * 3] >> 8, palette[i * 3 + 1] >> 8, palette[i * 3 + 2] >> 8);
    const QList<QRgb> colour_table(shell.colours.begin(), shell.colours.end());

    constexpr std::array<const char *, SHELL_WINDOWS> titles = {"Quillmoor: Map", "Quillmoor: Terrain",
                                                                "Quillmoor: Control"};
    for (int i = 0; i < shell.count; i++) {
        auto *window = new shell_window_widget();
        auto *view = new shell_view_widget(i, window);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(view);
        window->setFocusProxy(view);
        if (i == 0) {
            if (shell.menu != 0)
                layout->setMenuBar(menu_build(window));
            shell.status = new QLabel(window);
            shell.status->setContentsMargins(6, 3, 6, 3);
            shell.status->setFixedWidth(shell.width);
            layout->addWidget(shell.status);
            window->setWindowTitle(QString::fromUtf8(shell.menu != 0 ? titles[0] : "Fennick"));
            window->move(0, shell.height - 235);
        } else {
            window->setWindowTitle(QString::fromUtf8(titles[i]));
            window->move(shell.width + 20, shell.height - 235);
        }
        shell.windows[i] = window;
        shell.views[i] = view;
        shell.images[i] = QImage(shell.width, shell.height, QImage::Format_Indexed8);
        shell.images[i].setColorTable(colour_table);
        shell.images[i].fill(0);
        shell.screens[i] = shell.images[i].convertToFormat(QImage::Format_RGB32);
    }
    for (int i = 0; i < shell.count; i++) {
        shell.kinds[i] = shared_init(context, static_cast<uint8_t>(i), seed);
        shell.windows[i]->show();
    }
    // Beside Terrain and Control, which share a place.
    shell.history = history_window_create(2 * (shell.width + 20), shell.height - 235);
    shell.history->show();
    shell_status_update();
    auto *status_timer = new QTimer(shell.windows[0]);
    QObject::connect(status_timer, &QTimer::timeout, shell.windows[0], shell_status_update);
    status_timer->start(SHELL_STATUS_MS);
    // Terrain and Control share a place; Control stays on top.
    shell.windows[shell.count - 1]->raise();
    shell.windows[shell.count - 1]->activateWindow();
    shell.ready = true;
    shell_request_paints();
}

void shell_finish()
{
    if (shell.finished)
        return;
    shell.finished = true;
    if (shell.context != nullptr)
        layer.close(shell.context);
    QCoreApplication::quit();
}

void shell_stop()
{
    menu_reset();
    history_window_destroy();
    for (int i = 0; i < shell.count; i++)
        delete shell.windows[i];
    shell = shell_fresh();
}

gui_context *shell_context()
{
    return shell.context;
}

bool shell_finished()
{
    return shell.finished;
}

uint32_t shell_clock_seed()
{
    // The clock as a count of 100 ns steps since 1601; its two halves folded into one word.
    const auto since_1970 =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    const uint64_t steps = static_cast<uint64_t>(since_1970.count() / 100) + 116444736000000000ull;
    // The low half changes with every step, the high half only about every 429 seconds, so starts
    // close together still get different seeds.
    return static_cast<uint32_t>(steps) ^ static_cast<uint32_t>(steps >> 32);
}

QWidget *shell_window(int index)
{
    return index >= 0 && index < shell.count ? shell.windows[index] : nullptr;
}

QWidget *shell_view(int index)
{
    return index >= 0 && index < shell.count ? shell.views[index] : nullptr;
}

QAction *shell_action(int32_t command)
{
    return menu_action(command);
}

uint64_t shell_frames()
{
    return shell.profile.frames;
}

const shell_profile &shell_profile_get()
{
    return shell.profile;
}

void shell_profile_clock_set(double (*clock)())
{
    shell.clock = clock;
}

// Only records the request; the next shell_request_paints acts on it, so the callback needs the
// paint loop to be running.
void shell_freeze(void (*still)())
{
    shell.still = still;
    shell.freezing = true;
}

const QImage *shell_image(int index)
{
    return index >= 0 && index < shell.count ? &shell.images[index] : nullptr;
}

const QImage *shell_screen(int index)
{
    return index >= 0 && index < shell.count ? &shell.screens[index] : nullptr;
}

const uint8_t *shell_pixels(int index)
{
    // Null until the layer has drawn, so the blank starting image is not taken for a frame.
    // constBits avoids the copy that bits could make.
    return index >= 0 && index < shell.count && shell.drawn[index] ? shell.images[index].constBits() : nullptr;
}

// The origin lies below the menu bar in a window that has one. An index without a window gives 0,
// 0.
void shell_view_origin(int index, int32_t *x, int32_t *y)
{
    const QWidget *view = shell_view(index);
    const QPoint origin = view != nullptr ? view->mapTo(view->window(), QPoint(0, 0)) : QPoint(0, 0);
    *x = origin.x();
    *y = origin.y();
}

void shell_view_size(int32_t *width, int32_t *height)
{
    *width = shell.width;
    *height = shell.height;
}

void shell_pace_clock_set(uint64_t (*clock)())
{
    shell.pace_clock = clock;
}

QWidget *shell_history_window()
{
    return shell.history;
}

void shell_history_show()
{
    if (shell.history == nullptr || shell.finished)
        return;
    shell.history->show();
    shell.history->raise();
    shell.history->activateWindow();
}

int32_t shell_speed_choose(uint32_t minutes_per_second)
{
    if (shell.context == nullptr || shared_speed_set(shell.context, minutes_per_second) != 0)
        return -1;
    menu_speed_mark(minutes_per_second);
    shell_status_update();
    return 0;
}

std::string shell_status_text()
{
    if (shell.context == nullptr)
        return "";
    const uint32_t speed = shared_speed(shell.context);
    const shared_rates rates = shared_rates_now(shell.context);
    char text[160];
    const char *paused = shared_paused(shell.context) != 0 ? "Paused; speed " : "Speed ";
    if (speed == SHARED_SPEED_FASTEST)
        std::snprintf(text, sizeof text, "%sas fast as possible: %.0f cycles and %.0f paints a second", paused,
                      rates.cycles, rates.paints);
    else
        std::snprintf(text, sizeof text, "%s%u minute%s a second: %.0f cycles and %.0f paints a second", paused, speed,
                      speed == 1 ? "" : "s", rates.cycles, rates.paints);
    return text;
}
