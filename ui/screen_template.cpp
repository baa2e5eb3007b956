/*
 * Builds the main screen at compile time as 4000 bytes, a character byte and then an attribute
 * byte for each cell, row after row. The picture gives the characters, which cp437 turns into code
 * page 437 bytes, and the first pass gives every cell the same attribute. A second pass then lays
 * the attributes of marker_attrs over single cells. A row of the wrong width stops the build
 * instead of shifting the rest of the screen.
 */
#include <array>
#include <cstdint>
#include <string_view>

#include "ui/layout.h"

namespace corvina {

namespace {

constexpr int template_rows = 25;
constexpr int template_columns = 80;
constexpr std::uint8_t template_attr = 0x1F;

// The picture of the main screen. Box characters are drawn with stand-ins that the
// picture uses nowhere else:
//   [ 201 top left     ] 187 top right     { 200 bottom left    } 188 bottom right
//   = 205 horizontal   | 186 vertical      < 204 left tee       > 185 right tee
//   # 254 small square (the placeholder of the path line)
constexpr std::string_view picture[template_rows] = {
    "                                                                                ",
    "   [========================================================================]   ",
    "   |                         Marrowgate - Directory                         |   ",
    "   |      F1-Help                 Version 2.1                 Esc-Exit      |   ",
    "   {========================================================================}   ",
    "[===============================================]                               ",
    "|~p##########################################   |  [===========================]",
    "|~d                                             |  | ~s                        |",
    "|~b                                             |  | ~r                        |",
    "|~e                                             |  |                           |",
    "|~h                                             |  |                           |",
    "|                                               |  |                           |",
    "|                                               |  |                           |",
    "|                                               |  <===========================>",
    "|                                               |  |   ~k                      |",
    "|                                               |  |                           |",
    "|                                               |  |                           |",
    "|                                               |  |                           |",
    "|                                               |  |                           |",
    "|                                               |  |                           |",
    "|                                               |  |                           |",
    "|                                               |  |                           |",
    "| ~t                                            |  {===========================}",
    "{===============================================}                               ",
    "                                                                                ",
};

constexpr std::uint8_t cp437(char c) {
  switch (c) {
    case '[': return 201;
    case ']': return 187;
    case '{': return 200;
    case '}': return 188;
    case '=': return 205;
    case '|': return 186;
    case '<': return 204;
    case '>': return 185;
    case '#': return 254;
    default: return static_cast<std::uint8_t>(c);
  }
}

// Cells whose attribute differs from the bright white on blue of the rest (1-based).
struct AttrCell {
  int row;
  int column;
  std::uint8_t attr;
};

// These are cells of the tilde marks: {7, 3} is the p in the seventh row of the picture. The ~t of
// row 23 has no entry and keeps 0x1F.
constexpr AttrCell marker_attrs[] = {
    {7, 3, 0x70},   {8, 2, 0x0F},   {8, 3, 0x70},   {8, 54, 0x0F},  {8, 55, 0x1E},
    {9, 2, 0x70},   {9, 3, 0x0F},   {9, 54, 0x30},  {9, 55, 0x30},  {10, 2, 0x4F},
    {10, 3, 0x4F},  {11, 2, 0x2F},  {11, 3, 0x2F},  {15, 56, 0x1E}, {15, 57, 0x1E},
};

// The size 4000 is 25 rows by 80 columns by 2 bytes, so it must change together with template_rows
// and template_columns.
constexpr std::array<std::uint8_t, 4000> build_template() {
  std::array<std::uint8_t, 4000> cells{};
  for (int row = 0; row < template_rows; ++row) {
    // A throw reached during constant evaluation is a compile error. A row left out of the picture
    // is an empty view of size 0 and is caught here too.
    if (picture[row].size() != template_columns) throw "a template row is not 80 cells wide";
    for (int col = 0; col < template_columns; ++col) {
      const int at = (row * template_columns + col) * 2;
      cells[at] = cp437(picture[row][col]);
      cells[at + 1] = template_attr;
    }
  }
  // This must follow the fill, which writes every attribute. For {7, 3, 0x70} the byte is (6 * 80
  // + 2) * 2 + 1 = 965.
  for (const AttrCell& a : marker_attrs) {
    cells[((a.row - 1) * template_columns + (a.column - 1)) * 2 + 1] = a.attr;
  }
  return cells;
}

}  // namespace

constexpr std::array<std::uint8_t, 4000> screen_template = build_template();

}  // namespace corvina
