#pragma once
// The lines of a text file as the viewer and the printer take them: in pieces that
// fit 255 columns once their tabs are expanded, one character to a column.
//
// A file is read byte for byte, each byte a character of code page 437, until its
// first byte above 127. When the bytes from there on are UTF-8, the file is read by
// UTF-8 character from then on: each character takes one column and shows as its
// code page 437 glyph, or as a stand-in where code page 437 has none; a byte that
// is no UTF-8 still shows as its own glyph. Otherwise the file stays byte for byte.
// The bytes before that first byte read the same either way, so a page read again
// after a seek reads as it did the first time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"
#include "view/expand_tabs.h"

namespace corvina {

enum class TextCoding { undecided, bytes, utf8 };

// The glyph of a character that code page 437 cannot show: ■.
inline constexpr std::uint8_t stand_in_glyph = 0xFE;

struct TextChar {
  std::uint8_t glyph = ' ';  // what the screen shows for it
  bool tab = false;
  std::uint16_t first = 0;   // where its bytes start in TextPiece::bytes
  std::uint8_t length = 0;   // how many bytes it has
};

struct TextPiece {
  std::array<TextChar, text_columns> chars{};
  int count = 0;
  std::string bytes;      // the characters' own bytes, as read in text mode
  bool line_end = false;  // the line feed after the characters was read with them

  std::string_view bytes_of(int i) const {
    const TextChar& c = chars[static_cast<std::size_t>(i)];
    return std::string_view(bytes).substr(c.first, c.length);
  }
  // Calls emit(column, i) for every column of the piece laid out with its tabs
  // expanded (i is -1 for a tab's blank); gives the number of columns.
  template <typename Emit>
  int lay_out(Emit emit) const {
    return lay_out_tabs(
        static_cast<std::size_t>(count), [this](std::size_t i) { return chars[i].tab; }, emit);
  }
};

class TextSource {
 public:
  explicit TextSource(platform::TextFile& file) : file_(file) {}

  // The next piece of a line: its characters up to its line feed, or as many of
  // them as fit in 255 columns, the rest of the line following in the next piece. A
  // line feed after a full piece still ends that piece. False at the end of the file
  // with nothing read.
  bool next_piece(TextPiece& piece);

  long long tell() const { return file_.tell(); }
  bool seek(long long position) { return file_.seek(position); }
  TextCoding coding() const { return coding_; }

 private:
  void take(TextPiece& piece, std::uint8_t glyph, bool tab, int length);
  void decide_coding();

  platform::TextFile& file_;
  TextCoding coding_ = TextCoding::undecided;
};

}  // namespace corvina
