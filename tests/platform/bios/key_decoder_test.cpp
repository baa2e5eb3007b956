/*
 * Feeds terminal byte sequences to a key decoder and checks the BIOS keys that come out. Bytes go
 * in through feed, and next hands out one key at a time until it has none; next(true) says that
 * the escape timeout has passed, which settles bytes that could still be the start of something
 * longer. Tables cover the kitty, xterm, tmux, Linux console and rxvt dialects. Later tests cover
 * replies that are no keys, unknown or overlong sequences, input split across reads, and bracketed
 * paste.
 */
#include "platform/bios/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios/key_table.h"

namespace corvina::platform {
namespace {

// Feeds the bytes in one go and takes every key; with `settle`, the escape timeout
// then passes.
std::vector<Key> decode(std::string_view bytes, bool settle = true) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  std::vector<Key> keys;
  while (auto k = decoder.next()) keys.push_back(*k);
  // The first loop stops at bytes that may still grow, such as a lone Esc, and this second one
  // forces a decision on them.
  if (settle) {
    while (auto k = decoder.next(true)) keys.push_back(*k);
  }
  return keys;
}

// One input and the single key it must give. The bytes are a std::string so that an entry can hold
// a zero byte, as Ctrl+Space needs.
struct Sequence {
  const char* what;
  std::string bytes;
  std::uint16_t code;
  std::uint8_t shift;
};

void expect_one_key_each(const std::vector<Sequence>& table) {
  for (const Sequence& s : table) {
    const std::vector<Key> keys = decode(s.bytes);
    // A wrong count leaves the helper here, which keeps keys[0] from being read on an empty result
    // but also skips the rest of the table.
    ASSERT_EQ(keys.size(), 1u) << s.what;
    EXPECT_EQ(keys[0].code, s.code) << s.what << std::hex << " got 0x" << keys[0].code;
    EXPECT_EQ(keys[0].shift, s.shift) << s.what << " shift 0x" << std::hex << int(keys[0].shift);
  }
}

TEST(KeyDecoder, KittyProtocol) {
  // The second number is 1 plus a sum of Shift 1, Alt 2, Ctrl 4, Caps Lock 64 and Num Lock 128. So
  // 133 is 1 + 4 + 128, giving BIOS flags 0x04 and 0x20, together 0x24; 71 is 1 + 64 + 4 + 2,
  // giving 0x4C. After a colon come extras: in 97:65 the second code is not used, and in 3:2 the 2
  // marks a repeat, which counts as a key.
  expect_one_key_each({
      {"Esc", "\x1b[27u", 0x011B, 0},
      {"Ctrl+Esc", "\x1b[27;5u", 0x011B, 0x04},
      {"Ctrl+M", "\x1b[109;5u", 0x320D, 0x04},
      {"Alt+a", "\x1b[97;3u", 0x1E00, 0x08},
      {"Ctrl+C", "\x1b[99;5u", 0x2E03, 0x04},
      {"Ctrl+C with Num Lock", "\x1b[99;133u", 0x2E03, 0x24},
      {"Ctrl+Alt+R", "\x1b[114;7u", 0x1300, 0x0C},
      {"Ctrl+Alt+R with Caps Lock", "\x1b[114;71u", 0x1300, 0x4C},
      {"Ctrl+Shift+A", "\x1b[97;6u", 0x1E01, 0x06},
      {"Ctrl+A with alternate key codes", "\x1b[97:65;5u", 0x1E01, 0x04},
      {"Ctrl+Enter", "\x1b[13;5u", 0x1C0A, 0x04},
      {"Ctrl+Space", "\x1b[32;5u", 0x3920, 0x04},
      {"Alt+Backspace", "\x1b[127;3u", 0x0E00, 0x08},
      {"keypad 0, Num Lock off", "\x1b[57399u", 0x5200, 0},
      {"keypad 1 with Num Lock", "\x1b[57400;129u", 0x4F31, 0x20},
      {"keypad Enter", "\x1b[57414u", 0xE00D, 0},
      {"keypad Page Down with Ctrl", "\x1b[57422;5u", 0x7600, 0x04},
      {"Ctrl+F1", "\x1b[1;5P", 0x5E00, 0x04},
      {"F3", "\x1b[13~", 0x3D00, 0},
      {"Ctrl+PgUp", "\x1b[5;5~", 0x8400, 0x04},
      {"Ctrl+Up with Num Lock", "\x1b[1;133A", 0x8D00, 0x24},
      {"a key repeat", "\x1b[97;3:2u", 0x1E00, 0x08},
  });
}

TEST(KeyDecoder, ModifyOtherKeys) {
  // The order differs from the kitty form: 27 is a fixed marker, then the modifier, then the
  // character code. Ctrl+M keeps its own scan code, 0x320D, and so differs from Enter, 0x1C0D.
  // Codes 77 and 109 are the same letter in two cases and must give the same key.
  expect_one_key_each({
      {"Ctrl+M", "\x1b[27;5;109~", 0x320D, 0x04},
      {"Ctrl+Esc", "\x1b[27;5;27~", 0x011B, 0x04},
      {"Alt+a", "\x1b[27;3;97~", 0x1E00, 0x08},
      {"Ctrl+Shift+M, upper case code", "\x1b[27;6;77~", 0x320D, 0x06},
      {"Ctrl+Enter", "\x1b[27;5;13~", 0x1C0A, 0x04},
      {"Ctrl+Tab", "\x1b[27;5;9~", 0x9400, 0x04},
  });
}

TEST(KeyDecoder, PlainXtermAndTmux) {
  expect_one_key_each({
      {"Up", "\x1b[A", 0x4800, 0},
      {"Up, application mode", "\x1bOA", 0x4800, 0},
      {"Down", "\x1b[B", 0x5000, 0},
      {"Right", "\x1b[C", 0x4D00, 0},
      {"Left", "\x1bOD", 0x4B00, 0},
      {"PgUp", "\x1b[5~", 0x4900, 0},
      {"PgDn", "\x1b[6~", 0x5100, 0},
      {"Ctrl+PgUp", "\x1b[5;5~", 0x8400, 0x04},
      {"Ctrl+PgDn", "\x1b[6;5~", 0x7600, 0x04},
      {"Home CSI H", "\x1b[H", 0x4700, 0},
      {"Home SS3 H", "\x1bOH", 0x4700, 0},
      {"Home CSI 1~ (tmux)", "\x1b[1~", 0x4700, 0},
      {"Home CSI 7~", "\x1b[7~", 0x4700, 0},
      {"End CSI F", "\x1b[F", 0x4F00, 0},
      {"End SS3 F", "\x1bOF", 0x4F00, 0},
      {"End CSI 4~ (tmux)", "\x1b[4~", 0x4F00, 0},
      {"End CSI 8~", "\x1b[8~", 0x4F00, 0},
      {"Ctrl+Home", "\x1b[1;5H", 0x7700, 0x04},
      {"Ctrl+End", "\x1b[1;5F", 0x7500, 0x04},
      {"Ins", "\x1b[2~", 0x5200, 0},
      {"Del", "\x1b[3~", 0x5300, 0},
      {"F1 SS3", "\x1bOP", 0x3B00, 0},
      {"F2 SS3", "\x1bOQ", 0x3C00, 0},
      {"F3 SS3", "\x1bOR", 0x3D00, 0},
      {"F4 SS3", "\x1bOS", 0x3E00, 0},
      {"F1 CSI 11~", "\x1b[11~", 0x3B00, 0},
      {"F4 CSI 14~", "\x1b[14~", 0x3E00, 0},
      {"F1 Linux console", "\x1b[[A", 0x3B00, 0},
      {"F5 Linux console", "\x1b[[E", 0x3F00, 0},
      {"F5", "\x1b[15~", 0x3F00, 0},
      {"F6", "\x1b[17~", 0x4000, 0},
      {"F10", "\x1b[21~", 0x4400, 0},
      {"F12", "\x1b[24~", 0x8600, 0},
      {"Shift+F1", "\x1b[1;2P", 0x5400, 0x02},
      {"Shift+F5", "\x1b[15;2~", 0x5800, 0x02},
      {"Ctrl+F1, old xterm", "\x1bO5P", 0x5E00, 0x04},
      {"Shift+Tab", "\x1b[Z", 0x0F00, 0x02},
      {"Alt+Up", "\x1b[1;3A", 0x9800, 0x08},
      {"Alt as Esc prefix", "\x1b" "a", 0x1E00, 0x08},
      {"Alt+Shift+A", "\x1b" "A", 0x1E00, 0x0A},
      {"Ctrl+Alt+D as Esc and C0", "\x1b\x04", 0x2000, 0x0C},
      {"Alt+Enter", "\x1b\r", 0x1C00, 0x08},
      {"Alt+Up as Esc prefix", "\x1b\x1b[A", 0x9800, 0x08},
      {"Ctrl+A", "\x01", 0x1E01, 0x04},
      {"Ctrl+C", "\x03", 0x2E03, 0x04},
      {"Ctrl+S", "\x13", 0x1F13, 0x04},
      {"Ctrl+Q", "\x11", 0x1011, 0x04},
      {"Ctrl+O", "\x0f", 0x180F, 0x04},
      {"Ctrl+V", "\x16", 0x2F16, 0x04},
      {"Ctrl+Z", "\x1a", 0x2C1A, 0x04},
      {"Ctrl+E", "\x05", 0x1205, 0x04},
      {"Ctrl+J", "\n", 0x240A, 0x04},
      {"Ctrl+Space", std::string(1, '\0'), 0x3920, 0x04},
      {"Ctrl+\\", "\x1c", 0x2B1C, 0x04},
      {"Enter", "\r", 0x1C0D, 0},
      {"Backspace DEL", "\x7f", 0x0E08, 0},
      {"Backspace BS", "\x08", 0x0E08, 0},
      {"Tab", "\t", 0x0F09, 0},
      {"a", "a", 0x1E61, 0},
      {"A", "A", 0x1E41, 0x02},
      {"!", "!", 0x0221, 0x02},
      {"space", " ", 0x3920, 0},
      {"e acute as its CP437 character", "\xc3\xa9", 0x0082, 0},
      {"light shade", "\xe2\x96\x91", 0x00B0, 0},
  });
}

TEST(KeyDecoder, Rxvt) {
  // The modifier is in the last character here, not in a number: ^ is Ctrl, $ is Shift and @ is
  // both. For the arrows a small letter does it, after ESC O for Ctrl and after ESC [ for Shift.
  expect_one_key_each({
      {"Ctrl+PgUp", "\x1b[5^", 0x8400, 0x04},
      {"Ctrl+PgDn", "\x1b[6^", 0x7600, 0x04},
      {"Shift+PgUp", "\x1b[5$", 0x4900, 0x02},
      {"Ctrl+Home", "\x1b[7^", 0x7700, 0x04},
      {"Ctrl+End", "\x1b[8^", 0x7500, 0x04},
      {"Ctrl+F1", "\x1b[11^", 0x5E00, 0x04},
      {"Ctrl+Shift+F1", "\x1b[11@", 0x5E00, 0x06},
      {"Shift+F3", "\x1b[25~", 0x5600, 0x02},
      {"Ctrl+Up", "\x1bOa", 0x8D00, 0x04},
      {"Shift+Up", "\x1b[a", 0x4800, 0x02},
  });
}

// The keys a plain terminal cannot send come from others with the same code and
// shift state.
TEST(KeyDecoder, AlternativesGiveTheKeysTheyStandFor) {
  // Ctrl+M without a special protocol is the byte of Enter, so another combination has to supply
  // it. The result carries the flags of the key it stands for, not those pressed, but lock states
  // stay: 132 is 1 + 1 + 2 + 128, Shift and Alt with Num Lock, and comes out as Ctrl, Alt and Num
  // Lock, 0x2C.
  expect_one_key_each({
      {"Shift+F11 for Ctrl+M", "\x1b[23;2~", 0x320D, 0x04},
      {"Alt+Shift+M for Ctrl+M", "\x1b" "M", 0x320D, 0x04},
      {"Alt+Shift+M for Ctrl+M, kitty", "\x1b[109;4u", 0x320D, 0x04},
      {"Shift+F12 for Ctrl+Esc", "\x1b[24;2~", 0x011B, 0x04},
      {"Alt+Shift+R for Ctrl+Alt+R", "\x1b" "R", 0x1300, 0x0C},
      {"Alt+Shift+R with Num Lock, kitty", "\x1b[114;132u", 0x1300, 0x2C},
  });
  // Every alternative names real keys, and gives what its target gives.
  for (const KeyAlternative& a : key_alternatives()) {
    EXPECT_TRUE(parse_key_stroke(a.press).has_value()) << a.press;
    // A code of 0 would mean that the target is no key the BIOS knows.
    EXPECT_NE(bios_key(a.stands_for), 0) << a.stands_for;
  }
}

TEST(KeyDecoder, ReportsAndKeysWithoutCodeAreNoKeys) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Several entries look almost like keys. ESC [ 1 ; 5 P is Ctrl+F1, but the same with R is a
  // cursor report. In 1:3 the 3 marks a release, which must not repeat the key that its press
  // already gave.
  const Case cases[] = {
      {"cursor position report, not Ctrl+F3", "\x1b[1;5R"},
      {"kitty flags reply", "\x1b[?1u"},
      {"device attributes", "\x1b[?62;22c"},
      {"secondary device attributes", "\x1b[>1;2;3c"},
      {"mode report", "\x1b[?2004;1$y"},
      {"Ctrl+1 has no BIOS code", "\x1b[49;5u"},
      {"key release", "\x1b[97;1:3u"},
      {"F13", "\x1b[57376u"},
      {"unknown SS3", "\x1bO5Z"},
      {"unknown CSI number", "\x1b[99~"},
      {"bracketed paste start", "\x1b[200~"},
      {"Alt with a character no key types", "\x1b\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(decode(c.bytes).empty()) << c.what;
  }
  // The replies give no keys but are remembered in two flags. Both must be read within the same
  // next call, which goes past the first reply when it finds no key in it.
  KeyDecoder decoder;
  decoder.feed("\x1b[?1u\x1b[?62;22c");
  EXPECT_FALSE(decoder.next().has_value());
  EXPECT_TRUE(decoder.kitty_reply_seen());
  EXPECT_TRUE(decoder.device_attributes_seen());
}

// A character beyond ASCII comes as its PC character, or ■, and as itself; C1
// control characters and a character with Ctrl or Alt are no keys.
TEST(KeyDecoder, CharactersBeyondAsciiComeAsThemselves) {
  struct Case {
    const char* what;
    std::string bytes;
    std::uint16_t code;
    char32_t text;
  };
  // The face U+263A is code 1 in the code page, yet it comes as 0xFE, since a low code would look
  // like a control key. The text field still holds the character itself.
  const Case cases[] = {
      {"a letter the PC has", "\xc3\xa9", 0x0082, U'\u00e9'},
      {"a line-drawing character", "\xe2\x94\x82", 0x00B3, U'\u2502'},
      {"a glyph of a control code", "\xe2\x98\xba", 0x00FE, U'\u263a'},
      {"a character the PC has not", "\xe6\x97\xa5", 0x00FE, U'\u65e5'},
      {"four bytes", "\xf0\x9f\x98\x80", 0x00FE, U'\U0001F600'},
      {"kitty protocol", "\x1b[233u", 0x0082, U'\u00e9'},
      {"kitty protocol with Shift", "\x1b[26085;2u", 0x00FE, U'\u65e5'},
  };
  for (const Case& c : cases) {
    const std::vector<Key> keys = decode(c.bytes);
    ASSERT_EQ(keys.size(), 1u) << c.what;
    EXPECT_EQ(keys[0].code, c.code) << c.what;
    EXPECT_EQ(keys[0].text, c.text) << c.what;
  }
  // These are U+0085, a C1 control character, then e acute with Ctrl and a character beyond the
  // code page with Alt.
  for (const std::string bytes : {"\xc2\x85", "\x1b[233;5u", "\x1b[26085;3u"}) EXPECT_TRUE(decode(bytes).empty()) << bytes;
  EXPECT_EQ(decode("a")[0].text, 0u) << "ASCII comes as its BIOS code alone";
}

// An unknown sequence is read to its final byte: none of its bytes become keys, and
// the key after it is read as it is.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // 203 bytes in all, to show that the length of a sequence does not let its tail escape as typed
  // digits.
  const std::string longest = "\x1b[" + std::string(200, '1') + "~";
  const std::string cases[] = {
      "\x1b[99;99;99X",  "\x1b[?1049h", "\x1b[>4;2m", "\x1b[201~", "\x1b[1;2;3;4;5;6;7;8q",
      "\x1b[12 q",       "\x1bO9z",     longest,
  };
  for (const std::string& seq : cases) {
    // The x behind each sequence must be the one key that comes out. Too few keys means the
    // decoder swallowed too much; too many means it stopped early.
    const std::vector<Key> keys = decode(seq + "x");
    ASSERT_EQ(keys.size(), 1u) << seq.substr(1);
    EXPECT_EQ(keys[0].code, 0x2D78) << seq.substr(1);
  }
}

TEST(KeyDecoder, ASequenceSplitAcrossReadsWaitsForItsEnd) {
  KeyDecoder decoder;
  // The parts join to ESC [ 99;34;5 ~, which is complete but unknown, so even the part with the
  // final byte gives no key. The q then proves that the decoder is back at its start.
  for (std::string_view part : {"\x1b", "[", "99;", "34", ";5", "~", "q"}) {
    decoder.feed(part);
    if (part != "q") {
      EXPECT_FALSE(decoder.next().has_value()) << part;
    }
  }
  const auto q = decoder.next();
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->code, 0x1071);

