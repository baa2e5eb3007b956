#pragma once
// DOS date and time words, from and to host times, in local time.
#include <cstdint>
#include <ctime>

namespace corvina::platform {

struct DosStamp {
  std::uint16_t date = 0;  // year - 1980 in bits 15-9, month 8-5, day 4-0
  std::uint16_t time = 0;  // hour in bits 15-11, minute 10-5, seconds / 2 in 4-0
};

// The first and last moments DOS can store.
inline constexpr DosStamp dos_stamp_first{(0 << 9) | (1 << 5) | 1, 0};
inline constexpr DosStamp dos_stamp_last{(127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29};

// Seconds are rounded down to even; times before 1980 give the first stamp, after
// 2107 the last.
DosStamp dos_stamp(std::time_t when);
// The host time of a stamp, in local time. Out-of-range fields are normalised as
// mktime does. A `year` other than 0 stands in for the stamp's own year, so that a
// date can name a year a DOS date word cannot hold.
std::time_t host_time(DosStamp stamp, int year = 0);

}  // namespace corvina::platform
