// Closing a handle: what was written made sure of with verify on, A for a written
// file, the date and time set for it, and a file written under a temporary name put
// in place. An error of any of these fails the close, the first one being reported.
#include "platform/dos/dos.h"
#include "platform/dos/dos_attributes.h"
#include "platform/dos/dos_state.h"

namespace corvina::platform {

void Dos::State::finish_written(HandleState& h, bool verify, int& error) {
  if (verify) {
    const HostResult synced = host(h.drive, for_change, [&] { return fs.fdatasync(h.fd); });
    if (synced.failed() && error == 0) error = synced.critical != 0 ? synced.critical : dos_write_fault;
  }
  // A file made under a temporary name (create_whole) is new: it has no attribute of
  // its own to look at.
  if (!h.temp_path.empty()) return;
  // A written file gets A, also when its attribute said otherwise.
  std::string value;
  std::uint8_t bits = 0;
  if (fs.fgetxattr(h.fd, dos_attrib_xattr, value) >= 0 && parse_dos_attrib(value, bits) &&
      (bits & attr_archive) == 0) {
    fs.fsetxattr(h.fd, dos_attrib_xattr, format_dos_attrib(bits | attr_archive));
  }
}

HostResult Dos::State::set_modified(HandleState& h, const struct timespec& when) {
  // Both times given, the access time as it is: some FUSE file systems ignore a date
  // set with the access time left out. A file made under a temporary name has no
  // access time worth keeping over now.
  struct stat st;
  struct timespec times[2] = {{0, UTIME_NOW}, when};
  if (h.temp_path.empty() && fs.fstat(h.fd, st) == 0) times[0] = st.st_atim;
  return host(h.drive, for_change, [&] { return fs.futimens(h.fd, times); });
}

void Dos::State::set_stamp(HandleState& h, int& error) {
  const std::time_t when = host_time(h.stamp, h.stamp_year);
  const HostResult set = set_modified(h, {when, 0});
  if (set.failed()) {
    if (error == 0) error = set.error(true);
    return;
  }
  if (error != 0) return;
  // A date the file system did not keep (FAT keeps two seconds, as DOS does) is a
  // date not set.
  const DosStamp asked = dos_stamp(when);
  struct stat st;
  const bool read_back = fs.fstat(h.fd, st) == 0;
  const DosStamp kept = read_back ? dos_stamp(st.st_mtime) : DosStamp{};
  if (!read_back || kept.date != asked.date || kept.time != asked.time) error = dos_access_denied;
}

bool Dos::close(int handle) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return s.fail(dos_invalid_handle);
  // An error a write met after storing part of its bytes is not lost if nobody wrote
  // again to hear of it.
  int error = h->pending_error;
  if (h->written) s.finish_written(*h, verify_, error);
  if (h->stamp_pending) s.set_stamp(*h, error);
  if (h->exact_time_pending) {
    const HostResult set = s.set_modified(*h, h->exact_time);
    if (set.failed() && error == 0) error = set.error(true);
  }
  const int closed = s.fs.close(h->fd);
  if (h->written || h->stamp_pending) {
    if (const std::shared_ptr<DirTable> table = h->table.lock()) s.tables.own_change_made(*table, h->entry, h->path);
  }
  if (closed < 0 && error == 0) {
    // A deferred write error: the data did not all land, whatever the host calls it.
    const int code = critical_code(-closed, true);
    error = code != 0 ? code : dos_write_fault;
    if (code != 0) s.raise(code, h->drive, true);  // nothing is left to retry
  }
  // A file written under a temporary name takes its real one only when all is well.
  if (!h->temp_path.empty()) {
    if (error == 0) error = s.put_in_place(*h);
    if (error != 0) s.remove_temporary(*h);
  }
  *h = HandleState{};
  return error == 0 ? true : s.fail(error);
}

}  // namespace corvina::platform