  decoder.feed("\x1b[6;");
  EXPECT_FALSE(decoder.next().has_value());
  // No key yet, but bytes are held: this is how a caller learns that a timeout is worth waiting
  // for.
  EXPECT_TRUE(decoder.pending());
  decoder.feed("5~");
  const auto pgdn = decoder.next();
  ASSERT_TRUE(pgdn.has_value());
  EXPECT_EQ(pgdn->code, 0x7600);

  // A very long sequence is dropped to its final byte even when it comes in pieces.
  decoder.feed("\x1b[" + std::string(100, '1'));
  EXPECT_FALSE(decoder.next().has_value());
  decoder.feed(std::string(100, ';'));
  EXPECT_FALSE(decoder.next().has_value());
  // The tilde ends the sequence begun two reads earlier, and the a behind it is a new key.
  decoder.feed("~a");
  const auto a = decoder.next();
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->code, 0x1E61);
  EXPECT_FALSE(decoder.next().has_value());
}

TEST(KeyDecoder, TheEscapeTimeoutSettlesWhatIsLeft) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::uint16_t> codes;
  };
  // After the timeout a prefix that is a key by itself becomes that key: ESC alone is Esc, ESC [
  // is Alt+[ and ESC O is Alt+Shift+O. A prefix with more behind it, or half a character, is
  // dropped without a key.
  const Case cases[] = {
      {"a lone Esc", "\x1b", {0x011B}},
      {"two Esc keys", "\x1b\x1b", {0x011B, 0x011B}},
      {"Alt+[", "\x1b[", {0x1A00}},
      {"Alt+Shift+O", "\x1bO", {0x1800}},
      {"a broken-off sequence", "\x1b[1;", {}},
      {"half a UTF-8 character", "\xe2\x96", {}},
      {"keys, then Esc", "q\x1b", {0x1071, 0x011B}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder;
    decoder.feed(c.bytes);
    // Keys that are complete without the timeout come first, such as the q before an Esc; then
    // something must still be pending in every case.
    std::vector<std::uint16_t> before;
    while (auto k = decoder.next()) before.push_back(k->code);
    EXPECT_TRUE(decoder.pending()) << c.what;
    std::vector<std::uint16_t> codes = before;
    while (auto k = decoder.next(true)) codes.push_back(k->code);
    EXPECT_EQ(codes, c.codes) << c.what;
    // The timeout must leave nothing behind, or the next key would be joined to old bytes.
    EXPECT_FALSE(decoder.pending()) << c.what;
  }
  // Before the timeout, Esc and a letter are Alt with that letter.
  KeyDecoder decoder;
  // The same Esc byte as in the first case, but a letter arrives before any next(true), so the two
  // make a single key.
  decoder.feed("\x1b");
  EXPECT_FALSE(decoder.next().has_value());
  decoder.feed("u");
  const auto alt_u = decoder.next();
  ASSERT_TRUE(alt_u.has_value());
  EXPECT_EQ(alt_u->code, 0x1600);
  EXPECT_EQ(alt_u->shift, shift_alt);
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
  // In order: Up, Ctrl+PgDn, q, a broken ESC [ 1, Down, Enter and Ctrl+C. All of them arrive in a
  // single feed, so next must keep its place between calls.
  const std::vector<Key> keys = decode("\x1b[A\x1b[6;5~q\x1b[1\x1b[B\r\x03");
  std::vector<std::uint16_t> codes;
  for (const Key& k : keys) codes.push_back(k.code);
  // The CSI broken off by the next Esc is dropped; the Down after it is read.
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x4800, 0x7600, 0x1071, 0x5000, 0x1C0D, 0x2E03}));
}

