#pragma once
// Two seams for the code that calls DOS: the bracket of a call by the critical-error
// record, and the owner of a DOS file handle.
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "errors/critical.h"

namespace corvina {

// What one DOS call gave, and the error the critical-error handler recorded during
// it (0: none).
template <typename T>
struct CriticalResult {
  T value;
  int critical_error;
};

// Clears the critical-error record, makes the call and takes the record, so that the
// error taken belongs to this call alone:
//   const auto [found, error] = critical_call([&] { return dos.find_first(p, a, f); });
template <typename Call>
auto critical_call(Call&& call) -> CriticalResult<std::invoke_result_t<Call&>> {
  take_critical_error();
  auto value = call();
  const int error = take_critical_error();
  return {std::move(value), error};
}

// Owns one DOS file handle and closes it on every way out of the scope that holds
// it. close() closes it where the caller chooses and gives the close's result: for a
// file that was written, a close that fails is a failed write (data that never
// reached the disk) and must be reported like one. The destructor closes a handle
// that is still open quietly: the critical-error record and the runtime's last error
// number stay as they were, so that what the caller reports is the error that made
// it leave.
class DosHandle {
 public:
  DosHandle() = default;
  explicit DosHandle(int handle) : handle_(handle < 0 ? -1 : handle) {}
  // DOS open (3Dh) and create (3Ch); not open() when the call failed, with the DOS
  // error left for the caller.
  static DosHandle open(std::string_view path, int mode);
  static DosHandle create(std::string_view path, std::uint8_t attrs, std::string_view source = {});

  ~DosHandle() { close_quietly(); }
  DosHandle(const DosHandle&) = delete;
  DosHandle& operator=(const DosHandle&) = delete;
  DosHandle(DosHandle&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  DosHandle& operator=(DosHandle&& other) noexcept;

  bool is_open() const { return handle_ >= 0; }
  int get() const { return handle_; }

  // Closes the handle: true when it closed without error, and when none was open.
  // The handle is given up in both cases, as DOS frees it even when the close fails.
  [[nodiscard]] bool close();
  // Gives the handle up without closing it.
  int release() { return std::exchange(handle_, -1); }

 private:
  void close_quietly();
  int handle_ = -1;
};

}  // namespace corvina
