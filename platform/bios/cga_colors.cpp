/*
 * Turns an attribute byte into a terminal look, in two separate ways. look_of sends monochrome to
 * rules that use only flags, and otherwise maps foreground and background through model_color,
 * which builds on the ANSI bit swap or the RGB table. Nothing here keeps state, so the caller
 * passes the chosen model each time.
 */
#include "platform/bios/cga_colors.h"

#include <array>

namespace corvina::platform {

namespace {

constexpr std::array<Rgb, 16> cga_palette{{
    {0x00, 0x00, 0x00},  // black
    {0x00, 0x00, 0xAA},  // blue
    {0x00, 0xAA, 0x00},  // green
    {0x00, 0xAA, 0xAA},  // cyan
    {0xAA, 0x00, 0x00},  // red
    {0xAA, 0x00, 0xAA},  // magenta
    {0xAA, 0x55, 0x00},  // brown
    {0xAA, 0xAA, 0xAA},  // light grey
    {0x55, 0x55, 0x55},  // dark grey
    {0x55, 0x55, 0xFF},  // light blue
    {0x55, 0xFF, 0x55},  // light green
    {0x55, 0xFF, 0xFF},  // light cyan
    {0xFF, 0x55, 0x55},  // light red
    {0xFF, 0x55, 0xFF},  // light magenta
    {0xFF, 0xFF, 0x55},  // yellow
    {0xFF, 0xFF, 0xFF},  // white
}};

CellLook monochrome_look(std::uint8_t attr) {
  const int fg = attr & 0x07;
  const int bg = (attr >> 4) & 0x07;
  CellLook look;
  // Intensity is masked out of fg, so 0x08 is as invisible as 0x00, and blink is dropped.
  if (fg == 0 && bg == 0) {
    look.invisible = true;
    return look;
  }
  look.blink = (attr & 0x80) != 0;
  if (fg == 0) {
    look.reverse = true;
    return look;
  }
  // Any background is ignored from here on: 0x17 looks like 0x07.
  look.underline = fg == 1;
  look.bold = (attr & 0x08) != 0;
  return look;
}

}  // namespace

Rgb cga_rgb(int color) { return cga_palette[static_cast<std::size_t>(color & 0x0F)]; }

int ansi_of_cga(int color) {
  color &= 0x0F;
  // Green and intensity stay put: 6 (brown) gives 2 | 1 = 3, and 12 gives 8 | 1 = 9.
  return (color & 0x0A) | ((color & 0x01) << 2) | ((color & 0x04) >> 2);
}

ColorModel choose_color_model(bool no_color, int colors, bool can_change_color, bool direct_rgb) {
  // Also catches a negative count. The tests below run from richest to poorest, so a model whose
  // conditions fail falls through to the next.
  if (no_color || colors < 8) return ColorModel::monochrome;
  if (direct_rgb && colors >= 0x1000000) return ColorModel::direct;
  if (can_change_color && colors >= 256) return ColorModel::palette;
  if (colors >= 16) return ColorModel::ansi16;
  return ColorModel::ansi8;
}

int model_color(int cga, ColorModel model) {
  cga &= 0x0F;
  switch (model) {
    // The mask loses the bright bit, which look_of shows as bold instead.
    case ColorModel::ansi8: return ansi_of_cga(cga) & 0x07;
    case ColorModel::ansi16: return ansi_of_cga(cga);
    case ColorModel::palette: return palette_base + cga;
    case ColorModel::direct: {
      const Rgb c = cga_rgb(cga);
      return (c.r << 16) | (c.g << 8) | c.b;
    }
    case ColorModel::monochrome: break;
  }
  return -1;
}

CellLook look_of(std::uint8_t attr, ColorModel model) {
  if (model == ColorModel::monochrome) return monochrome_look(attr);
  CellLook look;
  const int fg = attr & 0x0F;
  look.fg = model_color(fg, model);
  // Three bits only, as bit 7 is blink: a background is never bright.
  look.bg = model_color((attr >> 4) & 0x07, model);
  look.blink = (attr & 0x80) != 0;
  look.bold = model == ColorModel::ansi8 && (fg & 0x08) != 0;
  return look;
}

}  // namespace corvina::platform
