// The runtime's texts for its error numbers, which follow the DOS numbering.
#include <array>

#include "platform/runtime/runtime.h"

namespace corvina::platform {

namespace {

struct ErrorText {
  int number;
  std::string_view text;
};

// The -1 entry must stay last, because error_text falls back to the last one. The numbers have
// gaps (14, 20 and 22 to 27 among them), so an index is not an error number: 15 sits at index 14.
constexpr std::array<ErrorText, 28> error_texts = {{
    {0, "Error 0"},
    {1, "Invalid function number"},
    {2, "No such file or directory"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Permission denied"},
    {6, "Bad file number"},
    {7, "Memory arena trashed"},
    {8, "Not enough core"},
    {9, "Invalid memory block address"},
    {10, "Invalid environment"},
    {11, "Invalid format"},
    {12, "Invalid access code"},
    {13, "Invalid data"},
    {15, "Invalid drive specified"},
    {16, "Attempt to remove CurDir"},
    {17, "Not same device"},
    {18, "No more files"},
    {19, "Disk write protected"},
    {21, "Drive not ready"},
    {28, "Printer out of paper"},
    {29, "Write fault"},
    {30, "Read fault"},
    {31, "General failure"},
    {32, "Sharing violation"},
    {33, "Lock violation"},
    {80, "File exists"},
    {-1, "Unknown error"},
}};

}  // namespace

// Searches by number and returns a view of a string literal, which stays valid for the whole run.
std::string_view Runtime::error_text(int number) {
  for (const ErrorText& entry : error_texts) {
    if (entry.number == number) return entry.text;
  }
  // Reached by a number without an entry: 14 gives "Unknown error".
  return error_texts.back().text;
}

}  // namespace corvina::platform