// A number larger than any key's makes the sequence unknown, never another key.
TEST(KeyDecoder, AnOverflowingNumberMakesTheSequenceUnknown) {
  // Each number ends in the digits of a real key or modifier. A decoder that kept just the last
  // digits would read 100000005 as 5 and report Ctrl, or read 99999999997 as 97 and report Ctrl+A.
  const std::string cases[] = {
      "\x1b[1;" + std::string(70, '5') + "H",  // 76 bytes: would be Home with Ctrl
      "\x1b[1;99999999999H",
      "\x1b[99999999997;5u",
      "\x1b[5;100000005~",
      "\x1bO100000005P",
  };
  for (const std::string& seq : cases) {
    const std::vector<Key> keys = decode(seq + "x");
    ASSERT_EQ(keys.size(), 1u) << seq.substr(1);
    EXPECT_EQ(keys[0].code, 0x2D78) << seq.substr(1);
  }
}

// Feeds the bytes cut at the given offsets and takes the keys after each piece, as a program
// reading a terminal would. The cuts must rise and stay within the bytes, because each piece runs
// from the last cut up to the next. The timeout passes once, after the final piece, to match what
// decode does.
std::vector<Key> decode_in_pieces(std::string_view bytes, const std::vector<std::size_t>& cuts) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    decoder.feed(bytes.substr(from, cut - from));
    while (auto k = decoder.next()) keys.push_back(*k);
    from = cut;
  }
  decoder.feed(bytes.substr(from));
  while (auto k = decoder.next()) keys.push_back(*k);
  while (auto k = decoder.next(true)) keys.push_back(*k);
  return keys;
}

