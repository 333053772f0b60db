// The menu is a table: each row is an item of one popup, in order, with its
// check mark at start and what choosing it does.
#include "qt/menu.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <array>
#include <map>
#include <span>
#include <string>

#include "gui/shared.h"
#include "gui/shared_world.h"
#include "qt/shell.h"

namespace {

constexpr uint8_t ITEM_CHECKABLE = 1;
constexpr uint8_t ITEM_CHECKED = 2 | ITEM_CHECKABLE;
constexpr uint8_t ITEM_DISABLED = 4;
// In the popup's Speed submenu, one of a group of which one is checked.
constexpr uint8_t ITEM_SPEED = 8;
constexpr const char *MENU_SPEED_SUBMENU = "&Speed";

using menu_act = void (*)(QAction *action);

// One row of the menu. The popup field is an index into MENU_POPUPS, so the order of that array
// and the numbers in the rows must change together.
struct menu_item {
    uint8_t popup;
    int32_t command; // 0: a separator
    const char *text;
    uint8_t flags;
    const char *shortcut; // null for none
    menu_act act; // null: the item does nothing
};

constexpr std::array<const char *, 4> MENU_POPUPS = {"&File", "&Edit", "&Control", "&Help"};

struct menu_state {
    std::map<int32_t, QAction *> actions;
    QWidget *owner;
    std::string path; // shared by the open and save dialogs: the last name chosen
    std::string script; // the last script chosen
};

// The speed each Speed item sets, by its command.
struct menu_speed {
    int32_t command;
    uint32_t minutes_per_second;
};
constexpr std::array<menu_speed, 5> MENU_SPEEDS = {{{SHELL_SPEED_1, 1},
                                                    {SHELL_SPEED_10, 10},
                                                    {SHELL_SPEED_60, 60},
                                                    {SHELL_SPEED_600, 600},
                                                    {SHELL_SPEED_FASTEST, SHARED_SPEED_FASTEST}}};

menu_state menu{};

// A toggle's check mark follows the state the layer returns, not Qt's own flip.
void menu_toggle(QAction *action, int32_t code)
{
    action->setChecked(shared_menu(shell_context(), code) != 0);
}

void menu_open(bool script)
{
    // A script dialog starts among the examples until a script has been chosen.
    const std::string initial = !script ? menu.path : (menu.script.empty() ? menu_script_folder() : menu.script);
    const std::string name = shell_dialogs_get().choose_open(menu.owner, "Quillmoor File Open...", initial);
    if (name.empty())
        return;
    (script ? menu.script : menu.path) = name;
    if (shell_layer_get().open(shell_context(), name.c_str(), script ? 1 : 0) == 0)
        shell_dialogs_get().message(menu.owner, "File processing failed", "Quillmoor File Error");
}

// The whole path goes to the save; no change of working folder is needed.
void menu_save()
{
    const std::string name = shell_dialogs_get().choose_save(menu.owner, "Quillmoor File Save...", menu.path);
    if (name.empty())
        return;
    menu.path = name;
    if (shell_layer_get().save(shell_context(), name.c_str()) != 0)
        shell_dialogs_get().message(menu.owner, "Unable to save file", "Quillmoor File Error");
}

// A world file that Open restores, or the history as CSV; both leave the world running.
void menu_save_with(const char *title, int32_t (*save)(gui_context *context, const char *name))
{
    const std::string name = shell_dialogs_get().choose_save(menu.owner, title, menu.path);
    if (name.empty())
        return;
    menu.path = name;
    if (save(shell_context(), name.c_str()) == 0)
        shell_dialogs_get().message(menu.owner, "Unable to save file", "Quillmoor File Error");
}

void menu_speed_chosen(int32_t command)
{
    for (const menu_speed &speed : MENU_SPEEDS)
        if (speed.command == command)
            shell_speed_choose(speed.minutes_per_second);
}

void menu_about(QAction *)
{
    // The mark goes on without pausing, so the next Pause really pauses.
    QAction *pause = menu_action(SHELL_PAUSE);
    if (pause != nullptr)
        pause->setChecked(true);
    shared_about(shell_context(), "Linux");
}

constexpr menu_item MENU_ITEMS[] = {
    {0, SHELL_NEW, "&New", 0, "Ctrl+N", [](QAction *) { shared_new(shell_context(), shell_clock_seed()); }},
    {0, 0, nullptr, 0, nullptr, nullptr},
    {0, SHELL_OPEN, "&Open...", 0, "Ctrl+O", [](QAction *) { menu_open(false); }},
    {0, SHELL_OPEN_SCRIPT, "Open Script...", 0, nullptr, [](QAction *) { menu_open(true); }},
    {0, 0, nullptr, 0, nullptr, nullptr},
    {0, SHELL_CLOSE, "&Close", ITEM_DISABLED, nullptr, nullptr},
    {0, 0, nullptr, 0, nullptr, nullptr},
    {0, SHELL_SAVE_AS, "&Save As...", 0, "Ctrl+S", [](QAction *) { menu_save(); }},
    {0, SHELL_SAVE_WORLD, "Save &World...", 0, nullptr,
     [](QAction *) { menu_save_with("Quillmoor World Save...", shared_save_world); }},
    {0, SHELL_SAVE_HISTORY, "Save &History...", 0, nullptr,
     [](QAction *) { menu_save_with("Quillmoor History Save...", shared_save_history); }},
    {0, 0, nullptr, 0, nullptr, nullptr},
    {0, SHELL_EXIT, "E&xit", 0, "Ctrl+Q", [](QAction *) { shell_finish(); }},

    // Nothing here can be edited yet: the items are shown, but not offered.
    {1, SHELL_UNDO, "&Undo", ITEM_DISABLED, nullptr, nullptr},
    {1, 0, nullptr, 0, nullptr, nullptr},
    {1, SHELL_CUT, "Cu&t", ITEM_DISABLED, nullptr, nullptr},
    {1, SHELL_COPY, "&Copy", ITEM_DISABLED, nullptr, nullptr},
    {1, SHELL_PASTE, "&Paste", ITEM_DISABLED, nullptr, nullptr},
    {1, SHELL_CLEAR, "C&lear", ITEM_DISABLED, nullptr, nullptr},

    {2, SHELL_PAUSE, "&Pause", ITEM_CHECKABLE, "Space", [](QAction *a) { menu_toggle(a, MENU_PAUSE); }},
    {2, SHELL_SPEED_1, "&1 Minute a Second", ITEM_SPEED, nullptr, [](QAction *) { menu_speed_chosen(SHELL_SPEED_1); }},
    {2, SHELL_SPEED_10, "1&0 Minutes a Second", ITEM_SPEED, nullptr,
     [](QAction *) { menu_speed_chosen(SHELL_SPEED_10); }},
    {2, SHELL_SPEED_60, "&60 Minutes a Second", ITEM_SPEED, nullptr,
     [](QAction *) { menu_speed_chosen(SHELL_SPEED_60); }},
    {2, SHELL_SPEED_600, "6&00 Minutes a Second", ITEM_SPEED, nullptr,
     [](QAction *) { menu_speed_chosen(SHELL_SPEED_600); }},
    {2, SHELL_SPEED_FASTEST, "&As Fast as Possible", ITEM_SPEED | ITEM_CHECKED, nullptr,
     [](QAction *) { menu_speed_chosen(SHELL_SPEED_FASTEST); }},
    {2, 0, nullptr, 0, nullptr, nullptr},
    {2, SHELL_PREVIOUS_APE, "P&revious Ape", 0, nullptr,
     [](QAction *) { shared_menu(shell_context(), MENU_PREVIOUS); }},
    {2, SHELL_NEXT_APE, "&Next Ape", 0, nullptr, [](QAction *) { shared_menu(shell_context(), MENU_NEXT); }},
    {2, 0, nullptr, 0, nullptr, nullptr},
    {2, SHELL_CLEAR_ERRORS, "Clear Errors", 0, nullptr,
     [](QAction *) { shared_menu(shell_context(), MENU_CLEAR_ERRORS); }},
    {2, 0, nullptr, 0, nullptr, nullptr},
    {2, SHELL_DRAW_WEATHER, "Draw &Weather", ITEM_CHECKED, nullptr, [](QAction *a) { menu_toggle(a, MENU_WEATHER); }},
    {2, SHELL_DRAW_BRAIN, "Draw Brain", ITEM_CHECKED, nullptr, [](QAction *a) { menu_toggle(a, MENU_BRAIN); }},
    {2, SHELL_DRAW_BRAIN_CODE, "Draw Brain Code", ITEM_CHECKABLE, nullptr,
     [](QAction *a) { menu_toggle(a, MENU_BRAINCODE); }},
    {2, SHELL_DRAW_TERRITORY, "Draw Territory", ITEM_CHECKABLE, nullptr,
     [](QAction *a) { menu_toggle(a, MENU_TERRITORY); }},
    {2, SHELL_DRAW_DAYLIGHT_TIDES, "Draw Daylight Tides", ITEM_CHECKABLE, nullptr,
     [](QAction *a) { menu_toggle(a, MENU_TIDES); }},
    {2, 0, nullptr, 0, nullptr, nullptr},
    {2, SHELL_HISTORY_WINDOW, "&History Window", 0, "Ctrl+H", [](QAction *) { shell_history_show(); }},

    {3, SHELL_ABOUT, "&About Quillmoor...", 0, nullptr, menu_about},
};

constexpr bool idle_items_disabled()
{
    for (const menu_item &item : MENU_ITEMS)
        if (item.command != 0 && item.act == nullptr && (item.flags & ITEM_DISABLED) == 0)
            return false;
    return true;
}
static_assert(idle_items_disabled(), "an item that does nothing is shown disabled");

} // namespace

