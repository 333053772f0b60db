// The desktop shell: three top-level windows of views (Map, Terrain, Control),
// and the History window (qt/history_window.h), over the
// shared interface layer. It turns window-system events into the layer's
// operations on the context it was started with (gui/context.h) and shows the
// pixels that come back; it knows nothing else of the simulation. One
// instance per process, driven from the Qt event loop.
#pragma once

#include <cstdint>
#include <string>

class QAction;
class QImage;
class QWidget;
struct gui_context;

constexpr int SHELL_WINDOWS = 3;

// Menu command identifiers, kept from the menu's original numbering.
enum shell_command : int32_t {
    SHELL_PAUSE = 40017,
    SHELL_PREVIOUS_APE = 40019,
    SHELL_NEXT_APE = 40020,
    SHELL_CLEAR_ERRORS = 40021,
    SHELL_DRAW_WEATHER = 40022,
    SHELL_DRAW_BRAIN = 40023,
    SHELL_DRAW_BRAIN_CODE = 40024,
    SHELL_DRAW_TERRITORY = 40025,
    SHELL_DRAW_DAYLIGHT_TIDES = 40026,
    SHELL_NEW = 40101,
    SHELL_OPEN = 40102,
    SHELL_OPEN_SCRIPT = 40103,
    SHELL_CLOSE = 40104,
    SHELL_SAVE_AS = 40105,
    SHELL_EXIT = 40106,
    SHELL_SAVE_WORLD = 40107,
    SHELL_SAVE_HISTORY = 40108,
    SHELL_SPEED_1 = 40030,
    SHELL_SPEED_10 = 40031,
    SHELL_SPEED_60 = 40032,
    SHELL_SPEED_600 = 40033,
    SHELL_SPEED_FASTEST = 40034,
    SHELL_HISTORY_WINDOW = 40035,
    SHELL_ABOUT = 40254,
    SHELL_UNDO = 40256,
    SHELL_CUT = 40257,
    SHELL_COPY = 40258,
    SHELL_PASTE = 40259,
    SHELL_CLEAR = 40260,
};

// The layer's operations as the shell calls them; tests put recorders in
// front of the real ones.
struct shell_layer {
    void (*key_down)(gui_context *context, uint16_t key, uint8_t kind);
    void (*key_up)(gui_context *context);
    void (*mouse_option)(gui_context *context, uint8_t option);
    void (*mouse)(gui_context *context, double x, double y, int32_t kind);
    void (*mouse_up)(gui_context *context);
    int32_t (*open)(gui_context *context, const char *name, int32_t script); // 1 done, 0 failed
    int32_t (*save)(gui_context *context, const char *name); // 0 done
    void (*close)(gui_context *context);
};

// How the shell asks the user; tests inject file names and catch messages.
// An empty name means the dialog was cancelled.
struct shell_dialogs {
    std::string (*choose_open)(QWidget *owner, const char *title, const std::string &initial);
    std::string (*choose_save)(QWidget *owner, const char *title, const std::string &initial);
    void (*message)(QWidget *owner, const char *text, const char *title);
};

// The layer's own operations and the Qt dialogs.
shell_layer shell_layer_default();
shell_dialogs shell_dialogs_default();
// Replaces the operations in use (before or after shell_start).
void shell_layer_set(const shell_layer &layer);
void shell_dialogs_set(const shell_dialogs &dialogs);
const shell_layer &shell_layer_get();
const shell_dialogs &shell_dialogs_get();

// Creates and shows the windows and starts the layer on context (made with
// gui_context_create, kept by the caller until after shell_stop) with seed;
// painting then runs continuously from the event loop. Needs a QApplication.
void shell_start(gui_context *context, uint32_t seed);
// The context the shell was started with; null before shell_start and after shell_stop.
gui_context *shell_context();
// Ends the program: the layer is closed once and the event loop asked to quit.
// Closing any window or choosing Exit does this.
void shell_finish();
// Deletes the windows after the event loop has ended (shell_finish first);
// the context is the caller's to destroy.
void shell_stop();
// True once shell_finish has run.
bool shell_finished();

// The seed of the system clock, as at start-up and for New.
uint32_t shell_clock_seed();

// Window index 0 Map, 1 Terrain, 2 Control; null outside or before start.
QWidget *shell_window(int index);
// The view of a window, which takes keys and the mouse.
QWidget *shell_view(int index);
// A menu item by its command identifier; null when there is none.
QAction *shell_action(int32_t command);
// Frames painted so far: one frame is the layer's three cycles and three draws.
uint64_t shell_frames();

// Time spent by the shell, in seconds of the clock hook; painting covers a
// window's whole update (the frame run inside it and the copy to the screen).
struct shell_profile {
    uint64_t frames;
    double simulation; // the layer's cycles
    double drawing; // the layer's draws
    double painting; // every window update, frames included
};
const shell_profile &shell_profile_get();
// A monotonic clock in seconds switches the profile on; null (the default) leaves it off.
void shell_profile_clock_set(double (*clock)());

// The clock the speed is kept by, in milliseconds (tests set their own);
// null, the default, is the steady clock.
void shell_pace_clock_set(uint64_t (*clock)());
// Sets the speed in simulated minutes a second (SHARED_SPEED_FASTEST: as fast
// as possible) with its check mark in the Speed menu: 0, or -1 for a speed
// the layer refuses.
int32_t shell_speed_choose(uint32_t minutes_per_second);
// The line under the Map: the speed chosen, and the cycles and paints of the last second.
std::string shell_status_text();

// The History window (qt/history_window.h), shown at start; closing it only
// hides it, and the Control menu's History Window item shows it again.
QWidget *shell_history_window();
void shell_history_show();

// Stops new frames once every window shows the current one, then calls still
// (once). Later paints show that frame again.
void shell_freeze(void (*still)());
// The pixels the layer drew for a window in the last frame, as the shell copied
// them (null before the first frame): rows top first, each the view's width
// (512, a multiple of 4, so the image keeps no padding). The layer's own
// buffer may differ by then: every draw redraws all views, and the brain spins.
const uint8_t *shell_pixels(int index);
// A window's copy of the layer's pixels (Format_Indexed8, the palette's high
// bytes as colour table) and the colour picture painted from it (Format_RGB32);
// null outside.
const QImage *shell_image(int index);
const QImage *shell_screen(int index);
// Where a window's view sits inside the window, in pixels.
void shell_view_origin(int index, int32_t *x, int32_t *y);
// The view size from the layer's geometry.
void shell_view_size(int32_t *width, int32_t *height);
