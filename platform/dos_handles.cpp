// Handles: open, create, read, write, seek, close, and the date and time of an
// open file.
#include <fcntl.h>

#include <cctype>

#include "platform/dos.h"
#include "platform/dos_attributes.h"
#include "platform/dos_state.h"

namespace corvina::platform {

namespace {

constexpr int open_flags = O_NONBLOCK | O_NOCTTY;  // never wait for a FIFO or a device
constexpr std::uint8_t creatable_bits = attr_read_only | attr_hidden | attr_system | attr_archive;

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// True when a new host entry called `host` would show as exactly `name`.
bool shows_as(std::string_view host, const FcbName& name) {
  if (host.empty() || host == "." || host == ".." || host.find('/') != std::string_view::npos) return false;
  FcbName shown;
  if (!short_form(host, shown)) shown = alias_form(host, 1);
  return shown == name;
}

}  // namespace

HandleState* Dos::State::handle(int number) {
  if (number < first_handle || number >= first_handle + handle_slots) return nullptr;
  HandleState& h = handles[static_cast<std::size_t>(number - first_handle)];
  return h.fd >= 0 ? &h : nullptr;
}

int Dos::State::new_handle() {
  for (int i = 0; i < handle_slots; ++i) {
    if (handles[static_cast<std::size_t>(i)].fd < 0) return first_handle + i;
  }
  return -1;
}

std::string Dos::State::source_host_name(std::string_view source) {
  if (source.empty()) return {};
  Located loc;
  if (locate(source, loc, {false, true}) != 0 || loc.root) return {};
  return loc.host_name;
}

std::string Dos::State::created_name(const FcbName& name, std::string_view source_host) const {
  // Only called when no entry of the directory shows as `name`; then neither name
  // below can disturb the name of another entry.
  if (shows_as(source_host, name)) return std::string(source_host);
  if (!source_host.empty()) {
    const std::size_t dot = source_host.rfind('.');
    std::string candidate(source_host.substr(0, dot == 0 ? std::string_view::npos : dot));
    const std::string text = dos_text(name);
    const std::size_t new_dot = text.find('.');
    if (new_dot != std::string::npos) candidate += lower(text.substr(new_dot));
    if (shows_as(candidate, name)) return candidate;
  }
  return lower(dos_text(name));
}

int Dos::open(std::string_view path, int mode) {
  State& s = *state_;
  const int access_mode = mode & 0x07;  // sharing and inheritance bits do not apply here
  if (access_mode > open_read_write) return s.refuse(dos_invalid_access);
  const bool writing = access_mode != open_read;
  Located loc;
  if (int error = s.locate_entry(path, loc, {writing, false}, dos_file_not_found, true)) return s.refuse(error);
  // Only regular files open: a directory, FIFO, socket, device or dangling link is
  // refused before anything could block on it.
  if (loc.root || loc.stat_result != 0 || !S_ISREG(loc.st.st_mode)) return s.refuse(dos_access_denied);
  if (writing && is_read_only(loc.st.st_mode)) return s.refuse(dos_access_denied);
  const int number = s.new_handle();
  if (number < 0) return s.refuse(dos_too_many_open);

  const int flags = (access_mode == open_read ? O_RDONLY : access_mode == open_write ? O_WRONLY : O_RDWR);
  int critical = 0;
  const long long fd = s.attempt(loc.drive, {writing, false}, critical,
                                 [&] { return s.fs.open(loc.path(), flags | open_flags); });
  if (fd < 0) return s.refuse(State::failure(fd, critical, true));
  struct stat st;
  if (s.fs.fstat(static_cast<int>(fd), st) != 0 || !S_ISREG(st.st_mode)) {
    s.fs.close(static_cast<int>(fd));
    return s.refuse(dos_access_denied);
  }
  HandleState& h = s.handles[static_cast<std::size_t>(number - first_handle)];
  h = HandleState{};
  h.fd = static_cast<int>(fd);
  h.drive = loc.drive;
  h.readable = access_mode != open_write;
  h.writable = writing;
  h.identity_ok = s.same_as_listed(loc);
  return number;
}

int Dos::create(std::string_view path, std::uint8_t attrs, std::string_view source) {
  State& s = *state_;
  if ((attrs & ~creatable_bits) != 0) return s.refuse(dos_access_denied);
  Located loc;
  if (int error = s.locate_entry(path, loc, for_change, dos_path_not_found, false)) return s.refuse(error);
  if (loc.root || is_device_name(loc.name)) return s.refuse(dos_access_denied);
  if (!s.inside_drive(loc.drive, loc.dir)) return s.refuse(dos_path_not_found);
  const int number = s.new_handle();
  if (number < 0) return s.refuse(dos_too_many_open);

  int critical = 0;
  long long fd = -1;
  constexpr std::uint8_t hidden_system = attr_hidden | attr_system;
  // A file created over an old one takes the new attributes, not the old H and S.
  std::uint8_t had = 0;
  if (loc.exists()) {
    // Over an existing file: truncated in place, so its host name stays.
    if (loc.stat_result != 0 || !S_ISREG(loc.st.st_mode) || is_read_only(loc.st.st_mode)) {
      return s.refuse(dos_access_denied);
    }
    had = s.attributes_of(loc) & hidden_system;
    // A link may lead anywhere; what it truncates must be the drive's.
    if (!s.inside_drive(loc.drive, loc.path())) return s.refuse(dos_access_denied);
    if (!s.same_as_listed(loc)) return s.refuse(dos_file_not_found);
    fd = s.attempt(loc.drive, for_change, critical,
                   [&] { return s.fs.open(loc.path(), O_RDWR | open_flags); });
    if (fd < 0) return s.refuse(State::failure(fd, critical, true));
    // Truncated only once the descriptor is known to reach the file checked above:
    // the name may have been given to another file in the meantime.
    struct stat opened;
    const int fd_number = static_cast<int>(fd);
    if (s.fs.fstat(fd_number, opened) != 0 || opened.st_dev != loc.st.st_dev || opened.st_ino != loc.st.st_ino) {
      s.fs.close(fd_number);
      return s.refuse(dos_file_not_found);
    }
    const long long cut =
        s.attempt(loc.drive, for_change, critical, [&] { return s.fs.ftruncate(fd_number, 0); });
    if (cut < 0) {
      s.fs.close(fd_number);
      return s.refuse(State::failure(cut, critical, true));
    }
  } else {
    const std::string host = s.created_name(loc.name, s.source_host_name(source));
    const std::string target = loc.dir == "/" ? "/" + host : loc.dir + "/" + host;
    fd = s.attempt(loc.drive, for_change, critical,
                   [&] { return s.fs.open(target, O_RDWR | O_CREAT | O_EXCL | open_flags, 0666); });
  }
  if (fd < 0) return s.refuse(State::failure(fd, critical, true));
  struct stat st;
  if (s.fs.fstat(static_cast<int>(fd), st) != 0 || !S_ISREG(st.st_mode)) {
    s.fs.close(static_cast<int>(fd));
    return s.refuse(dos_access_denied);
  }
  s.forget(loc.dir, loc.name);
  if ((attrs & hidden_system) != had) {
    // Best effort, as on a file system without extended attributes.
    s.fs.fsetxattr(static_cast<int>(fd), dos_attrib_xattr, format_dos_attrib(attrs | attr_archive));
  }
  if ((attrs & attr_read_only) != 0) {
    // The new handle still writes: the permission counts at open only.
    s.fs.fchmod(static_cast<int>(fd), mode_with_read_only(st.st_mode & 07777, true));
  }
  HandleState& h = s.handles[static_cast<std::size_t>(number - first_handle)];
  h = HandleState{};
  h.fd = static_cast<int>(fd);
  h.drive = loc.drive;
  h.readable = true;
  h.writable = true;
  h.written = true;
  return number;
}

long long Dos::read(int handle, void* buffer, std::size_t count) {
  State& s = *state_;
  HandleState* h = s.handle(handle);
  if (h == nullptr) return s.refuse(dos_invalid_handle);
  if (!h->readable) return s.refuse(dos_access_denied);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    int critical = 0;
    const long long n =
        s.attempt(h->drive, {false, false}, critical, [&] { return s.fs.read(h->fd, bytes + done, count - done); });
    if (n < 0) return s.refuse(State::failure(n, critical, true));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

long long Dos::write(int handle, const void* buffer, std::size_t count) {
  State& s = *state_;
  HandleState* h = s.handle(handle);
  if (h == nullptr) return s.refuse(dos_invalid_handle);
  if (!h->writable) return s.refuse(dos_access_denied);
  h->written = true;
  int critical = 0;
  if (count == 0) {
    // DOS 40h with nothing to write sets the file's length to the position.
    const long long position = s.fs.seek(h->fd, 0, SEEK_CUR);
    const long long result = position < 0 ? position
                                          : s.attempt(h->drive, for_change, critical,
                                                      [&] { return s.fs.ftruncate(h->fd, position); });
    if (result < 0) return s.refuse(State::failure(result, critical, true));
    return 0;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  // A short write(2) is not the end: go on until everything is stored or the disk is
  // full, which DOS reports as a short count, not as an error.
  while (done < count) {
    const long long n =
        s.attempt(h->drive, for_change, critical, [&] { return s.fs.write(h->fd, bytes + done, count - done); });
    if (n == -ENOSPC || n == -EDQUOT || n == -EFBIG || n == 0) break;
    if (n < 0) return s.refuse(State::failure(n, critical, true));
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

long long Dos::seek(int handle, long long offset, int origin) {
  State& s = *state_;
  HandleState* h = s.handle(handle);
  if (h == nullptr) return s.refuse(dos_invalid_handle);
  const int whence = origin == seek_set ? SEEK_SET : origin == seek_cur ? SEEK_CUR : origin == seek_end ? SEEK_END : -1;
  if (whence < 0) return s.refuse(dos_invalid_function);
  const long long position = s.fs.seek(h->fd, offset, whence);
  if (position < 0) return s.refuse(dos_seek_error);
  return position;
}

bool Dos::close(int handle) {
  State& s = *state_;
  HandleState* h = s.handle(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  int error = 0;
  int critical = 0;
  if (h->written && verify_) {
    const long long synced = s.attempt(h->drive, for_change, critical, [&] { return s.fs.fdatasync(h->fd); });
    // A sync that fails lost data: a write fault whatever the host said.
    if (synced < 0) error = critical != 0 ? critical : dos_write_fault;
  }
  if (h->written) {
    // A written file gets A, also when its attribute said otherwise.
    std::string value;
    std::uint8_t bits = 0;
    if (s.fs.fgetxattr(h->fd, dos_attrib_xattr, value) >= 0 && parse_dos_attrib(value, bits) &&
        (bits & attr_archive) == 0) {
      s.fs.fsetxattr(h->fd, dos_attrib_xattr, format_dos_attrib(bits | attr_archive));
    }
  }
  if (h->stamp_pending) {
    const std::time_t when = host_time(h->stamp);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    const long long set = s.attempt(h->drive, for_change, critical, [&] { return s.fs.futimens(h->fd, times); });
    if (set < 0 && error == 0) error = State::failure(set, critical, true);
  }
  const int closed = s.fs.close(h->fd);
  if (closed < 0 && error == 0) {
    const int code = critical_code(-closed, true);
    error = code != 0 ? code : dos_write_fault;
    if (code != 0) s.raise(code, h->drive, true);  // nothing is left to retry
  }
  *h = HandleState{};
  return error == 0 ? true : s.fail(error);
}

bool Dos::file_time(int handle, std::uint16_t& date, std::uint16_t& time) {
  State& s = *state_;
  HandleState* h = s.handle(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  DosStamp stamp = h->stamp;
  if (!h->stamp_pending) {
    struct stat st;
    if (s.fs.fstat(h->fd, st) != 0) return s.fail(dos_access_denied);
    stamp = dos_stamp(st.st_mtime);
  }
  date = stamp.date;
  time = stamp.time;
  return true;
}

bool Dos::set_file_time(int handle, std::uint16_t date, std::uint16_t time) {
  State& s = *state_;
  HandleState* h = s.handle(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  // The name the file was opened by no longer names the file the listing showed.
  if (!h->identity_ok) return s.fail(dos_file_not_found);
  h->stamp = {date, time};
  h->stamp_pending = true;
  return true;
}

}  // namespace corvina::platform
