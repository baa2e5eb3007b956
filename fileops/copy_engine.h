#pragma once
// The copy engine: one file copied to a target path, with the overwrite policy when
// the target exists, the disk-full prompt that copies the whole file again, the
// source's date and time carried over, and no partial target left behind on any
// way out: the target is written under a temporary name and takes its real one only
// when complete, so an old target stays as it was until then. Esc stops a file whose
// copy shows its progress. A move of one file is the same steps, by a rename of the host entry where
// source and target share a file system.
#include <cstdint>

#include "common/program_values.h"
#include "ui/layout.h"

namespace corvina {

// The standing answer to "Target file exists": 'O' overwrite all, 'A' skip all, 'R'
// replace older files; any other value asks. Copy and move set it to 'W' before
// their first file; it holds 0 before the first copy of a program run.
struct CopyAnswers {
  char overwrite_choice = 0;
};
inline char& overwrite_choice() { return program_part<CopyAnswers>().overwrite_choice; }

// Results of copy_file besides 0 and the DOS error codes (above 0) that the
// critical-error handler recorded during a read or write.
inline constexpr int copy_write_failed = -1;
inline constexpr int copy_read_failed = -2;
inline constexpr int copy_source_failed = -5;   // the source would not open
inline constexpr int copy_target_failed = -6;   // the target would not open or be created
inline constexpr int copy_onto_itself = -13;    // the target is the source's own host file
inline constexpr int copy_stopped = -98;        // Esc inside a file that showed its progress
inline constexpr int copy_abandoned = -99;      // Abort at the disk-full prompt

// What one call did: its result, whether it went on to write its target (false when
// it skipped the file), and for a move whether the source is gone already.
struct CopyResult {
  int code = 0;  // 0, a DOS error code, or one of the results above
  bool written = false;
  // Within one host file system a move renames the file: the caller has nothing
  // left to delete.
  bool source_gone = false;
};

// Copies `source` (a name in the current directory) to the path `target`.
CopyResult copy_file(const LayoutColors& colors, const LayoutPos& pos, const char* source, const char* target);

// Moves `source` to `target` with the prompts, policy and results of copy_file.
// Within one host file system the file is renamed (`source_gone`). Otherwise it is
// copied, and its target is on the disk (flushed, closed without error) before a
// result of 0 comes back, so that the caller may delete the source.
CopyResult move_file_to(const LayoutColors& colors, const LayoutPos& pos, const char* source,
                         const char* target);

}  // namespace corvina
