// Handles: open, create, read, write, seek, commit, close, and the date and time of
// an open file.
#include <dirent.h>
#include <fcntl.h>

#include <cctype>

#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/host_paths.h"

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
  return natural_name(host) == name;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

int Dos::State::place_for_new_file(std::string_view path, Located& loc) {
  if (int error = paths.locate_entry(path, loc, for_change, dos_path_not_found, false)) return refuse(error);
  if (loc.root || is_device_name(loc.name)) return refuse(dos_access_denied);
  if (!paths.directory_inside(loc, for_change)) return refuse(dos_path_not_found);
  const int number = handles.free_number();
  if (number < 0) return refuse(dos_too_many_open);
  return number;
}

std::string Dos::State::source_host_name(std::string_view source) {
  if (source.empty()) return {};
  Located loc;
  if (paths.locate(source, loc, {false, true}) != 0 || loc.root) return {};
  return loc.host_name;
}

std::string Dos::State::created_name(const FcbName& name, std::string_view source_host,
                                     const DirTable* table) const {
  // Only called when no entry of the directory shows as `name`; then neither name
  // below can disturb the name of another entry.
  if (shows_as(source_host, name)) return std::string(source_host);
  // `readme.txt` beside `Readme.txt` shows as its alias; copied as that alias it is
  // still itself, and shows as the alias again once its twin is there too.
  FcbName short_name;
  if (table != nullptr && !source_host.empty() && source_host.find('/') == std::string_view::npos &&
      short_form(source_host, short_name) && alias_form(source_host, 1) == name &&
      table->find_host(source_host) == DirTable::none) {
    return std::string(source_host);
  }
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
  const Access access{writing, false};
  Located loc;
  if (int error = s.paths.locate_entry(path, loc, access, dos_file_not_found, true)) return s.refuse(error);
  // Only regular files open: a directory, FIFO, socket, device or dangling link is
  // refused before anything could block on it.
  if (loc.root || loc.stat_result != 0 || !S_ISREG(loc.st.st_mode)) return s.refuse(dos_access_denied);
  // A name that no longer names the file the listing showed opens nothing, not even
  // for reading: a copy or a view would take another file.
  if (!s.paths.same_as_listed(loc)) return s.refuse(dos_file_not_found);
  const bool inside = s.paths.entry_inside(loc, access);
  if (writing && (s.read_only(loc.st) || !inside)) return s.refuse(dos_access_denied);
  const int number = s.handles.free_number();
  if (number < 0) return s.refuse(dos_too_many_open);

  const int flags = (access_mode == open_read ? O_RDONLY : access_mode == open_write ? O_WRONLY : O_RDWR);
  const std::string target = loc.path();
  const HostResult fd = s.host(loc.drive, access, [&] { return s.fs.open(target, flags | open_flags); });
  if (fd.failed()) return s.refuse(fd.error(true));
  const int descriptor = static_cast<int>(fd.value);
  struct stat st;
  const HostResult checked = s.host(loc.drive, access, [&] { return s.fs.fstat(descriptor, st); });
  // What was opened must be the file that was checked: the name may have been given
  // to another file in the meantime.
  if (checked.failed() || !S_ISREG(st.st_mode) || !same_inode(st, loc.st)) {
    s.fs.close(descriptor);
    return s.refuse(checked.critical != 0 ? checked.critical : dos_file_not_found);
  }
  HandleState& h = s.handles.slot(number);
  h = HandleState{};
  h.fd = descriptor;
  h.drive = loc.drive;
  h.readable = access_mode != open_write;
  h.writable = writing;
  h.changeable = inside;
  h.table = loc.table;
  h.entry = loc.entry;
  h.path = target;
  return number;
}

