#pragma once
// A moment given in local time, as the tests set host file times.
#include <ctime>

namespace corvina::test {

inline std::time_t local_time(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;
  return std::mktime(&when);
}

}  // namespace corvina::test
