// The layer every window shell talks to, and the only one: the shell hands
// it window kinds, key codes, mouse positions, a clock reading and menu
// commands, and asks it for each view's pixels (8-bit palette indices, rows
// top first; the palette is draw_palette of gui/palette.h). It knows no window system.
// Every operation takes the shell's context (gui/context.h: one per program,
// made with gui_context_create(nullptr)), which holds the world it shows.
#pragma once

#include <cstdint>

struct gui_context;

constexpr uint8_t WINDOW_MAP = 0;
constexpr uint8_t WINDOW_TERRAIN = 1;
constexpr uint8_t WINDOW_CONTROL = 2;
constexpr int32_t WINDOW_COUNT = 3;

constexpr uint16_t KEY_LEFT = 28;
constexpr uint16_t KEY_RIGHT = 29;
constexpr uint16_t KEY_UP = 30;
constexpr uint16_t KEY_DOWN = 31;
constexpr uint16_t KEY_CONTROL_FLAG = 2048; // added while the control key is held

// Menu command codes of shared_menu; each toggle returns its new value.
constexpr int32_t MENU_PAUSE = 0;
constexpr int32_t MENU_WEATHER = 1;
constexpr int32_t MENU_BRAIN = 2;
constexpr int32_t MENU_BRAINCODE = 3;
constexpr int32_t MENU_TIDES = 4; // daylight and tides
constexpr int32_t MENU_TERRITORY = 5;
constexpr int32_t MENU_PREVIOUS = 6; // returns 0
constexpr int32_t MENU_NEXT = 7; // returns 0
constexpr int32_t MENU_CLEAR_ERRORS = 8; // returns 0
constexpr int32_t MENU_DROWN = 9; // beings on land below height 160 lose all energy; returns 0
constexpr int32_t MENU_CULL = 10; // beings from slot count / 4 on lose all energy; returns 0
constexpr int32_t MENU_FOLLOW = 11;
constexpr int32_t MENU_LISTS = 12; // friends and enemies marked

// Return of shared_cycle when a finished script trace is ready (once).
constexpr int32_t SHARED_TRACE_READY = 2;

struct shared_geometry {
    int32_t window_count;
    int32_t width;
    int32_t height;
    int32_t menu;
};

// ---- start-up, paint and shutdown ----
// Fills 3 windows of 512 x 512 with a menu.
void shared_init_geometry(shared_geometry *out);
// Call for kinds 0, 1, 2 in order with one seed; the control window starts
// the context's world from seed. The kind, or -1 after a report.
int32_t shared_init(gui_context *context, uint8_t kind, uint32_t seed);
// One window's share of a paint (call for 0, 1, 2 in order): the keys and
// clicks let go since the last paint, held keys and mouse, and for the
// control window the clock, one simulation cycle unless paused and the watch
// text (paused, only when another being is watched). SHARED_TRACE_READY once, else 0.
int32_t shared_cycle(gui_context *context, uint32_t seconds, uint8_t kind);
// Draws all three views (terrain and control at width x height for index 1)
// and returns the pixels of window index (512 x 512 for the map), or null
// before shared_init, after shared_close or for another index.
uint8_t *shared_draw(gui_context *context, uint8_t index, int32_t width, int32_t height);
// Ends a recording of the history, frees the world's loaded script and stops
// the layer: until the next shared_init nothing is cycled or drawn. The context stays until gui_context_destroy.
void shared_close(gui_context *context);

// ---- input, between paints ----
// An arrow key (28-31, plus KEY_CONTROL_FLAG with control) pressed in a window.
void shared_key_down(gui_context *context, uint16_t key, uint8_t kind);
// Any key released.
void shared_key_up(gui_context *context);
// Whether control was held at the button press or move that follows.
void shared_mouse_option(gui_context *context, uint8_t flag);
// Button pressed or moved while down, at pixel (x, y) of window kind. A press
// and its release count once even when no paint falls between them.
void shared_mouse(gui_context *context, double x, double y, int32_t kind);
void shared_mouse_up(gui_context *context);

// ---- menu and file commands ----
// A menu command code (MENU_*): a toggle's new value, 0, or -1 for an unknown code.
int32_t shared_menu(gui_context *context, int32_t code);
// A new island and population from seed in the context's world, made at once
// (paused or not, the views show them at the next paint); drops a loaded script.
void shared_new(gui_context *context, uint32_t seed);
// Opens a simulation file (script 0) or a Quillscript program (script 1) into
// the context's world and pauses; 1 when it was loaded, 0 otherwise (the
// reason is in the world's error log). A loaded world is the one the views
// show at the next paint.
int32_t shared_open(gui_context *context, const char *name, int32_t script);
// Saves the simulation as JSON and pauses; 0 when saved, -1 otherwise.
int32_t shared_save(gui_context *context, const char *name);
// Shows the about text over the terrain view until the next click there.
void shared_about(gui_context *context, const char *platform);

// ---- speed ----
// Simulated minutes a real second; SHARED_SPEED_FASTEST, the start, runs one
// cycle at every paint, as fast as painting goes.
constexpr uint32_t SHARED_SPEED_FASTEST = 0;
constexpr uint32_t SHARED_SPEED_MOST = 1440; // a day a second
// At a set speed a paint runs at most this many cycles, so a speed the
// machine cannot keep slows the views by no more than that; a world more
// than a quarter of a second behind lets the rest go.
constexpr uint32_t SHARED_PACE_CYCLES_MOST = 4;

// Sets the speed (0 to SHARED_SPEED_MOST): 0, or -1 for another, which changes nothing.
int32_t shared_speed_set(gui_context *context, uint32_t minutes_per_second);
uint32_t shared_speed(const gui_context *context);
// The shell's monotonic clock in milliseconds, handed before each paint's
// cycles. A set speed counts from it; without it every paint runs a cycle.
void shared_clock(gui_context *context, uint64_t milliseconds);

// Paints (control window cycles) and simulation cycles a second over the
// last whole second of the shell's clock; 0 before one has passed.
struct shared_rates {
    double paints;
    double cycles;
    uint64_t cycles_run; // all the paints have run
};
shared_rates shared_rates_now(const gui_context *context);

// ---- state, for shells and tests ----
int32_t shared_paused(const gui_context *context);
// Rewrites the watch text of the world's selected being (when switched on;
// empty with none), marked busy meanwhile.
void shared_watch_refresh(gui_context *context);
