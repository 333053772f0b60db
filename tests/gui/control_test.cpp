#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/control.h"
#include "gui/name_grid.h"
#include "gui_world.h"

// Each file of the folder builds in one unit with its neighbours: its own names stay here.
namespace control_test {

using namespace gui_world;

namespace {

// The watch text is ours (while paused, the layer does not rewrite it).
void text_is(gui_context *ui, const std::string &text)
{
    block_zero(ui->world->watch_text, SIM_WATCH_TEXT_SIZE);
    std::memcpy(ui->world->watch_text, text.data(), text.size());
    ui->world->watch_text_busy = 0;
}

// A paused world whose watch text is ours.
gui_context *with_text(const std::string &text)
{
    gui_context *ui = start();
    shared_menu(ui, MENU_PAUSE);
    text_is(ui, text);
    return ui;
}

// Whether any pixel of the text line at row `line` (14 pixels apart from y = 8) is lit.
bool line_lit(const gui_context *ui, int32_t line, int32_t width = SIDE)
{
    for (int32_t y = 8 + 14 * line; y < 8 + 14 * line + 10; y++)
        for (int32_t x = 0; x < width; x++)
            if (control(ui)[y * width + x] != 0)
                return true;
    return false;
}

std::string wrap(const std::string &text, int32_t columns, std::string *tail)
{
    std::vector<char> line(CONTROL_LINE_SIZE + 1, 0);
    std::vector<char> second(CONTROL_LINE_SIZE + 1, 0);
    std::memcpy(line.data(), text.data(), text.size());
    control_wrap(line.data(), static_cast<int32_t>(text.size()), columns, second.data());
    *tail = second.data();
    return line.data();
}

} // namespace

TEST(ControlWrap, TailEndsAtTheLastColumnAtAWordBoundary)
{
    struct row {
        std::string text;
        int32_t columns;
        std::string head;
        std::string tail;
    };
    const row cases[] = {
        {"alpha beta gamma delta epsilon", 20, "alpha beta gamma", "       delta epsilon"},
        // No usable space: the last columns characters go down, the rest stays however long.
        {std::string(30, 'x'), 20, std::string(10, 'x'), std::string(20, 'x')},
        {"abcdefghijklmnopqrstu", 20, "a", "bcdefghijklmnopqrstu"},
        // A space among the last two characters does not count as a boundary.
        {"aaaaaaaaaaaaaaaaaaa b", 20, "a", "aaaaaaaaaaaaaaaaaa b"},
    };
    for (const row &r : cases) {
        std::string tail;
        EXPECT_EQ(wrap(r.text, r.columns, &tail), r.head) << r.text;
        EXPECT_EQ(tail, r.tail) << r.text;
        EXPECT_EQ(tail.size(), static_cast<size_t>(r.columns)) << r.text;
    }
}

TEST(ControlView, SixtyTwoColumnsAtWidth512AndWrapFromSixtyThree)
{
    gui_context *ui = with_text(std::string(62, 'X') + "\n" + std::string(63, 'Y') + "\nZ\n");
    draw_views(ui, DRAW_CONTROL);
    EXPECT_TRUE(line_lit(ui, 0));
    EXPECT_TRUE(line_lit(ui, 1)); // the 63 Ys: a head of one and a tail of 62
    EXPECT_TRUE(line_lit(ui, 2));
    EXPECT_TRUE(line_lit(ui, 3)); // Z
    EXPECT_FALSE(line_lit(ui, 4));
    // Column 61 starts at x = 496: "X" has its diagonals from the cell's corners.
    EXPECT_EQ(control(ui)[8 * SIDE + 496], DRAW_WHITE);
    EXPECT_EQ(control(ui)[8 * SIDE + 496 + 6], DRAW_WHITE);
    EXPECT_EQ(control(ui)[8 * SIDE + 496 + 8], DRAW_BLACK);
    // The tail's last character is in column 61 too, its head in column 0.
    EXPECT_EQ(control(ui)[(8 + 14 * 2) * SIDE + 496 + 6], DRAW_WHITE);
    EXPECT_EQ(control(ui)[(8 + 14) * SIDE + 8 + 8], DRAW_BLACK);
}

TEST(ControlView, EmptyTextLeavesABlackViewAndAnEmptyGrid)
{
    gui_context *ui = with_text("Friend\n    00001  *Nobody Here* 0\n");
    draw_views(ui, DRAW_CONTROL);
    ASSERT_NE(name_grid_number(&ui->names, 8 + 8 * 11, 8 + 14), 0);
    text_is(ui, "");
    draw_views(ui, DRAW_CONTROL);
    for (int32_t i = 0; i < SIDE * SIDE; i++)
        ASSERT_EQ(control(ui)[i], 0) << i;
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 11, 8 + 14), 0);
}

TEST(ControlView, BusyTextKeepsPixelsAndNames)
{
    gui_context *ui = with_text("Friend\n    00001  *Nobody Here* 0\n");
    Simulation *group = ui->world;
    draw_views(ui, DRAW_CONTROL);
    const std::vector<uint8_t> before(control(ui), control(ui) + SIDE * SIDE);
    block_zero(ui->world->watch_text, SIM_WATCH_TEXT_SIZE);
    group->watch_text_busy = 1;
    draw_views(ui, DRAW_CONTROL);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), control(ui)));
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 11, 8 + 14), 1);
}

