// Text-mode reading over a DOS handle: buffered, a carriage return before a line
// feed dropped, Ctrl+Z taken as the end of the file.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/runtime/runtime.h"

namespace corvina::platform {

namespace {
constexpr char ctrl_z = 0x1A;
}

struct TextFile::State {
  std::array<char, 4096> buffer{};
  std::size_t pos = 0;      // next byte to hand out
  std::size_t length = 0;   // bytes held
  long long start = 0;      // file position of buffer[0]
  bool at_end = false;      // Ctrl+Z met, or the handle gave no more

  // Reads more behind what is held; false when the handle gives nothing more.
  bool fill(Dos& dos, int handle) {
    if (pos > 0) {
      std::memmove(buffer.data(), buffer.data() + pos, length - pos);
      start += static_cast<long long>(pos);
      length -= pos;
      pos = 0;
    }
    if (length == buffer.size()) return true;
    const long long got = dos.read(handle, buffer.data() + length, buffer.size() - length);
    if (got <= 0) return false;
    length += static_cast<std::size_t>(got);
    return true;
  }

  // True when at least `count` bytes from pos are held.
  bool hold(Dos& dos, int handle, std::size_t count) {
    while (length - pos < count) {
      if (!fill(dos, handle)) return false;
    }
    return true;
  }

  // The next character of the text, or -1 at its end; taken only with `take`.
  int next(Dos& dos, int handle, bool take = true) {
    if (at_end || !hold(dos, handle, 1)) {
      at_end = true;
      return -1;
    }
    const char c = buffer[pos];
    if (c == ctrl_z) {
      at_end = true;  // not taken, so the position stays on it
      return -1;
    }
    if (c == '\r' && hold(dos, handle, 2) && buffer[pos + 1] == '\n') {
      if (take) pos += 2;
      return '\n';
    }
    if (take) ++pos;
    return static_cast<unsigned char>(c);
  }
};

TextFile::TextFile(Dos& dos, int handle)
    : dos_(dos), handle_(handle), state_(std::make_unique<State>()) {
  const long long here = dos_.seek(handle_, 0, seek_cur);
  state_->start = here > 0 ? here : 0;
}

TextFile::~TextFile() { dos_.close(handle_); }

bool TextFile::read_piece(char* buffer, int size) {
  if (size <= 0) return false;
  int count = 0;
  while (count < size - 1) {
    const int c = state_->next(dos_, handle_);
    if (c < 0) break;
    buffer[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[count] = '\0';
  return count > 0;
}

int TextFile::get() { return state_->next(dos_, handle_); }

int TextFile::peek() { return state_->next(dos_, handle_, false); }

std::size_t TextFile::look_ahead(char* out, std::size_t count) {
  State& s = *state_;
  if (s.at_end) return 0;
  count = std::min(count, s.buffer.size());
  s.hold(dos_, handle_, count);  // as much as the file has, when it has less
  const std::size_t held = std::min(count, s.length - s.pos);
  const char* from = s.buffer.data() + s.pos;
  const char* end = std::find(from, from + held, ctrl_z);
  std::copy(from, end, out);
  return static_cast<std::size_t>(end - from);
}

long long TextFile::tell() const { return state_->start + static_cast<long long>(state_->pos); }

bool TextFile::seek(long long position) {
  State& s = *state_;
  if (position < 0) return false;
  // A position inside what is held needs no read.
  if (position >= s.start && position <= s.start + static_cast<long long>(s.length)) {
    s.pos = static_cast<std::size_t>(position - s.start);
    s.at_end = false;
    return true;
  }
  const long long reached = dos_.seek(handle_, position, seek_set);
  if (reached < 0) return false;
  s.start = reached;
  s.pos = 0;
  s.length = 0;
  s.at_end = false;
  return true;
}

std::unique_ptr<TextFile> Runtime::open_text(std::string_view path) {
  const int handle = dos_.open(path, open_read);
  if (handle < 0) {
    last_error_ = dos_.extended_error().code;
    return nullptr;
  }
  return std::make_unique<TextFile>(dos_, handle);
}

std::unique_ptr<TextFile> Runtime::open_program_text(const std::string& host_path) {
  const int handle = dos_.open_program_file(host_path);
  if (handle < 0) {
    last_error_ = dos_.extended_error().code;
    return nullptr;
  }
  return std::make_unique<TextFile>(dos_, handle);
}

}  // namespace corvina::platform
