/*
 * Packs local time into DOS date and time words, clamped to the years they can hold, and unpacks
 * such words through mktime.
 */
#include "platform/dos/dos_dates.h"

namespace corvina::platform {

DosStamp dos_stamp(std::time_t when) {
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return when < 0 ? dos_stamp_first : dos_stamp_last;
  const int year = local.tm_year + 1900;
  if (year < 1980) return dos_stamp_first;
  if (year > 2107) return dos_stamp_last;
  DosStamp stamp;
  // 15 March 1994 gives 14 << 9 | 3 << 5 | 15, which is 0x1C6F.
  stamp.date = static_cast<std::uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // A leap second (60) still fits the 0-29 field once halved.
  const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
  return stamp;
}

std::time_t host_time(DosStamp stamp, int year) {
  std::tm local{};
  local.tm_year = year != 0 ? year - 1900 : (stamp.date >> 9) + 80;
  local.tm_mon = ((stamp.date >> 5) & 0x0F) - 1;
  local.tm_mday = stamp.date & 0x1F;
  local.tm_hour = stamp.time >> 11;
  local.tm_min = (stamp.time >> 5) & 0x3F;
  local.tm_sec = (stamp.time & 0x1F) * 2;
  // Lets mktime find out whether daylight saving applies on that date; 0 would shift summer times
  // by an hour.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace corvina::platform
