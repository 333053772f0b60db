// The History window: the population's history of the world the shell
// shows, drawn by the plot's own code (gui/plot.h), one tab a page: the
// population, births and deaths, and mean energy; the drives. It redraws the
// tab in view at most HISTORY_WINDOW_REFRESH_MS apart, only when the
// history has grown (or the world or the size changed), and after a drawing
// waits twenty times as long as it took, so it never holds the simulation
// back (a year of rows takes about 16 ms). Closing it only hides it. One per shell.
#pragma once

#include <cstdint>

class QImage;
class QTabWidget;
class QWidget;

constexpr int HISTORY_WINDOW_REFRESH_MS = 250;

// Makes the window (hidden) at x, y; its pictures show the shell's world.
QWidget *history_window_create(int x, int y);
// Redraws the tab in view when what it shows has changed (the timer calls this).
void history_window_refresh();
// The picture a tab (PLOT_PAGE_*) shows, as last drawn; null before its first or outside.
const QImage *history_window_image(int page);
// How many times a tab was drawn.
uint64_t history_window_draws(int page);
QTabWidget *history_window_tabs();
// Deletes the window.
void history_window_destroy();
