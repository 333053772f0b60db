// The menu is a table: each row is an item of one popup, in order, with its
// check mark at start and what choosing it does.
#include "qt/menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <array>
#include <map>
#include <string>

#include "gui/shared.h"
#include "gui/shared_world.h"
#include "qt/shell.h"

namespace {

constexpr uint8_t ITEM_CHECKABLE = 1;
constexpr uint8_t ITEM_CHECKED = 2 | ITEM_CHECKABLE;
constexpr uint8_t ITEM_DISABLED = 4;

using menu_act = void (*)(QAction *action);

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
};

menu_state menu{};

// A toggle's check mark follows the state the layer returns, not Qt's own flip.
void menu_toggle(QAction *action, int32_t code)
{
    action->setChecked(shared_menu(shell_context(), code) != 0);
}

void menu_open(bool script)
{
    const std::string name = shell_dialogs_get().choose_open(menu.owner, "Quillmoor File Open...", menu.path);
    if (name.empty())
        return;
    menu.path = name;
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
    for (size_t i = 0; i < MENU_POPUPS.size(); i++)
        popups[i] = bar->addMenu(QString::fromUtf8(MENU_POPUPS[i]));
    for (const menu_item &item : MENU_ITEMS) {
        QMenu *popup = popups[item.popup];
        if (item.command == 0) {
            popup->addSeparator();
            continue;
        }
        QAction *action = popup->addAction(QString::fromUtf8(item.text));
        action->setCheckable((item.flags & ITEM_CHECKABLE) != 0);
        action->setChecked((item.flags & ITEM_CHECKED) == ITEM_CHECKED);
        action->setEnabled((item.flags & ITEM_DISABLED) == 0);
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
    const auto found = menu.actions.find(command);
    return found == menu.actions.end() ? nullptr : found->second;
}

void menu_reset()
{
    menu.actions.clear();
    menu.owner = nullptr;
    menu.path.clear();
}
