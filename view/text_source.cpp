#include "view/text_source.h"

#include <array>

#include "platform/bios/cp437.h"

namespace corvina {

namespace {

// How much of the file, from its first byte above 127, decides how it is read.
constexpr std::size_t coding_sample = 4096;

// Whether every sequence in `bytes` is UTF-8; one cut off by the end of the sample
// counts as UTF-8.
bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t cp = 0;
    const int length = platform::utf8_sequence(bytes, cp);
    if (length < 0) return true;
    if (length == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(length));
  }
  return true;
}

}  // namespace

void TextSource::decide_coding() {
  std::array<char, coding_sample> sample{};
  const std::size_t n = file_.look_ahead(sample.data(), sample.size());
  coding_ = is_utf8(std::string_view(sample.data(), n)) ? TextCoding::utf8 : TextCoding::bytes;
}

void TextSource::take(TextPiece& piece, std::uint8_t glyph, bool tab, int length) {
  TextChar& c = piece.chars[static_cast<std::size_t>(piece.count++)];
  c.glyph = glyph;
  c.tab = tab;
  c.first = static_cast<std::uint16_t>(piece.bytes.size());
  c.length = static_cast<std::uint8_t>(length);
  for (int k = 0; k < length; ++k) piece.bytes += static_cast<char>(file_.get());
}

bool TextSource::next_piece(TextPiece& piece) {
  piece.count = 0;
  piece.bytes.clear();
  piece.line_end = false;
  int column = 0;
  for (;;) {
    const int c = file_.peek();
    if (c < 0) return piece.count > 0;
    if (c == '\n') {
      file_.get();
      piece.line_end = true;
      return true;
    }
    const bool tab = c == '\t';
    const int after = tab ? next_tab_stop(column) : column + 1;
    if (after > text_columns) return true;  // the rest of the line goes on in the next piece
    column = after;
    if (c < 0x80 || coding_ == TextCoding::bytes) {
      take(piece, static_cast<std::uint8_t>(c), tab, 1);
      continue;
    }
    if (coding_ == TextCoding::undecided) decide_coding();
    if (coding_ == TextCoding::bytes) {
      take(piece, static_cast<std::uint8_t>(c), false, 1);
      continue;
    }
    std::array<char, 4> lead{};
    const std::size_t held = file_.look_ahead(lead.data(), lead.size());
    char32_t cp = 0;
    const int length = platform::utf8_sequence(std::string_view(lead.data(), held), cp);
    if (length <= 0) {
      take(piece, static_cast<std::uint8_t>(c), false, 1);  // not UTF-8: the byte's own glyph
    } else {
      take(piece, platform::unicode_to_cp437(cp).value_or(stand_in_glyph), false, length);
    }
  }
}

}  // namespace corvina
