// Text-mode reading: line ends, Ctrl+Z, pieces of a bounded size, and positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace corvina::platform {
namespace {

// Every piece read with a buffer of `size` bytes, until the end.
std::vector<std::string> pieces(TextFile& file, int size) {
  std::vector<std::string> out;
  // The filler makes the check after the loop meaningful: for an empty file no read succeeds, so
  // only the failed read can have put the NUL there.
  std::vector<char> buffer(static_cast<std::size_t>(size), '#');
  while (file.read_piece(buffer.data(), size)) {
    // What the caller sees is NUL-terminated; a NUL inside is the file's own.
    out.emplace_back(buffer.data());
    // A reader that never reports the end would otherwise fill memory; stopping here turns that
    // into a failed comparison.
    if (out.size() > 100000) break;
  }
  EXPECT_EQ(buffer[0], '\0');  // the failed read leaves an empty string
  return out;
}

std::vector<std::string> read_all(sim::SimMachine& sim, const std::string& content, int size) {
  sim.write_file("text.txt", content);
  const auto file = sim.machine.runtime.open_text("TEXT.TXT");
  if (file == nullptr) {
    // FAIL cannot be used in a function that returns a value, so the failure is recorded and an
    // empty list returned.
    ADD_FAILURE() << "TEXT.TXT did not open";
    return {};
  }
  return pieces(*file, size);
}

using Pieces = std::vector<std::string>;

TEST(TextFile, ReadsLinesInTextMode) {
  struct Case {
    const char* name;
    std::string content;
    int size;
    Pieces expected;
  };
  const std::string long_line(300, 'x');
  // The CR is byte 4096, the last of the first read, and its LF comes with the next one. The
  // reader cannot decide whether to drop the CR until it has seen that byte.
  const std::string before_boundary(4095, 'b');  // CR LF across the end of a 4096-byte read
  // The size includes the terminating NUL, so a piece holds at most size - 1 characters. With size
  // 50, 100 h and a line feed give 49, 49 and then two h with the line feed. With size 4, abc
  // fills the piece, and the CR LF that follows becomes a piece of its own holding just the line
  // feed.
  const Case cases[] = {
      {"CR LF becomes LF", "one\r\ntwo\r\n", 256, {"one\n", "two\n"}},
      {"LF alone", "one\ntwo\n", 256, {"one\n", "two\n"}},
      {"a lone CR is kept", "a\rb\r\r\nc\r", 256, {"a\rb\r\n", "c\r"}},
      {"last line without line end", "one\ntwo", 256, {"one\n", "two"}},
      {"empty lines", "\r\n\n\r\n", 256, {"\n", "\n", "\n"}},
      {"Ctrl+Z ends the file", std::string("one\ntw") + '\x1a' + "o\nthree\n", 256, {"one\n", "tw"}},
      {"Ctrl+Z first", std::string("\x1a") + "hidden\n", 256, {}},
      {"empty file", "", 256, {}},
      {"a long line in pieces of size - 1", long_line + "\r\nnext\n", 256,
       {std::string(255, 'x'), std::string(45, 'x') + "\n", "next\n"}},
      {"pieces of 49", std::string(100, 'h') + "\n", 50,
       {std::string(49, 'h'), std::string(49, 'h'), "hh\n"}},
      {"CR LF split by the piece size", "abc\r\nd\n", 4, {"abc", "\n", "d\n"}},
      {"CR LF across a buffer refill", before_boundary + "\r\nz\n", 8192, {before_boundary + "\n", "z\n"}},
      {"lone CR at a buffer refill", before_boundary + "\rz\n", 8192, {before_boundary + "\rz\n"}},
      {"size 2 gives one character at a time", "ab\r\n", 2, {"a", "b", "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row writes the same text.txt, so each gets a machine of its own.
    sim::SimMachine sim;
    EXPECT_EQ(read_all(sim, c.content, c.size), c.expected);
  }
}

TEST(TextFile, ANulByteIsPassedOnAsIt) {
  sim::SimMachine sim;
  sim.write_file("text.txt", std::string("a\0b\n", 4));
  const auto file = sim.machine.runtime.open_text("TEXT.TXT");
  ASSERT_NE(file, nullptr);
  char buffer[16];
  ASSERT_TRUE(file->read_piece(buffer, sizeof buffer));
  // Compared by length, because read_piece reports no count and the buffer read as a C string
  // would end after the a.
  EXPECT_EQ(std::string(buffer, 4), std::string("a\0b\n", 4));
}

TEST(TextFile, TellGivesPositionsThatSeekComesBackTo) {
  sim::SimMachine sim;
  // Far more than one buffer, so that some positions lie outside what is held.
  std::string content;
  // The lines come to 31890 bytes, nearly eight reads of 4096.
  for (int i = 0; i < 3000; ++i) content += "line " + std::to_string(i) + "\r\n";
  sim.write_file("long.txt", content);
  const auto file = sim.machine.runtime.open_text("LONG.TXT");
  ASSERT_NE(file, nullptr);

  std::vector<long long> starts;
  std::vector<std::string> lines;
  char buffer[256];
  EXPECT_EQ(file->tell(), 0);
  for (;;) {
    // Taken before the read, which moves the position, and stored only if the read succeeds, so
    // starts and lines keep the same indexes.
    const long long here = file->tell();
    if (!file->read_piece(buffer, sizeof buffer)) break;
    starts.push_back(here);
    lines.emplace_back(buffer);
  }
  ASSERT_EQ(lines.size(), 3000u);
  EXPECT_EQ(starts[1], 8);  // "line 0\r\n": the position counts the dropped CR
  EXPECT_EQ(file->tell(), static_cast<long long>(content.size()));

  for (const int i : {2999, 0, 1500, 1501, 7, 2998, 3}) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(file->seek(starts[static_cast<std::size_t>(i)]));
    EXPECT_EQ(file->tell(), starts[static_cast<std::size_t>(i)]);
    ASSERT_TRUE(file->read_piece(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), lines[static_cast<std::size_t>(i)]);
  }
  EXPECT_FALSE(file->seek(-1));
}

TEST(TextFile, SeekingBackBeforeACtrlZReadsOnAndTheEndStaysAtIt) {
  sim::SimMachine sim;
  // The t of tail is no hex digit, so the escape ends after 1a and the text behind the Ctrl+Z
  // starts with that t.
  sim.write_file("z.txt", std::string("ab\ncd\n\x1atail\n"));
  const auto file = sim.machine.runtime.open_text("Z.TXT");
  ASSERT_NE(file, nullptr);
  char buffer[64];
  ASSERT_TRUE(file->read_piece(buffer, sizeof buffer));
  // The position is 3, just after the first line and its line feed.
  const long long second = file->tell();
  ASSERT_TRUE(file->read_piece(buffer, sizeof buffer));
  EXPECT_FALSE(file->read_piece(buffer, sizeof buffer));
  EXPECT_FALSE(file->read_piece(buffer, sizeof buffer));  // the end is lasting
  // Two lines of three bytes each lie before it. Failed reads do not step over the Ctrl+Z, however
  // often they are repeated.
  EXPECT_EQ(file->tell(), 6);                             // on the Ctrl+Z
  // A successful seek also lifts the end state, or the next read would fail like the two before
  // it.
  ASSERT_TRUE(file->seek(second));
  ASSERT_TRUE(file->read_piece(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "cd\n");
  ASSERT_TRUE(file->seek(0));
  ASSERT_TRUE(file->read_piece(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "ab\n");
}

TEST(TextFile, CharactersOneAtATimeAndBytesAheadLeaveThePositionAsItWas) {
  sim::SimMachine sim;
  const std::string before_boundary(4094, 'b');  // the look ahead reaches past what is held
  sim.write_file("c.txt", "a\r\n\rb" + before_boundary + "\r\nxyz\x1arest");
  const auto file = sim.machine.runtime.open_text("C.TXT");
  ASSERT_NE(file, nullptr);
  char ahead[16] = {};
  // Looking ahead does not translate line ends and consumes nothing: the next peek and get still
  // give the a.
  ASSERT_EQ(file->look_ahead(ahead, 4), 4u);
  EXPECT_EQ(std::string(ahead, 4), "a\r\n\r") << "the bytes as they are";
  EXPECT_EQ(file->peek(), 'a');
  EXPECT_EQ(file->get(), 'a');
  EXPECT_EQ(file->peek(), '\n') << "CR LF is one line feed";
  EXPECT_EQ(file->get(), '\n');
  // Two characters were handed out but three bytes used, as the position counts the CR that was
  // dropped.
  EXPECT_EQ(file->tell(), 3);
  EXPECT_EQ(file->get(), '\r') << "a lone CR is kept";
  EXPECT_EQ(file->get(), 'b');
  // The b before the loop was the one in the opening text; these 4094 follow it and bring the
  // position to 4099, past the first 4096 bytes.
  for (std::size_t i = 0; i < before_boundary.size(); ++i) ASSERT_EQ(file->get(), 'b');
  // Sixteen bytes are asked for and five given: CR, LF, x, y and z. The CR counts here, while the
  // get below turns CR LF into a single line feed.
  ASSERT_EQ(file->look_ahead(ahead, sizeof ahead), 5u) << "the look ahead stops at Ctrl+Z";
  EXPECT_EQ(std::string(ahead, 5), "\r\nxyz");
  EXPECT_EQ(file->get(), '\n');
  EXPECT_EQ(file->get(), 'x');
  EXPECT_EQ(file->get(), 'y');
  EXPECT_EQ(file->get(), 'z');
  // Both peek and get give -1 at the Ctrl+Z, and the look ahead gives 0 bytes.
  EXPECT_EQ(file->peek(), -1);
  EXPECT_EQ(file->get(), -1);
  EXPECT_EQ(file->look_ahead(ahead, sizeof ahead), 0u);
  // Byte 3 is the lone CR after the first line end; reading goes on from there although the end
  // had been reached.
  ASSERT_TRUE(file->seek(3));
  EXPECT_EQ(file->get(), '\r');
}

TEST(TextFile, OpeningAMissingFileSetsTheLastError) {
  sim::SimMachine sim;
  struct Case {
    const char* path;
    int error;
  };
  // In the first row only the file is missing, in the second its directory too, and DOS has a
  // separate number for each.
  for (const Case c : {Case{"NONE.TXT", dos_file_not_found}, Case{"NODIR\\NONE.TXT", dos_path_not_found}}) {
    SCOPED_TRACE(c.path);
    sim.machine.runtime.set_last_error(0);
    EXPECT_EQ(sim.machine.runtime.open_text(c.path), nullptr);
    EXPECT_EQ(sim.machine.runtime.last_error(), c.error);
  }
}

TEST(TextFile, ClosesItsHandle) {
  sim::SimMachine sim;
  sim.write_file("a.txt", "x\n");
  // Far more opens than DOS has handles: each file gives its handle back.
  for (int i = 0; i < 300; ++i) {
    const auto file = sim.machine.runtime.open_text("A.TXT");
    // Stops at the first open that fails, so the number shown tells how many opens it took to run
    // out of handles.
    ASSERT_NE(file, nullptr) << "open " << i;
  }
}

}  // namespace
}  // namespace corvina::platform
