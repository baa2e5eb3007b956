#pragma once
// The open file handles of the DOS services: what each one is open for, the date
// and time it is to get at close, and, for a file written under a temporary name,
// where it goes once complete.
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/dir_cache.h"
#include "platform/dos/dos_dates.h"
#include "platform/dos/dos_names.h"

namespace corvina::platform {

struct HandleState {
  int fd = -1;
  int drive = 0;
  bool readable = false;
  bool writable = false;
  bool written = false;
  bool changeable = true;   // the file lies in a mapped drive: its date may be set
  bool stamp_pending = false;
  DosStamp stamp;
  int stamp_year = 0;       // not 0: the year the stamp stands for, in place of its own
  int pending_error = 0;    // a write stored part of its bytes before this error
  // The source's modification time to the nanosecond, set at close (carry_file_time).
  bool exact_time_pending = false;
  struct timespec exact_time {};
  // A file written under a temporary name (create_whole), put in place at close.
  std::string temp_path;    // empty: the handle's file has its own name
  std::string final_dir;    // the folder of both names
  std::string final_host;   // the name it takes there
  FcbName final_name{};
  bool replaces = false;    // it replaces the file now called `final_host`
  dev_t replaced_dev = 0;   // that file, as it was checked at the create
  ino_t replaced_ino = 0;
  std::string link_dir;     // the symbolic link through which the target was named
  std::string link_host;
  dev_t new_dev = 0;        // the file written
  ino_t new_ino = 0;
  int temp_slot = -1;       // where the signal handlers find it
  // The listing's entry of the file, told of the layer's changes at close.
  std::weak_ptr<DirTable> table;
  std::uint32_t entry = DirTable::none;
  std::string path;
};

// Handle numbers from 5 (0-4 are the standard devices in DOS), a fixed number of
// them; a slot whose `fd` is -1 is free.
class HandleTable {
 public:
  static constexpr int first = 5;
  static constexpr int slots = 60;

  // The open handle `number`, or null.
  HandleState* find(int number);
  // The lowest free number, or -1 when every handle is open.
  int free_number() const;
  // The slot of `number` (one free_number() gave), to fill in.
  HandleState& slot(int number) { return handles_[index(number)]; }

  template <typename Visit>
  void each_open(Visit visit) {
    for (HandleState& h : handles_) {
      if (h.fd >= 0) visit(h);
    }
  }

 private:
  static std::size_t index(int number) { return static_cast<std::size_t>(number - first); }
  std::array<HandleState, slots> handles_;
};

}  // namespace corvina::platform
