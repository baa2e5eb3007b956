// The screen encoder's attributes: the SGR sequences that change the pen.
#include <string>
#include <utility>

#include "platform/host/screen_drawing.h"

namespace corvina::platform {

namespace {

using screen_bytes::add_number;

// The separator goes in only after an earlier parameter, so the list never begins with an empty
// one, which a terminal would read as 0, a reset.
void add_param(std::string& params, int n) {
  if (!params.empty()) params += ';';
  add_number(params, n);
}

// A negative colour is the terminal's default, 39 or 49. `direct` is tested before the small
// numbers because 5 is then the RGB value 0x000005, not palette entry 5.
void add_color(std::string& params, int color, bool background, bool direct) {
  const int base = background ? 40 : 30;
  if (color < 0) {
    add_param(params, base + 9);
  } else if (direct) {
    add_param(params, base + 8);
    add_param(params, 2);
    add_param(params, (color >> 16) & 0xFF);
    add_param(params, (color >> 8) & 0xFF);
    add_param(params, color & 0xFF);
  } else if (color < 8) {
    add_param(params, base + color);
  } else if (color < 16) {
    // The bright half of the sixteen: colour 12 gives 30 + 60 + 12 - 8 = 94 as foreground, 104 as
    // background.
    add_param(params, base + 60 + color - 8);
  } else {
    add_param(params, base + 8);
    add_param(params, 5);
    add_param(params, color);
  }
}

}  // namespace

// Every attribute of `t` after a reset (0), the reset alone left out.
std::string ScreenEncoder::Drawing::whole_pen_params(const CellLook& t) const {
  const bool direct = caps().direct_colors;
  std::string whole = "0";
  if (t.bold) add_param(whole, 1);
  if (t.underline) add_param(whole, 4);
  if (t.blink) add_param(whole, 5);
  if (t.reverse) add_param(whole, 7);
  // A default colour needs no parameter here, since the leading 0 has already restored it.
  if (t.fg >= 0) add_color(whole, t.fg, false, direct);
  if (t.bg >= 0) add_color(whole, t.bg, true, direct);
  // An empty list still resets: ESC [ m means the same as ESC [ 0 m and is a byte shorter.
  if (whole == "0") whole.clear();
  return whole;
}

// The attributes of `t` that differ from the pen `from`, each set or reset.
std::string ScreenEncoder::Drawing::changed_pen_params(const CellLook& from, const CellLook& t) const {
  const bool direct = caps().direct_colors;
  std::string step;
  if (from.bold != t.bold) add_param(step, t.bold ? 1 : 22);
  if (from.underline != t.underline) add_param(step, t.underline ? 4 : 24);
  if (from.blink != t.blink) add_param(step, t.blink ? 5 : 25);
  if (from.reverse != t.reverse) add_param(step, t.reverse ? 7 : 27);
  if (from.fg != t.fg) add_color(step, t.fg, false, direct);
  if (from.bg != t.bg) add_color(step, t.bg, true, direct);
  return step;
}

// With an unknown pen only the whole form will do, as it starts from a reset. Otherwise the
// shorter list wins: bold red to bold green takes "32" over "0;1;32", while bold to plain takes
// the empty list over "22".
std::string ScreenEncoder::Drawing::sgr(const State& s, const CellLook& t) const {
  if (s.pen_known && screen_bytes::same_pen(s.pen, t)) return {};
  std::string params = whole_pen_params(t);
  if (s.pen_known) {
    std::string step = changed_pen_params(s.pen, t);
    if (step.size() < params.size()) params = std::move(step);
  }
  return "\x1b[" + params + "m";
}

// A plain blank shows only its background, so the current bold, blink and foreground stay as they
// are, which spares bytes in sgr().
CellLook ScreenEncoder::Drawing::pen_for(const State& s, const ScreenCell& cell) const {
  if (!screen_bytes::plain_blank(cell)) return cell.look;
  CellLook pen = s.pen_known ? s.pen : CellLook{};
  pen.bg = cell.look.bg;
  pen.underline = false;
  pen.reverse = false;
  return pen;
}

void ScreenEncoder::Drawing::set_erase_pen(int bg) {
  CellLook pen = st.pen_known ? st.pen : CellLook{};
  // Where erasing ignores the pen's background, the default is asked for instead of a colour that
  // would not show.
  pen.bg = caps().erase_uses_background ? bg : -1;
  pen.underline = false;
  pen.reverse = false;
  set_pen(pen);
}

}  // namespace corvina::platform
