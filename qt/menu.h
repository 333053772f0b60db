// The Map window's menu bar: its items, check marks and commands, and the
// file dialogs behind Open, Open Script and Save As.
#pragma once

#include <cstdint>

class QAction;
class QMenuBar;
class QWidget;

// Builds the menu bar with owner as the parent of every item and dialog.
QMenuBar *menu_build(QWidget *owner);
// An item by its command identifier (qt/shell.h); null when there is none.
QAction *menu_action(int32_t command);
// Forgets the items (their owner is being deleted).
void menu_reset();
