/*
 * Checks how a PC text attribute byte becomes something a terminal can show. The steps are tested
 * in turn: the RGB value of a colour number, its renumbering for ANSI, the choice of a colour
 * model from the terminal's abilities, and look_of, which joins them into a foreground, a
 * background and flags. The monochrome model has its own table, because there the attribute
 * selects bold, underline or reverse instead of colours.
 */
#include "platform/bios/cga_colors.h"

#include <gtest/gtest.h>

namespace corvina::platform {
namespace {

TEST(CgaColors, ExactColours) {
  EXPECT_EQ(cga_rgb(0), (Rgb{0x00, 0x00, 0x00}));
  EXPECT_EQ(cga_rgb(1), (Rgb{0x00, 0x00, 0xAA}));
  EXPECT_EQ(cga_rgb(4), (Rgb{0xAA, 0x00, 0x00}));
  EXPECT_EQ(cga_rgb(6), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
  EXPECT_EQ(cga_rgb(7), (Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(cga_rgb(8), (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(cga_rgb(9), (Rgb{0x55, 0x55, 0xFF}));
  EXPECT_EQ(cga_rgb(14), (Rgb{0xFF, 0xFF, 0x55}));
  EXPECT_EQ(cga_rgb(15), (Rgb{0xFF, 0xFF, 0xFF}));
}

// ANSI numbers keep red in bit 0 and blue in bit 2, the opposite of CGA, so the two bits swap and
// the rest stay: 1 becomes 4, 3 becomes 6, 9 becomes 12.
TEST(CgaColors, AnsiOrderTradesRedAndBlue) {
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(ansi_of_cga(c), ansi[c]) << c;
}

// The first argument wins over any number of colours. The third matters at 256 colours, where it
// turns ansi16 into palette, but not at 8.
TEST(CgaColors, ModelOfTheTerminal) {
  EXPECT_EQ(choose_color_model(true, 256, true, false), ColorModel::monochrome);  // NO_COLOR
  EXPECT_EQ(choose_color_model(false, 0, false, false), ColorModel::monochrome);
  EXPECT_EQ(choose_color_model(false, 2, false, false), ColorModel::monochrome);
  EXPECT_EQ(choose_color_model(false, 8, false, false), ColorModel::ansi8);
  EXPECT_EQ(choose_color_model(false, 8, true, false), ColorModel::ansi8);
  EXPECT_EQ(choose_color_model(false, 16, false, false), ColorModel::ansi16);
  EXPECT_EQ(choose_color_model(false, 256, false, false), ColorModel::ansi16);
  EXPECT_EQ(choose_color_model(false, 256, true, false), ColorModel::palette);
  EXPECT_EQ(choose_color_model(false, 0x1000000, false, true), ColorModel::direct);
}

TEST(CgaColors, AttributeToColour) {
  struct Case {
    std::uint8_t attr;
    ColorModel model;
    CellLook look;
  };
  // The low four bits are the foreground and bits 4 to 6 the background. For 0x1F that is 15 on 1;
  // ansi16 renumbers the background to 4, and ansi8, having no colour 15, uses 7 with bold.
  const Case cases[] = {
      // white on blue
      {0x1F, ColorModel::ansi16, {.fg = 15, .bg = 4}},
      {0x1F, ColorModel::ansi8, {.fg = 7, .bg = 4, .bold = true}},
      {0x1F, ColorModel::palette, {.fg = palette_base + 15, .bg = palette_base + 1}},
      {0x1F, ColorModel::direct, {.fg = 0xFFFFFF, .bg = 0x0000AA}},
      // yellow on red, brown on cyan
      {0x4E, ColorModel::ansi16, {.fg = 11, .bg = 1}},
      {0x36, ColorModel::ansi16, {.fg = 3, .bg = 6}},
      {0x36, ColorModel::direct, {.fg = 0xAA5500, .bg = 0x00AAAA}},
      // bit 7 blinks; the background keeps bits 4 to 6
      {0x9E, ColorModel::ansi16, {.fg = 11, .bg = 4, .blink = true}},
      {0xF0, ColorModel::ansi8, {.fg = 0, .bg = 7, .blink = true}},
      {0x07, ColorModel::ansi16, {.fg = 7, .bg = 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(look_of(c.attr, c.model), c.look) << std::hex << int(c.attr) << " model "
                                                 << static_cast<int>(c.model);
  }
}

TEST(CgaColors, MonochromeAdapter) {
  struct Case {
    std::uint8_t attr;
    CellLook look;
  };
  // 0x00 and 0x88 are invisible, and the latter does not blink although bit 7 is set. 0x30 is
  // reversed because its foreground is 0 on a background that is not.
  const Case cases[] = {
      {0x07, {}},
      {0x0F, {.bold = true}},
      {0x70, {.reverse = true}},
      {0xF0, {.blink = true, .reverse = true}},
      {0x01, {.underline = true}},
      {0x09, {.bold = true, .underline = true}},
      {0x00, {.invisible = true}},
      {0x88, {.invisible = true}},
      {0x87, {.blink = true}},
      {0x1F, {.bold = true}},     // a colour attribute shown on the monochrome adapter
      {0x30, {.reverse = true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(look_of(c.attr, ColorModel::monochrome), c.look) << std::hex << int(c.attr);
  }
}

}  // namespace
}  // namespace corvina::platform
