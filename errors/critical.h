#pragma once
// The program's critical-error handler and the disk and printer error dialog.
#include <array>
#include <string_view>

#include "platform/dos/dos_types.h"

namespace corvina {

void install_critical_handler();
void restore_critical_handler();
int take_critical_error();  // the recorded extended error, then cleared
// Puts a record taken with take_critical_error back, so that a clean-up call made
// in between does not replace the error the caller is about to report.
void restore_critical_record(int code);

// The handler that install_critical_handler puts on the critical-error vector: it
// records the DOS extended error and answers ignore, never asking the user.
platform::CriticalAction record_critical_error(const platform::CriticalError& error);

// Index 1 to 36; index 0 is unused.
extern const std::array<std::string_view, 37> dos_error_names;
inline constexpr int dos_error_unknown = 36;  // "Unknown error", also for codes out of range

inline constexpr int device_disk = 0;
inline constexpr int device_printer = 1;

// Returns the closing key upper-cased, or 0 at once from the printer form when the
// printer is ready.
int critical_error_dialog(int frame_color, int text_color, int device, int response_mode,
                          int error_number, const char* extra_text);

}  // namespace corvina