QMenuBar *menu_build(QWidget *owner)
{
    menu_reset();
    menu.owner = owner;
    auto *bar = new QMenuBar(owner);
    std::array<QMenu *, MENU_POPUPS.size()> popups{};
    std::array<QMenu *, MENU_POPUPS.size()> speeds{};
    for (size_t i = 0; i < MENU_POPUPS.size(); i++)
        popups[i] = bar->addMenu(QString::fromUtf8(MENU_POPUPS[i]));
    QActionGroup *speed_group = nullptr;
    for (const menu_item &item : MENU_ITEMS) {
        QMenu *popup = popups[item.popup];
        if ((item.flags & ITEM_SPEED) != 0) {
            if (speeds[item.popup] == nullptr) {
                speeds[item.popup] = popup->addMenu(QString::fromUtf8(MENU_SPEED_SUBMENU));
                speed_group = new QActionGroup(speeds[item.popup]);
                speed_group->setExclusive(true);
            }
            popup = speeds[item.popup];
        }
        if (item.command == 0) {
            popup->addSeparator();
            continue;
        }
        QAction *action = popup->addAction(QString::fromUtf8(item.text));
        action->setCheckable((item.flags & ITEM_CHECKABLE) != 0);
        action->setChecked((item.flags & ITEM_CHECKED) == ITEM_CHECKED);
        action->setEnabled((item.flags & ITEM_DISABLED) == 0);
        if ((item.flags & ITEM_SPEED) != 0) {
            action->setCheckable(true);
            speed_group->addAction(action);
        }
        if (item.shortcut != nullptr) {
            action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
            // Any of the three windows takes the shortcuts, not only the one with the menu.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        const menu_act act = item.act;
        if (act != nullptr)
            QObject::connect(action, &QAction::triggered, action, [action, act]() {
                if (!shell_finished())
                    act(action);
            });
        menu.actions[item.command] = action;
    }
    return bar;
}

QAction *menu_action(int32_t command)
{
    // Looks up with find, because operator[] would add a null entry for an unknown command.
    const auto found = menu.actions.find(command);
    return found == menu.actions.end() ? nullptr : found->second;
}

void menu_reset()
{
    menu.actions.clear();
    menu.owner = nullptr;
    menu.path.clear();
    menu.script.clear();
}

void menu_speed_mark(uint32_t minutes_per_second)
{
    for (const menu_speed &speed : MENU_SPEEDS) {
        QAction *action = menu_action(speed.command);
        if (action != nullptr)
            action->setChecked(speed.minutes_per_second == minutes_per_second);
    }
}

std::string menu_folder_among(std::span<const std::string> candidates)
{
    for (const std::string &folder : candidates)
        if (!folder.empty() && QFileInfo(QFile::decodeName(folder.c_str())).isDir())
            return QFile::encodeName(QDir::cleanPath(QFile::decodeName(folder.c_str()))).toStdString();
    return QFile::encodeName(QDir::currentPath()).toStdString();
}

std::string menu_script_folder()
{
    const std::string installed = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() +
                                  "/../share/quillmoor/examples/quillscript";
    const std::array<std::string, 2> candidates = {installed,
                                                   std::string(QUILLMOOR_SOURCE_DIR) + "/examples/quillscript"};
    return menu_folder_among(candidates);
}