// Turns keys into text that can be compared and printed, for example "1E61/00 " for a typed a and
// "1E61/00p " for a pasted one. The text field is left out, so two keys that differ in it alone
// look equal.
std::string describe(const std::vector<Key>& keys) {
  std::string out;
  char one[24];
  for (const Key& k : keys) {
    std::snprintf(one, sizeof one, "%04X/%02X%s ", k.code, k.shift, k.pasted ? "p" : "");
    out += one;
  }
  return out;
}

// The same bytes give the same keys, read in one piece, in two pieces cut anywhere,
// or one byte at a time.
TEST(KeyDecoder, HowReadsSplitTheBytesMakesNoDifference) {
  // Runs of 62, 63 and 64 digits make sequences of neighbouring lengths, where a limit on stored
  // bytes would show, and the letters between them tell which sequence went wrong. Other inputs
  // break a long sequence with Ctrl+C, put an extra Esc in front, or hold a paste with a false
  // start of its end marker.
  const std::string inputs[] = {
      "\x1b[1;" + std::string(70, '5') + "Hq",
      "\x1b[" + std::string(62, '1') + "~a\x1b[" + std::string(63, '1') + "~b\x1b[" + std::string(64, '2') + "~c",
      "\x1b[" + std::string(70, '1') + "$d\x1b[?" + std::string(70, '1') + "$ye\x1b[" + std::string(70, '1') + " q",
      "\x1b[" + std::string(80, '1') + "\x03f\x1bO" + std::string(70, '1') + "Pg",
      "\x1b\x1b[" + std::string(70, '3') + "~h\x1b\x1b[A",
      "\x1b[A\x1b[6;5~q\x1b[1\x1b[B\r\x03\xe2\x96\x91\x1b[99;133u",
      "a\x1b[200~past\xc3\xa9 \x1b[31m\ttext\nrm -rf *\r\x1b[201~b\x1b[200~\x1b[20\x1b[201~c",
      "\x1b[200~" + std::string(100, 'x') + "\xe2\x96\x1b[201~\x1b[B",
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    // The result of one single read is the measure for all the splits below.
    const std::string whole = describe(decode(input));
    // Cuts from 1 to size - 1 give every split into two pieces that are both non-empty, including
    // those inside a marker or a UTF-8 character.
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
      EXPECT_EQ(describe(decode_in_pieces(input, {cut})), whole) << "cut at " << cut;
    }
    std::vector<std::size_t> every;
    for (std::size_t i = 1; i < input.size(); ++i) every.push_back(i);
    EXPECT_EQ(describe(decode_in_pieces(input, every)), whole) << "one byte at a time";
  }
}

