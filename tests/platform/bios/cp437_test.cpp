/*
 * Checks the translation between code page 437, Unicode and UTF-8 in each direction. The forward
 * table is compared with hand-written glyphs and, where the system has a converter, with iconv;
 * the reverse look-up is then checked against the forward one. The last two tests cover writing
 * UTF-8 and reading one sequence from the front of a byte string.
 */
#include "platform/bios/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace corvina::platform {
namespace {

struct Glyph {
  std::uint8_t ch;
  char32_t cp;
};

TEST(Cp437, BoxDrawingCharacters) {
  const Glyph box[] = {
      {0xC9, U'╔'}, {0xCD, U'═'}, {0xBB, U'╗'}, {0xBA, U'║'}, {0xC8, U'╚'}, {0xBC, U'╝'},
      {0xDA, U'┌'}, {0xC4, U'─'}, {0xBF, U'┐'}, {0xB3, U'│'}, {0xC0, U'└'}, {0xD9, U'┘'},
      {0xC3, U'├'}, {0xB4, U'┤'}, {0xC2, U'┬'}, {0xC1, U'┴'}, {0xC5, U'┼'}, {0xCC, U'╠'},
      {0xB9, U'╣'}, {0xCB, U'╦'}, {0xCA, U'╩'}, {0xCE, U'╬'}, {0xD1, U'╤'}, {0xCF, U'╧'},
      {0xB0, U'░'}, {0xB1, U'▒'}, {0xB2, U'▓'}, {0xDB, U'█'}, {0xDC, U'▄'}, {0xDF, U'▀'},
      {0xFE, U'■'}, {0xFB, U'√'}, {0xAE, U'«'}, {0xAF, U'»'}, {0xFF, U'\u00A0'},
  };
  for (const Glyph& g : box) {
    EXPECT_EQ(cp437_to_unicode(g.ch), g.cp) << std::hex << int(g.ch);
  }
}

// Codes below 32 are expected as the pictures the PC screen shows, not as control characters. Code
// 0 shows as a blank.
TEST(Cp437, ControlCodesShowTheirGlyphs) {
  const char32_t glyphs[32] = {
      U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
      U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
  };
  for (int ch = 0; ch < 32; ++ch) {
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(ch)), glyphs[ch]) << ch;
  }
  EXPECT_EQ(cp437_to_unicode(0x7F), U'⌂');
}

// The printable half and the upper half against the C library's own CP437 table.
TEST(Cp437, AgreesWithTheSystemConversionTable) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter on this system";
  for (int ch = 0x20; ch < 0x100; ++ch) {
    // The PC shows a house for this code, while a converter may treat it as the DEL control
    // character; the test above checks it by hand.
    if (ch == 0x7F) continue;
    char in[1] = {static_cast<char>(ch)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    std::size_t inleft = 1;
    std::size_t outleft = sizeof out;
    ASSERT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1)) << ch;
    const auto* b = reinterpret_cast<unsigned char*>(out);
    // The four bytes come lowest first: 54 25 00 00 makes 0x2554. The top byte is widened before
    // its shift so that it cannot run into the sign bit of an int.
    const char32_t expected = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<char32_t>(b[3]) << 24);
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(ch)), expected) << std::hex << ch;
  }
  iconv_close(cd);
}

TEST(Cp437, ReverseLookUp) {
  // Starts at 1 because codes 0 and 0x20 both show a space, and the way back can give just one of
  // them, 0x20.
  for (int ch = 1; ch < 256; ++ch) {
    const auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(ch)));
    ASSERT_TRUE(back.has_value()) << ch;
    EXPECT_EQ(*back, ch);
  }
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
  EXPECT_FALSE(unicode_to_cp437(U'€').has_value());
  // Code 1 stands for its smiling face, so the control character U+0001 itself has no counterpart.
  EXPECT_FALSE(unicode_to_cp437(0x0001).has_value());
}

TEST(Cp437, Utf8) {
  std::string s;
  append_utf8(s, U'A');
  append_utf8(s, U'é');
  append_utf8(s, U'╔');
  append_utf8(s, U'\U0001F600');
  EXPECT_EQ(s, "A\xc3\xa9\xe2\x95\x94\xf0\x9f\x98\x80");
}

TEST(Cp437, Utf8SequencesAreReadStrictly) {
  struct Case {
    const char* what;
    std::string bytes;
    int length;
    char32_t cp;
  };
  // A positive length means a whole sequence, -1 that more bytes are needed, and 0 that the bytes
  // can never become valid. The overlong C0 AF would otherwise pass for a slash, and F4 90 80 80
  // would be 0x110000.
  const Case cases[] = {
      {"ASCII", "A\xc3", 1, U'A'},
      {"two bytes", "\xc3\xa9x", 2, U'é'},
      {"three bytes", "\xe2\x95\x94", 3, U'╔'},
      {"four bytes", "\xf0\x9f\x98\x80", 4, U'\U0001F600'},
      {"the last code point", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
      {"cut short", "\xe2\x95", -1, 0},
      {"nothing", "", -1, 0},
      {"a continuation byte alone", "\xa9", 0, 0},
      {"overlong two bytes", "\xc0\xaf", 0, 0},
      {"overlong three bytes", "\xe0\x80\xaf", 0, 0},
      {"overlong four bytes", "\xf0\x80\x80\xaf", 0, 0},
      {"a surrogate", "\xed\xa0\x80", 0, 0},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 0, 0},
      {"a Latin-1 e acute before ASCII", "\xe9t\xe9", 0, 0},
      {"CP437 box lines", "\xc4\xc4\xc4", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char32_t cp = 0;
    const int length = utf8_sequence(c.bytes, cp);
    EXPECT_EQ(length, c.length);
    // The code point is compared just for a whole sequence; nothing is demanded of it otherwise.
    if (length > 0) {
      EXPECT_EQ(cp, c.cp);
    }
  }
}

}  // namespace
}  // namespace corvina::platform
