#include "view/viewer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/bios/key_table.h"
#include "platform/machine.h"
#include "common/work_regions.h"
#include "ui/primitives.h"
#include "view/text_source.h"

namespace corvina {

namespace {

using platform::key_code;

constexpr int screen_columns = 80;
constexpr int blank_row = 24;
constexpr int status_row = 25;
// Right slides on from the offsets below this one: from 150 to 175, and no further.
constexpr int slide_right_below = 160;
static_assert(region_viewer_text.size == static_cast<std::size_t>(viewer_rows * text_columns));

// One page of the file and where the pages passed so far begin.
struct Viewer {
  Viewer(TextSource& file_source, std::span<std::uint8_t> text_area) : source(file_source), text(text_area) {}

  TextSource& source;
  std::span<std::uint8_t> text;  // 23 rows of 255 characters
  std::array<long long, viewer_last_page + 1> page_offsets{};
  int page = 0;
  int column = 0;  // the column offset
  bool at_end = false;
  TextPiece piece;

  std::uint8_t* row(int i) { return text.data() + static_cast<std::size_t>(i) * text_columns; }

  // Reads the page that starts where the file stands; false when its position
  // cannot be read.
  bool load_page() {
    std::fill(text.begin(), text.end(), static_cast<std::uint8_t>(' '));
    const long long here = source.tell();
    if (here < 0) return false;
    page_offsets[static_cast<std::size_t>(page)] = here;
    for (int i = 0; i < viewer_rows; ++i) {
      if (!source.next_piece(piece)) {
        at_end = true;
        break;
      }
      std::uint8_t* r = row(i);
      piece.lay_out([&](int col, int ch) {
        r[col] = ch < 0 ? ' ' : piece.chars[static_cast<std::size_t>(ch)].glyph;
      });
    }
    return true;
  }

  // Reads the pages after this one up to the last, keeping only where each begins;
  // the file then stands at the start of the last.
  bool skip_to_last_page() {
    while (!at_end && page < viewer_last_page) {
      ++page;
      const long long here = source.tell();
      if (here < 0) return false;
      page_offsets[static_cast<std::size_t>(page)] = here;
      for (int i = 0; i < viewer_rows && !at_end; ++i) at_end = !source.next_piece(piece);
    }
    return source.seek(page_offsets[static_cast<std::size_t>(page)]);
  }

  bool go_back_to(int to) {
    at_end = false;
    page = to;
    return source.seek(page_offsets[static_cast<std::size_t>(page)]);
  }

  void show(const char* name) {
    std::array<char, screen_columns + 1> line{};
    for (int i = 0; i < viewer_rows; ++i) {
      const std::uint8_t* from = row(i) + column;
      // A NUL byte of the file shows as the blank it is on the screen; it would end
      // the text of direct_write.
      std::transform(from, from + screen_columns, line.begin(),
                     [](std::uint8_t c) { return c == 0 ? ' ' : static_cast<char>(c); });
      direct_write(i + 1, 1, line.data(), viewer_text_attr, 0);
    }
    std::array<char, 128> status{};
    std::snprintf(status.data(), status.size(),
                  " Line %05d Col %03d \"%12s\" Esc ^Esc PgUp PgDn \x11--\x10 Home End ^PgUp ^PgDn ",
                  viewer_rows * page + 1, column + 1, name);
    status[screen_columns] = '\0';
    direct_write(status_row, 1, status.data(), viewer_status_attr, 0);
  }
};

// Where the viewer keeps its page: its region of the work block, or a block of its
// own when no browser holds one.
class PageArea {
 public:
  PageArea() : lease_(region_viewer_text), bytes_(lease_.bytes()) {
    if (bytes_.empty()) {
      own_.resize(region_viewer_text.size);
      bytes_ = own_;
    }
  }
  std::span<std::uint8_t> bytes() const { return bytes_; }

 private:
  RegionLease lease_;
  std::vector<std::uint8_t> own_;
  std::span<std::uint8_t> bytes_;
};

// What the viewer does after a key: wait for the next, draw again, read a page and
// draw it, or end with what it hands back.
enum class Step { wait, show, load, leave, stop_all, fail };

// Home, Left, Right and End move the 80 columns shown across the 255 read.
Step slide_columns(Viewer& v, std::uint16_t key) {
  switch (key) {
    case key_code("Home"):
      if (v.column <= 0) return Step::wait;
      v.column = 0;
      return Step::show;
    case key_code("Left"):
      if (v.column <= 0) return Step::wait;
      v.column -= viewer_slide;
      return Step::show;
    case key_code("Right"):
      if (v.column >= slide_right_below) return Step::wait;
      v.column += viewer_slide;
      return Step::show;
    default:  // End
      v.column = viewer_last_column;
      return Step::show;
  }
}

// PgUp, PgDn, Ctrl+PgUp and Ctrl+PgDn move through the pages; a position that
// cannot be set ends the view.
Step turn_pages(Viewer& v, std::uint16_t key) {
  const bool more_after = !v.at_end && v.page < viewer_last_page;
  switch (key) {
    case key_code("Ctrl+PgUp"):
      if (v.page <= 0) return Step::wait;
      return v.go_back_to(0) ? Step::load : Step::fail;
    case key_code("PgUp"):
      if (v.page <= 0) return Step::wait;
      return v.go_back_to(v.page - 1) ? Step::load : Step::fail;
    case key_code("PgDn"):
      if (!more_after) return Step::wait;
      ++v.page;
      return Step::load;
    default:  // Ctrl+PgDn
      if (!more_after) return Step::wait;
      return v.skip_to_last_page() ? Step::load : Step::fail;
  }
}

Step act_on_key(Viewer& v, std::uint16_t key) {
  switch (key) {
    case key_code("Esc"):
      return ctrl_alone_held() ? Step::stop_all : Step::leave;
    case key_code("Home"):
    case key_code("Left"):
    case key_code("Right"):
    case key_code("End"):
      return slide_columns(v, key);
    case key_code("PgUp"):
    case key_code("PgDn"):
    case key_code("Ctrl+PgUp"):
    case key_code("Ctrl+PgDn"):
      return turn_pages(v, key);
    default:
      beep();
      return Step::wait;
  }
}

bool ends_view(Step step) { return step == Step::leave || step == Step::stop_all || step == Step::fail; }

int view_result(Step last) {
  if (last == Step::stop_all) return view_stop_all;
  return last == Step::fail ? view_failed : 0;
}

// Reads, draws and answers keys until a key or a failed read ends the view.
Step run_keys(Viewer& v, const char* name) {
  platform::Machine& m = platform::machine();
  Step next = Step::load;
  while (!ends_view(next)) {
    if (next == Step::load && !v.load_page()) return Step::fail;
    if (next != Step::wait) v.show(name);
    place_cursor(0, 0);
    next = act_on_key(v, m.keyboard.read_key());
  }
  return next;
}

}  // namespace

int view_file(const char* name) {
  const std::unique_ptr<platform::TextFile> file = platform::machine().runtime.open_text(name);
  if (file == nullptr) return view_failed;
  const std::string blanks(screen_columns, ' ');
  direct_write(blank_row, 1, blanks.c_str(), viewer_text_attr, 0);

  TextSource source(*file);
  PageArea area;
  Viewer v{source, area.bytes()};
  const Step last = run_keys(v, name);
  set_text_attr(viewer_text_attr);
  return view_result(last);
}

}  // namespace corvina