int Dos::State::open_over(Located& loc, std::uint8_t& had) {
  // Over an existing file: truncated in place, so its host name stays.
  if (loc.stat_result != 0 || !S_ISREG(loc.st.st_mode) || read_only(loc.st)) return refuse(dos_access_denied);
  int error = 0;
  if (!attributes_of(loc, for_change, had, error)) return refuse(error);
  // A link may lead anywhere; what it truncates must be a drive's.
  if (!paths.entry_inside(loc, for_change)) return refuse(dos_access_denied);
  if (!paths.same_as_listed(loc)) return refuse(dos_file_not_found);
  const std::string target = loc.path();
  const HostResult fd = host(loc.drive, for_change, [&] { return fs.open(target, O_RDWR | open_flags); });
  if (fd.failed()) return refuse(fd.error(true));
  // Truncated only once the descriptor is known to reach the file checked above:
  // the name may have been given to another file in the meantime.
  struct stat opened;
  const int descriptor = static_cast<int>(fd.value);
  if (fs.fstat(descriptor, opened) != 0 || !same_inode(opened, loc.st)) {
    fs.close(descriptor);
    return refuse(dos_file_not_found);
  }
  const HostResult cut = host(loc.drive, for_change, [&] { return fs.ftruncate(descriptor, 0); });
  if (cut.failed()) {
    fs.close(descriptor);
    return refuse(cut.error(true));
  }
  return descriptor;
}

int Dos::State::open_new(Located& loc, std::string_view source) {
  std::string host_name = created_name(loc.name, source_host_name(source), loc.table.get());
  std::string target = child_path(loc.dir, host_name);
  auto make = [&] {
    return host(loc.drive, for_change, [&] { return fs.open(target, O_RDWR | O_CREAT | O_EXCL | open_flags, 0666); });
  };
  HostResult fd = make();
  if (fd.failed() && refused_as_name(fd.value, host_name)) {
    host_name = created_name(loc.name, {}, loc.table.get());
    target = child_path(loc.dir, host_name);
    fd = make();
  }
  if (fd.failed()) return refuse(fd.error(true));
  loc.entry = loc.table->add(host_name, loc.name, DT_REG);
  loc.host_name = host_name;
  return static_cast<int>(fd.value);
}

int Dos::create(std::string_view path, std::uint8_t attrs, std::string_view source) {
  State& s = *state_;
  if ((attrs & ~creatable_bits) != 0) return s.refuse(dos_access_denied);
  Located loc;
  const int number = s.place_for_new_file(path, loc);
  if (number < 0) return -1;

  const bool made_new = !loc.exists();
  constexpr std::uint8_t hidden_system = attr_hidden | attr_system;
  // A file created over an old one takes the new attributes, not the old H and S.
  std::uint8_t had = 0;
  const int descriptor = made_new ? s.open_new(loc, source) : s.open_over(loc, had);
  if (descriptor < 0) return -1;
  had &= hidden_system;
  struct stat st;
  if (s.fs.fstat(descriptor, st) != 0 || !S_ISREG(st.st_mode)) {
    s.fs.close(descriptor);
    return s.refuse(dos_access_denied);
  }
  // A new file was never shown: nothing is checked against it until a search
  // reports it. A file written over keeps what it was checked against (itself).
  loc.table->entry(loc.entry).attr_ctime_ns = -1;
  if (made_new) {
    s.tables.expect_own_change(*loc.table, loc.host_name);
    s.tables.table_changed(loc.drive, *loc.table);
  }
  if ((attrs & hidden_system) != had) {
    // Best effort, as on a file system without extended attributes.
    s.fs.fsetxattr(descriptor, dos_attrib_xattr, format_dos_attrib(attrs | attr_archive));
  }
  if ((attrs & attr_read_only) != 0) {
    // The new handle still writes: the permission counts at open only.
    s.fs.fchmod(descriptor, mode_with_read_only(st.st_mode & 07777, true));
  }
  HandleState& h = s.handles.slot(number);
  h = HandleState{};
  h.fd = descriptor;
  h.drive = loc.drive;
  h.readable = true;
  h.writable = true;
  h.written = true;
  h.table = loc.table;
  h.entry = loc.entry;
  h.path = loc.path();
  return number;
}

long long Dos::read(int handle, void* buffer, std::size_t count) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.refuse(dos_invalid_handle);
  if (!h->readable) return s.refuse(dos_access_denied);
  auto* bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const HostResult n =
        s.host(h->drive, {false, false}, [&] { return s.fs.read(h->fd, bytes + done, count - done); });
    if (n.failed()) return s.refuse(n.error(true));
    if (n.value == 0) break;
    done += static_cast<std::size_t>(n.value);
  }
  return static_cast<long long>(done);
}