// A paste is text, not keys: its characters come marked as pasted, control
// characters dropped, nothing after its first line end; keys before and after it
// are keys as ever.
TEST(KeyDecoder, PastedTextComesAsMarkedCharactersUpToItsFirstLineEnd) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;  // the pasted characters, as code page 437
  };
  // Dropping a control character does not drop what follows it: ESC [31m inside a paste loses its
  // ESC and leaves [31m as text, and an inner start marker leaves [200~. After the first line end
  // the remaining text is discarded up to the end marker, so "rm -rf x" never arrives. A character
  // the code page lacks becomes 0xFE.
  const Case cases[] = {
      {"a command", "\x1b[200~touch pasted.txt\x1b[201~", "touch pasted.txt"},
      {"control characters", "\x1b[200~a\tb\x01" "c\x1b[31md\x7f\x1b[201~", "abc[31md"},
      {"a line end", "\x1b[200~echo a\nrm -rf x\x1b[201~", "echo a"},
      {"a carriage return", "\x1b[200~ls\rreboot\r\x1b[201~", "ls"},
      {"a leading line end", "\x1b[200~\necho a\x1b[201~", ""},
      {"letters, and one the PC has not", "\x1b[200~caf\xc3\xa9 \xe2\x94\x82\xf0\x9f\x98\x80\x1b[201~",
       "caf\x82 \xb3\xfe"},
      {"the start marker inside", "\x1b[200~a\x1b[200~b\x1b[201~", "a[200~b"},
  };
  for (const Case& c : cases) {
    std::string text;
    // A typed q on each side shows that the pasted mark begins and ends with the markers.
    for (const Key& k : decode("q" + c.bytes + "q")) {
      // The low byte of the code is the character in code page 437.
      if (k.pasted) text += static_cast<char>(k.code & 0xFF);
    }
    EXPECT_EQ(text, c.text) << c.what;
    const std::vector<Key> keys = decode("q" + c.bytes + "q");
    // At least the two typed q keys must be there before front and back are read.
    ASSERT_GE(keys.size(), 2u) << c.what;
    EXPECT_FALSE(keys.front().pasted);
    EXPECT_EQ(keys.back().code, 0x1071) << c.what;
    EXPECT_FALSE(keys.back().pasted) << c.what;
  }
  // Printable characters keep their BIOS codes, as typed.
  const std::vector<Key> keys = decode("\x1b[200~aA\x1b[201~");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].code, 0x1E61);
  EXPECT_EQ(keys[1].code, 0x1E41);
  // A pasted capital carries the left Shift flag, just as a typed one does.
  EXPECT_EQ(keys[1].shift, shift_left);
  // Nothing inside a paste waits for the escape timeout; the paste waits for its end.
  KeyDecoder decoder;
  // The piece ends inside what may be the end marker, ESC [ 2.
  decoder.feed("\x1b[200~ab\x1b[2");
  EXPECT_TRUE(decoder.next(true).has_value());
  EXPECT_TRUE(decoder.next(true).has_value());
  // After a and b the started marker is held back: even the timeout must not turn it into Esc or
  // text.
  EXPECT_FALSE(decoder.next(true).has_value());
  // Nothing counts as pending here, although the paste is still open, so a caller has no reason to
  // run a timeout.
  EXPECT_FALSE(decoder.pending());
  // 01~ completes the marker from the previous read and closes the paste, so the Esc behind it is
  // a typed key again and waits for its timeout.
  decoder.feed("01~\x1b");
  EXPECT_FALSE(decoder.next().has_value());
  EXPECT_TRUE(decoder.pending());  // a lone Esc after the paste, as ever
}

}  // namespace
}  // namespace corvina::platform
