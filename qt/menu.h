// The Map window's menu bar: its items, check marks and commands, and the
// file dialogs behind Open, Open Script and Save As.
#pragma once

#include <cstdint>
#include <span>
#include <string>

class QAction;
class QMenuBar;
class QWidget;

// Builds the menu bar with owner as the parent of every item and dialog.
QMenuBar *menu_build(QWidget *owner);
// An item by its command identifier (qt/shell.h); null when there is none.
QAction *menu_action(int32_t command);
// Forgets the items (their owner is being deleted).
void menu_reset();
// Puts the Speed menu's check mark on the item of that speed (none for another).
void menu_speed_mark(uint32_t minutes_per_second);
// Where the Open Script dialog starts: the example scripts beside an
// installed program (BIN/../share/quillmoor/examples/quillscript), else in
// the source tree it was built from, else the current folder.
std::string menu_script_folder();
// The first of candidates that is a folder, else the current folder.
std::string menu_folder_among(std::span<const std::string> candidates);
