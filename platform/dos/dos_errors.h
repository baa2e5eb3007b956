#pragma once
// Host errno values in DOS terms: the critical conditions that go through the
// critical-error vector, the ordinary DOS error numbers, and the class, action and
// locus that DOS 59h reports with each.
#include "platform/dos/dos_types.h"

namespace corvina::platform {

// 21 for a missing or unreachable medium (a dead mount), 19 for a read-only file system, 29 or 30 for an I/O
// error while writing or reading; 0 for an ordinary failure.
int critical_code(int host_errno, bool writing);
// True for the DOS codes of those critical conditions.
bool is_critical(int dos_code);
// The DOS error of an ordinary failure; a missing entry is 2 when it is the final
// name of the path, 3 when it is a directory on the way.
int ordinary_code(int host_errno, bool final_entry);
ExtendedError extended_error_for(int code);

}  // namespace corvina::platform