TEST(ControlText, MarkupCellsBoldAndBlueNames)
{
    gui_context *ui = with_text("<A>B*C*D\n");
    draw_views(ui, DRAW_CONTROL);
    // "<" takes cell 0 and draws nothing; A (bold) is in cell 1, B in 2, C (blue) in 3, D in 4.
    auto at = [ui](int32_t cell, int32_t dx, int32_t dy) { return control(ui)[(8 + dy) * SIDE + 8 + 8 * cell + dx]; };
    for (int32_t x = 0; x < 8; x++)
        for (int32_t y = 0; y < 10; y++)
            ASSERT_EQ(at(0, x, y), 0);
    // "A" has its top bar from (0, 0) to (5, 0); bold doubles it one pixel right and down.
    EXPECT_EQ(at(1, 0, 0), DRAW_WHITE);
    EXPECT_EQ(at(1, 1, 1), DRAW_WHITE);
    EXPECT_EQ(at(2, 1, 1), DRAW_BLACK); // B is not bold: ">" ended it without a cell
    EXPECT_EQ(at(2, 0, 0), DRAW_WHITE);
    EXPECT_EQ(at(3, 0, 0), DRAW_BLUE);
    EXPECT_EQ(at(4, 0, 0), DRAW_WHITE);
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 3, 8), 1);
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 4, 8), 0);
    EXPECT_STREQ(name_grid_name(&ui->names, 1), "C");
}

TEST(ControlText, NameSplitOverAWrapKeepsOneNumber)
{
    // 20 columns: "aaaa *Bob Smith* *Joe*" wraps at the space before "Smith*".
    gui_context *ui = with_text("aaaaaaaaaaaaa *Bob Smith* *Joe*\n");
    const int32_t width = 20 * 8 + 16;
    ASSERT_EQ(draw_set_size(&ui->area, width, 200), 0);
    draw_views(ui, DRAW_CONTROL);
    // The tail's padding is drawn in name mode, but the name keeps its one space.
    EXPECT_STREQ(name_grid_name(&ui->names, 1), "Bob Smith");
    EXPECT_STREQ(name_grid_name(&ui->names, 2), "Joe");
    // "Bob" ends the first line; "Smith" is on the second, right-aligned.
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 14, 8), 1);
    int32_t second = 0;
    for (int32_t column = 0; column < 20; column++) {
        const uint8_t n = name_grid_number(&ui->names, 8 + 8 * column, 8 + 14);
        EXPECT_TRUE(n == 0 || n == 1 || n == 2) << column;
        second += n == 1;
    }
    EXPECT_EQ(second, 8 + 5); // the padding and S, m, i, t, h
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 15, 8 + 14), 2); // "*" takes no cell: J, o, e in 14-16
}

TEST(ControlText, ClickOnTheWrappedHalfOfANameSelectsItsBeing)
{
    gui_context *ui = start();
    Simulation *group = ui->world;
    being *wanted = &group->beings[5];
    const std::string name = name_of(wanted);
    const size_t space = name.find(' ');
    ASSERT_NE(space, std::string::npos);
    ASSERT_LE(space, 15u);
    ASSERT_LE(name.size() - space, 19u);
    // The name's space at index 18 of a line of more than 20 columns: the wrap splits the name there.
    shared_menu(ui, MENU_PAUSE);
    text_is(ui, std::string(16 - space, 'a') + " *" + name + "*\n");
    group->selected = &group->beings[0];
    const int32_t width = 20 * 8 + 16;
    const int32_t height = 200;
    ASSERT_EQ(draw_set_size(&ui->area, width, height), 0);
    paint(ui, 1000, width, height);
    EXPECT_EQ(name_grid_name(&ui->names, 1), name);
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 16, 8), 1); // "*" takes no cell
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 18, 8 + 14), 1);
    shared_mouse(ui, 8 + 8 * 18 + 2, 8 + 14 + 4, WINDOW_CONTROL);
    paint(ui, 1000, width, height);
    shared_mouse_up(ui);
    paint(ui, 1000, width, height);
    EXPECT_EQ(group->selected, wanted);
}

TEST(ControlText, LettersPastTheLastColumnStayOutOfTheNextRow)
{
    // No usable space: the head keeps 32 characters of a 20-column view, its
    // name running on past the edge; the tail below is plain text.
    gui_context *ui = with_text("*" + std::string(30, 'N') + "*" + std::string(20, 'x') + "\n");
    const int32_t width = 20 * 8 + 16;
    ASSERT_EQ(draw_set_size(&ui->area, width, 200), 0);
    draw_views(ui, DRAW_CONTROL);
    EXPECT_EQ(name_grid_name(&ui->names, 1), std::string(30, 'N'));
    for (int32_t column = 0; column < 20; column++) {
        EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * column, 8), 1) << column;
        EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * column, 8 + 14), 0) << column;
    }
    // A click right of the last column is no click on the next row either.
    EXPECT_EQ(name_grid_number(&ui->names, 8 + 8 * 25, 8), 0);
}

TEST(ControlText, LongLinesNeverWrapIntoTheNextRow)
{
    // A word longer than the view: its head runs far past the right edge.
    gui_context *ui =
        with_text(std::string(300, 'M') + "\n" + std::string(90, 'W') + " *" + std::string(60, 'N') + "*\n");
    const int32_t width = 20 * 8 + 16;
    const int32_t height = 60;
    ASSERT_EQ(draw_set_size(&ui->area, width, height), 0);
    uint8_t *pixels = control(ui);
    std::fill(pixels + width * height, pixels + width * height + SIDE * SIDE, 0x5A);
    draw_views(ui, DRAW_CONTROL);
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < 8; x++)
            ASSERT_EQ(pixels[y * width + x], 0) << x << "," << y;
    for (int32_t i = width * height; i < width * height + SIDE * SIDE; i++)
        ASSERT_EQ(pixels[i], 0x5A) << i;
    EXPECT_TRUE(line_lit(ui, 0, width));
}

} // namespace control_test
