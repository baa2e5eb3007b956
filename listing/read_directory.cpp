// Reading a directory into the rows of the listing.
#include <cstring>
#include <string_view>

#include "errors/critical.h"
#include "errors/dos_call.h"
#include "errors/messages.h"
#include "listing/drive_probe.h"
#include "listing/entry_line.h"
#include "listing/row_builders.h"
#include "platform/machine.h"

namespace corvina {

namespace {

constexpr std::uint8_t search_attributes = 0x37;  // every entry but the volume label

enum class SearchStep { entry, end, aborted };

// Whether a search pattern such as C:\DOCS\*.* lists a subdirectory: its directory,
// the part before the last backslash, is more than the root.
bool lists_subdirectory(std::string_view pattern) {
  if (pattern.size() >= 2 && pattern[1] == ':') pattern.remove_prefix(2);
  const std::size_t last = pattern.rfind('\\');
  return last != std::string_view::npos && last > 0;
}

struct Reader {
  DirView& view;
  MarkTotals& totals;
  int frame_color;
  int text_color;

  // One find first or find next. A critical error offers Retry and Abort; Retry
  // repeats the call. A failure without one is the end of the entries.
  template <typename Call>
  SearchStep search(Call call) const {
    for (;;) {
      const auto [found, error] = critical_call(call);
      if (found) return SearchStep::entry;
      if (error == 0) return SearchStep::end;
      const int answer = critical_error_dialog(frame_color, text_color, device_disk,
                                               respond_retry_abort, error, "");
      if (answer != 'R') return SearchStep::aborted;
    }
  }

  // The listing is full: tell the user once and keep what was read.
  bool room_left() const {
    if (view.row_count < static_cast<int>(program().entry_capacity)) return true;
    // The rest of a large folder is not read: the memory held for reading it goes
    // before the user is told.
    platform::machine().dos.search_given_up();
    message_dialog(msg_listing_truncated, frame_color, text_color, respond_any_key);
    return false;
  }

  void add_parent_row() const {
    move_listing_rows(1, 0, view.row_count);
    put_parent_row(0);
    ++view.row_count;
    ++view.first_sortable;
  }

  void add_entry_row(const platform::FindData& found) const {
    const bool is_dir = (found.attrib & platform::attr_directory) != 0;
    put_entry_row(view.row_count, found.name, is_dir, found.size, found.date, found.time, found.attrib);
    if (!is_dir) totals.listing_bytes += static_cast<double>(found.size);
    ++view.row_count;
  }

  int read() const {
    // The drives are probed before the first search of the run, so that a read broken
    // off by an error still fixes them for the rest of the run.
    const int drive_slots = drive_slot_count();
    platform::Dos& dos = platform::machine().dos;
    platform::FindData found;
    SearchStep step =
        search([&] { return dos.find_first(view.search_path, search_attributes, found); });
    if (step == SearchStep::aborted) return -17;

    // A subdirectory's listing always has its parent row, also when its search fails
    // (the directory became unreadable or was removed) or the filespec
    // hides "..": the way up is never lost.
    const bool in_subdirectory = lists_subdirectory(view.search_path);
    if (in_subdirectory) {
      if (!room_left()) return 0;
      add_parent_row();
    }

    for (int drive = 0; drive < drive_slots; ++drive) {
      if (!drive_listed(drive)) continue;
      if (!room_left()) return 0;
      put_drive_row(view.row_count, static_cast<char>('A' + drive));
      ++view.row_count;
      ++view.first_sortable;
    }

    for (; step == SearchStep::entry; step = search([&] { return dos.find_next(found); })) {
      const bool parent = std::strcmp(found.name, "..") == 0;
      if (std::strcmp(found.name, ".") == 0 || (parent && in_subdirectory)) continue;
      // The capacity is tested before a row is added, so that a directory that fits
      // exactly is read without the message.
      if (!room_left()) return 0;
      if (parent) {
        add_parent_row();
      } else {
        add_entry_row(found);
      }
    }
    return step == SearchStep::aborted ? -17 : 0;
  }
};

}  // namespace

int read_directory(DirView& view, MarkTotals& totals, int frame_color, int text_color) {
  // The facts of the previous listing go, and with them the memory of its rows.
  release_listing_facts();
  return Reader{view, totals, frame_color, text_color}.read();
}

}  // namespace corvina
