// A copy's target written whole: created under a temporary name beside the real one,
// put in place by a rename once it is complete and closed, or removed; and the exact
// modification time a copy carries over.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "platform/dos/dos.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/host_paths.h"
#include "platform/dos/temporary_files.h"

namespace corvina::platform {

namespace {

constexpr int temp_open_flags = O_NONBLOCK | O_NOCTTY;
constexpr int name_tries = 100;

// `.corvina-` and six characters that differ from one call to the next.
std::string temporary_name(std::uint64_t& seed) {
  static constexpr char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  std::string name(temporary_files::prefix);
  std::uint64_t bits = seed >> 16;
  for (int i = 0; i < 6; ++i) {
    name += digits[bits % 36];
    bits /= 36;
  }
  name += temporary_files::suffix;
  return name;
}

std::string_view leaf(const std::string& path) { return std::string_view(path).substr(path.rfind('/') + 1); }

}  // namespace

int Dos::create_whole(std::string_view path, std::string_view source) {
  return create_whole_from(path, [&] { return state_->source_host_name(source); });
}

int Dos::create_whole(std::string_view path, int source_handle) {
  return create_whole_from(path, [&] {
    const HandleState* source = state_->handles.find(source_handle);
    return source != nullptr && !source->path.empty() ? std::string(leaf(source->path)) : std::string();
  });
}

int Dos::create_whole_from(std::string_view path, const std::function<std::string()>& source_host) {
  State& s = *state_;
  Located loc;
  const int number = s.place_for_new_file(path, loc);
  if (number < 0) return -1;

  HandleState h;
  h.drive = loc.drive;
  h.final_name = loc.name;
  h.replaces = loc.exists();
  if (h.replaces) {
    if (const int error = s.replaced_file_target(loc, h)) return s.refuse(error);
  } else {
    h.final_dir = loc.dir;
    h.final_host = s.created_name(loc.name, source_host(), loc.table.get());
  }
  if (const int error = s.open_temporary(loc, h)) return s.refuse(error);
  if (const int error = s.take_temporary(h, loc.st)) return s.refuse(error);
  h.readable = true;
  h.writable = true;
  h.written = true;
  s.handles.slot(number) = std::move(h);
  return number;
}

int Dos::State::replaced_file_target(const Located& loc, HandleState& h) {
  // Replaced only where a create would have written over it.
  if (loc.stat_result != 0 || !S_ISREG(loc.st.st_mode) || read_only(loc.st)) return dos_access_denied;
  if (!paths.entry_inside(loc, for_change)) return dos_access_denied;
  if (!paths.same_as_listed(loc)) return dos_file_not_found;
  h.replaced_dev = loc.st.st_dev;
  h.replaced_ino = loc.st.st_ino;
  const std::string listed = loc.path();
  struct stat link;
  // A link keeps pointing where it did: what it names is the file replaced.
  if (fs.lstat(listed, link) != 0 || !S_ISLNK(link.st_mode)) {
    h.final_dir = loc.dir;
    h.final_host = loc.host_name;
    return 0;
  }
  std::string real;
  if (fs.realpath(listed, real) != 0) return dos_file_not_found;
  h.final_dir = parent_path(real);
  h.final_host = std::string(leaf(real));
  h.link_dir = loc.dir;
  h.link_host = loc.host_name;
  return 0;
}

HostResult Dos::State::make_temporary(const Located& loc, HandleState& h, std::string& temp) {
  // The temporary name never shows in the table; the folder's own change times and
  // watch events for it are the layer's.
  // The process id is asked once: every copied file makes a name.
  static const std::uint64_t process_bits = static_cast<std::uint64_t>(::getpid()) << 32;
  std::uint64_t seed = static_cast<std::uint64_t>(wall_clock_ns()) ^ process_bits;
  HostResult fd{-EEXIST, 0};
  const bool same_folder = h.final_dir == loc.dir;
  for (int i = 0; i < name_tries; ++i) {
    temp = child_path(h.final_dir, temporary_name(seed));
    if (same_folder) tables.expect_own_change(*loc.table, leaf(temp));
    {
      // Made and held with no signal in between; a critical condition is offered to
      // the handler after, with the signals back.
      const temporary_files::SignalsHeld held;
      fd = host(loc.drive, {true, true},
                [&] { return fs.open(temp, O_RDWR | O_CREAT | O_EXCL | temp_open_flags, 0666); });
      if (!fd.failed()) h.temp_slot = temporary_files::hold(temp);
    }
    if (fd.value == -EEXIST) continue;
    if (fd.critical == 0 || raise(fd.critical, loc.drive, true) != CriticalAction::retry) break;
  }
  return fd;
}

int Dos::State::open_temporary(const Located& loc, HandleState& h) {
  std::string temp;
  const HostResult fd = make_temporary(loc, h, temp);
  const bool same_folder = h.final_dir == loc.dir;
  if (fd.failed()) {
    if (same_folder) tables.table_changed(loc.drive, *loc.table);
    return fd.error(true);
  }
  h.fd = static_cast<int>(fd.value);
  h.temp_path = temp;
  if (same_folder) tables.table_changed(loc.drive, *loc.table);
  return 0;
}

int Dos::State::take_temporary(HandleState& h, const struct stat& old) {
  struct stat st;
  if (fs.fstat(h.fd, st) != 0 || !S_ISREG(st.st_mode)) {
    fs.close(h.fd);
    remove_temporary(h);
    return dos_access_denied;
  }
  h.new_dev = st.st_dev;
  h.new_ino = st.st_ino;
  if (h.replaces && (st.st_uid != old.st_uid || st.st_gid != old.st_gid)) {
    // Best effort: only the superuser gives a file away; an owner may give it any of
    // their groups.
    if (fs.fchown(h.fd, old.st_uid, old.st_gid) != 0 && st.st_gid != old.st_gid) {
      fs.fchown(h.fd, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  return 0;
}

void Dos::discard(int handle) {
  State& s = *state_;
  HandleState* h = s.handles.find(handle);
  if (h == nullptr) return;
  if (h->temp_path.empty()) {
    close(handle);
    return;
  }
  s.fs.close(h->fd);
  s.remove_temporary(*h);
  *h = HandleState{};
}

bool Dos::carry_file_time(int from, int to) {
  State& s = *state_;
  HandleState* in = s.handles.find(from);
  HandleState* out = s.handles.find(to);
  if (in == nullptr || out == nullptr) return s.fail(dos_invalid_handle);
  if (!out->changeable) return s.fail(dos_access_denied);
  struct stat st;
  const HostResult found = s.host(in->drive, {}, [&] { return s.fs.fstat(in->fd, st); });
  if (found.failed()) return s.fail(found.critical != 0 ? found.critical : dos_access_denied);
  out->exact_time = st.st_mtim;
  out->exact_time_pending = true;
  out->stamp_pending = false;
  return true;
}

void Dos::State::remove_temporary(HandleState& h) {
  std::shared_ptr<DirTable> table;
  const bool kept = tables.table_for(h.drive, h.final_dir, {true, true}, false, table) == 0;
  const std::string_view name = leaf(h.temp_path);
  if (kept) tables.expect_own_change(*table, name);
  fs.unlink(h.temp_path);
  temporary_files::release(h.temp_slot);
  h.temp_slot = -1;
  if (!kept) return;
  // A table read while the file was there lists it.
  const std::uint32_t listed = table->find_host(name);
  if (listed != DirTable::none) table->remove(listed);
  tables.table_changed(h.drive, *table);
}

int Dos::State::put_in_place(HandleState& h) {
  std::shared_ptr<DirTable> table;
  if (int error = tables.table_for(h.drive, h.final_dir, for_change, false, table)) return error;
  std::string final_path = child_path(h.final_dir, h.final_host);
  if (h.replaces) {
    // The file checked at the create, not one another program has put there since.
    struct stat now;
    if (fs.lstat(final_path, now) != 0 || now.st_dev != h.replaced_dev || now.st_ino != h.replaced_ino) {
      return dos_file_not_found;
    }
  } else if (table->find(h.final_name) != DirTable::none) {
    return dos_access_denied;  // a file that shows as the name arrived meanwhile
  }
  const std::string_view temp_name = leaf(h.temp_path);
  tables.expect_own_change(*table, temp_name);
  tables.expect_own_change(*table, h.final_host);
  HostResult moved = host(h.drive, for_change, [&] { return fs.rename(h.temp_path, final_path, h.replaces); });
  if (moved.failed() && !h.replaces && refused_as_name(moved.value, h.final_host)) {
    // A name the file system refuses (FAT): the file takes its DOS alias.
    h.final_host = created_name(h.final_name, {}, table.get());
    final_path = child_path(h.final_dir, h.final_host);
    tables.expect_own_change(*table, h.final_host);
    moved = host(h.drive, for_change, [&] { return fs.rename(h.temp_path, final_path, false); });
  }
  if (moved.failed()) {
    tables.table_changed(h.drive, *table);
    return moved.value == -EEXIST ? dos_access_denied : moved.error(true);
  }
  temporary_files::release(h.temp_slot);
  h.temp_slot = -1;
  const std::uint32_t listed_temp = table->find_host(temp_name);
  if (listed_temp != DirTable::none) table->remove(listed_temp);
  std::uint32_t entry = table->find_host(h.final_host);
  if (entry == DirTable::none) entry = table->add(h.final_host, h.final_name, DT_REG);
  DirTable::Entry& e = table->entry(entry);
  // A name the listing showed goes on naming the file now under it.
  if (e.reported) {
    e.dev = h.new_dev;
    e.ino = h.new_ino;
    tables.own_change_made(*table, entry, final_path);
  }
  e.attr_ctime_ns = -1;
  tables.table_changed(h.drive, *table);
  std::shared_ptr<DirTable> links;
  if (!h.link_host.empty() && tables.table_for(h.drive, h.link_dir, {true, true}, false, links) == 0) {
    const std::uint32_t link = links->find_host(h.link_host);
    if (link != DirTable::none && std::as_const(*links).entry(link).reported) {
      links->entry(link).dev = h.new_dev;
      links->entry(link).ino = h.new_ino;
      tables.own_change_made(*links, link, child_path(h.link_dir, h.link_host));
    }
  }
  return 0;
}

}  // namespace corvina::platform
