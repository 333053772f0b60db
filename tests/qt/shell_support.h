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

#include "gui/shared.h"
#include "land/land.h"
#include "qt/shell.h"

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
    layer.key_down = [](uint16_t key, uint8_t kind) {
        record("key " + std::to_string(key) + " " + std::to_string(kind));
        real.key_down(key, kind);
    };
    layer.key_up = [] {
        record("key_up");
        real.key_up();
    };
    layer.mouse_option = [](uint8_t option) {
        record("option " + std::to_string(option));
        real.mouse_option(option);
    };
    layer.mouse = [](double x, double y, int32_t kind) {
        record("mouse " + number(x) + " " + number(y) + " " + std::to_string(kind));
        real.mouse(x, y, kind);
    };
    layer.mouse_up = [] {
        record("mouse_up");
        real.mouse_up();
    };
    layer.open = [](const char *name, int32_t script) {
        record("open " + std::string(name) + " " + std::to_string(script));
        return real.open(name, script);
    };
    layer.save = [](const char *name) {
        record("save " + std::string(name));
        return real.save(name);
    };
    layer.close = [] {
        record("close");
        real.close();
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

// Minutes since the world's clock started.
inline uint64_t world_minutes()
{
    return static_cast<uint64_t>(land_get()->date) * 1440 + land_get()->time;
}

inline void shell_begin()
{
    application();
    calls.clear();
    dialog = dialog_record{};
    real = shell_layer_default();
    shell_layer_set(recording_layer());
    shell_dialogs_set(injected_dialogs());
    shell_start(42);
    // The layer keeps its pause from one start to the next within a process.
    if (shared_paused() != 0)
        shared_menu(MENU_PAUSE);
}

inline void shell_end()
{
    shell_finish();
    shell_stop();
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
