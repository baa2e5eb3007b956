// The names of the DOS extended error codes 1 to 36 shown by the disk error dialog.
#include "errors/critical.h"

namespace corvina {

// The index is the error code itself, so the order is fixed: code 2 gives "File not found", and
// the empty entry 0 keeps the numbering aligned. The disk dialog turns a code below 1 or above
// dos_error_unknown into dos_error_unknown before indexing, so that constant must not exceed 36,
// the last index.
const std::array<std::string_view, 37> dos_error_names{
    "",
    "Invalid function number",
    "File not found",
    "Path not found",
    "Too many files open",
    "Access denied",
    "Invalid handle",
    "Memory control blocks destroyed",
    "Insufficient memory",
    "Invalid memory block address",
    "Invalid environment",
    "Invalid format",
    "Invalid access code",
    "Invalid data",
    "Reserved",
    "Invalid disk drive",
    "Attempt to remove current directory",
    "Not same device",
    "No more files",
    "Disk write protected",
    "Unknown Unit",
    "Drive not ready",
    "Unknown command",
    "Data error (CRC)",
    "Bad request structure length",
    "Seek error",
    "Unknown media type",
    "Sector not found",
    "Printer out of paper",
    "Write fault",
    "Read fault",
    "General failure",
    "Sharing violation",
    "Lock violation",
    "Disk change invalid",
    "FCB unavailable",
    "Unknown error",
};

}  // namespace corvina
