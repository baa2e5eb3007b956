#pragma once
// How the text attributes of the CGA and of the monochrome adapter look on a
// terminal. An attribute byte holds the foreground in bits 0-3 (bit 0 blue, 1 green,
// 2 red, 3 intensity), the background in bits 4-6 and blink in bit 7.
#include <cstdint>

namespace corvina::platform {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

// The colours of the CGA, 0 to 15 in CGA order.
Rgb cga_rgb(int color);

// The ANSI colour number (bit 0 red, 1 green, 2 blue, 3 bright) of a CGA colour: the
// red and blue bits trade places.
int ansi_of_cga(int color);

// How the terminal shows colours:
//   monochrome  no colours, or NO_COLOR: bold, underline, reverse, as the monochrome
//               adapter does
//   ansi8       8 colours; the bright foregrounds are bold
//   ansi16      the 16 ANSI colours, in the user's palette
//   palette     256 colours that the program may redefine: slots 16 to 31 hold the
//               exact CGA colours
//   direct      colour numbers are 0xRRGGBB
enum class ColorModel { monochrome, ansi8, ansi16, palette, direct };

inline constexpr int palette_base = 16;

ColorModel choose_color_model(bool no_color, int colors, bool can_change_color, bool direct_rgb);

// The terminal's colour number for a CGA colour in `model` (not monochrome).
int model_color(int cga, ColorModel model);

// How one cell looks. Colours are the model's numbers, -1 in monochrome.
struct CellLook {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool underline = false;
  bool reverse = false;
  bool invisible = false;
  bool operator==(const CellLook&) const = default;
};

// The look of an attribute in a colour model (the colour adapter), or with
// `model` monochrome as the monochrome adapter shows it: black on black invisible,
// black on a colour reverse, blue foreground underlined, intensity bold.
CellLook look_of(std::uint8_t attr, ColorModel model);

}  // namespace corvina::platform
