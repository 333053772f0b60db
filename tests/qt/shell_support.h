// The desktop shell under test on Qt's offscreen platform: one application
// for the process, recorders in front of the layer, injected file dialogs and
// a fixture that starts and ends the shell around each test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <deque>
#include <string>
#include <vector>

#include "gui/context.h"
#include "gui/shared.h"
#include "land/land.h"
#include "qt/shell.h"
#include "universe/sim.h"

namespace shell_support {

inline QtMessageHandler qt_messages = nullptr;

// The offscreen platform says so whenever a window asks for what it lacks.
inline void qt_message_filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QStringLiteral("This plugin does not support")))
        qt_messages(type, context, message);
}

inline QApplication *application()
{
    static int argc = 1;
    static char name[] = "tests_qt";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qt_messages = qInstallMessageHandler(qt_message_filter);
        return new QApplication(argc, argv);
    }();
    return app;
}

// Every call that reached the layer, as "key 2077 1", "mouse 10 20 0" and the like.
inline std::vector<std::string> calls;
inline shell_layer real;

inline void record(const std::string &call)
{
    calls.push_back(call);
}

inline std::string number(double value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

inline shell_layer recording_layer()
{
    shell_layer layer{};
    layer.key_down = [](gui_context *context, uint16_t key, uint8_t kind) {
        record("key " + std::to_string(key) + " " + std::to_string(kind));
        real.key_down(context, key, kind);
    };
    layer.key_up = [](gui_context *context) {
        record("key_up");
        real.key_up(context);
    };
    layer.mouse_option = [](gui_context *context, uint8_t option) {
        record("option " + std::to_string(option));
        real.mouse_option(context, option);
    };
    layer.mouse = [](gui_context *context, double x, double y, int32_t kind) {
        record("mouse " + number(x) + " " + number(y) + " " + std::to_string(kind));
        real.mouse(context, x, y, kind);
    };
    layer.mouse_up = [](gui_context *context) {
        record("mouse_up");
        real.mouse_up(context);
    };
    layer.open = [](gui_context *context, const char *name, int32_t script) {
        record("open " + std::string(name) + " " + std::to_string(script));
        return real.open(context, name, script);
    };
    layer.save = [](gui_context *context, const char *name) {
        record("save " + std::string(name));
        return real.save(context, name);
    };
    layer.close = [](gui_context *context) {
        record("close");
        real.close(context);
    };
    return layer;
}

// The dialogs answer from a queue of names ("" is a cancel) and note what they were asked.
struct dialog_record {
    std::deque<std::string> names;
    std::vector<std::string> asked; // "TITLE [INITIAL NAME]"
    std::vector<std::string> messages; // "TITLE: TEXT"
};
inline dialog_record dialog;

inline std::string dialog_answer(const char *title, const std::string &initial)
{
    dialog.asked.push_back(std::string(title) + " [" + initial + "]");
    if (dialog.names.empty())
        return "";
    std::string name = dialog.names.front();
    dialog.names.pop_front();
    return name;
}

inline shell_dialogs injected_dialogs()
{
    return {[](QWidget *, const char *title, const std::string &initial) { return dialog_answer(title, initial); },
            [](QWidget *, const char *title, const std::string &initial) { return dialog_answer(title, initial); },
            [](QWidget *, const char *text, const char *title) {
                dialog.messages.push_back(std::string(title) + ": " + text);
            }};
}

// Runs the event loop until frames more frames are painted.
inline bool paint(uint64_t frames)
{
    const uint64_t target = shell_frames() + frames;
    QElapsedTimer timer;
    timer.start();
    while (shell_frames() < target && timer.elapsed() < 30000)
        QCoreApplication::processEvents();
    return shell_frames() >= target;
}

// The context of the running shell and the world it shows.
inline gui_context *ui()
{
    return shell_context();
}

inline Simulation *world()
{
    return gui_context_world(shell_context());
}

// Minutes since the world's clock started.
inline uint64_t world_minutes()
{
    return static_cast<uint64_t>(world()->land.date) * 1440 + world()->land.time;
}

// A shell on a context (and world) of its own, as the program starts one.
inline void shell_begin()
{
    application();
    calls.clear();
    dialog = dialog_record{};
    real = shell_layer_default();
    shell_layer_set(recording_layer());
    shell_dialogs_set(injected_dialogs());
    gui_context *context = gui_context_create(nullptr);
    ASSERT_NE(context, nullptr);
    shell_start(context, 42);
}

inline void shell_end()
{
    gui_context *context = shell_context();
    shell_finish();
    shell_stop();
    gui_context_destroy(context);
    shell_layer_set(shell_layer_default());
    shell_dialogs_set(shell_dialogs_default());
}

// A started shell that has painted its first frames: the world exists.
struct ShellTest : ::testing::Test {
    void SetUp() override
    {
        shell_begin();
        ASSERT_TRUE(paint(2));
        calls.clear();
    }
    void TearDown() override { shell_end(); }
};

} // namespace shell_support