int Dos::State::take_pending_error(HandleState& h) {
  const int code = h.pending_error;
  if (code == 0) return 0;
  h.pending_error = 0;
  if (is_critical(code)) raise(code, h.drive, true);
  fail(code);
  return code;
}

bool Dos::State::full_disk_refusal(const HandleState& h, long long result, std::size_t count) {
  if (result != -EPERM) return false;
  struct statvfs vfs;
  if (fs.fstatvfs(h.fd, vfs) != 0) return false;
  const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  return static_cast<std::uint64_t>(vfs.f_bavail) * unit < count;
}

long long Dos::State::store(HandleState& h, const char* bytes, std::size_t count) {
  std::size_t done = 0;
  // A short write(2) is not the end: go on until everything is stored or the disk is
  // full, which DOS reports as a short count, not as an error.
  while (done < count) {
    const HostResult n = host(h.drive, for_change, [&] { return fs.write(h.fd, bytes + done, count - done); });
    if (no_room(n.value) || full_disk_refusal(h, n.value, count - done)) break;
    if (n.failed()) {
      // Bytes already stored are counted, as DOS counts them; the error follows on
      // the next call.
      if (done > 0) {
        h.pending_error = n.error(true);
        break;
      }
      return refuse(n.error(true));
    }
    done += static_cast<std::size_t>(n.value);
  }
  return static_cast<long long>(done);
}

long long Dos::write(int handle, const void* buffer, std::size_t count) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.refuse(dos_invalid_handle);
  if (!h->writable) return s.refuse(dos_access_denied);
  // The error that ended the last write after part of its bytes was stored.
  if (s.take_pending_error(*h) != 0) return -1;
  h->written = true;
  if (count == 0) {
    // DOS 40h with nothing to write sets the file's length to the position.
    const long long position = s.fs.seek(h->fd, 0, SEEK_CUR);
    if (position < 0) return s.refuse(dos_access_denied);
    const HostResult cut = s.host(h->drive, for_change, [&] { return s.fs.ftruncate(h->fd, position); });
    if (cut.failed()) return s.refuse(cut.error(true));
    return 0;
  }
  return s.store(*h, static_cast<const char*>(buffer), count);
}

long long Dos::seek(int handle, long long offset, int origin) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.refuse(dos_invalid_handle);
  const int whence = origin == seek_set ? SEEK_SET : origin == seek_cur ? SEEK_CUR : origin == seek_end ? SEEK_END : -1;
  if (whence < 0) return s.refuse(dos_invalid_function);
  const long long position = s.fs.seek(h->fd, offset, whence);
  if (position < 0) return s.refuse(dos_seek_error);
  return position;
}

bool Dos::commit(int handle) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  if (!h->writable) return true;
  const HostResult synced = s.host(h->drive, for_change, [&] { return s.fs.fdatasync(h->fd); });
  // A sync that fails lost data: a write fault whatever the host said.
  if (synced.failed()) return s.fail(synced.critical != 0 ? synced.critical : dos_write_fault);
  return true;
}

bool Dos::file_time(int handle, std::uint16_t& date, std::uint16_t& time) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  DosStamp stamp = h->stamp;
  if (h->exact_time_pending) {
    stamp = dos_stamp(h->exact_time.tv_sec);
  } else if (!h->stamp_pending) {
    struct stat st;
    const HostResult found = s.host(h->drive, {}, [&] { return s.fs.fstat(h->fd, st); });
    if (found.failed()) return s.fail(found.critical != 0 ? found.critical : dos_access_denied);
    stamp = dos_stamp(st.st_mtime);
  }
  date = stamp.date;
  time = stamp.time;
  return true;
}

bool Dos::set_file_time(int handle, std::uint16_t date, std::uint16_t time) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  // A file reached through a link out of every drive is read, never changed.
  if (!h->changeable) return s.fail(dos_access_denied);
  h->stamp = {date, time};
  h->stamp_year = 0;
  h->stamp_pending = true;
  h->exact_time_pending = false;
  return true;
}

}  // namespace corvina::platform
