// The disk figures, the amounts and the status panel.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "listing/marking.h"
#include "listing/sort.h"
#include "platform/machine.h"
#include "errors/dos_call.h"
#include "ui/primitives.h"

namespace corvina {

namespace {

constexpr std::size_t amount_width = 11;

// "1234567" -> "1,234,567"; a leading "-" stays in front.
std::string group_thousands(const std::string& digits) {
  const std::size_t sign = digits.starts_with('-') ? 1 : 0;
  std::string grouped = digits.substr(0, sign);
  const std::size_t count = digits.size() - sign;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) grouped += ',';
    grouped += digits[sign + i];
  }
  return grouped;
}

std::string whole_number(double value) {
  char text[512];
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

struct AmountUnit {
  double bytes;
  const char* name;
};
constexpr AmountUnit amount_units[] = {
    {1e6, "MB"}, {1e9, "GB"}, {1e12, "TB"}, {1e15, "PB"}, {1e18, "EB"}, {1e21, "ZB"}, {1e24, "YB"},
};

// Too large for the exact form: whole units, the first unit that brings the count
// below a million, the remainder dropped.
std::string scaled_amount(double value) {
  const double magnitude = std::fabs(value);
  for (const AmountUnit& unit : amount_units) {
    const double count = std::floor(magnitude / unit.bytes);
    if (count < 1e6) {
      return group_thousands(whole_number(value < 0 ? -count : count)) + " " + unit.name;
    }
  }
  return "too large";
}

// " %3d Files   " and " %3d Marked  ": the count and its label in the 13 places
// before the amount. A count of more digits (a listing may hold 32,767 rows) takes
// the blanks after the label, one blank staying, and then the blank before it.
std::string counted(int count, const char* label) {
  constexpr std::size_t width = 13;
  char text[32];
  std::snprintf(text, sizeof text, " %3d %s", count, label);
  std::string shown = text;
  if (shown.size() >= width) shown.erase(0, 1);
  shown.resize(std::max(shown.size() + 1, width), ' ');
  return shown;
}

}  // namespace

void format_amount(double value, char* text) {
  std::string shown;
  if (!std::isfinite(value)) {
    shown = "unknown";
  } else {
    shown = group_thousands(whole_number(value));
    if (shown.size() > amount_width) shown = scaled_amount(value);
  }
  std::snprintf(text, amount_width + 1, "%s", shown.c_str());
}

bool disk_figures_known(const MarkTotals& totals) {
  return totals.total_bytes >= 0 && totals.free_bytes >= 0;
}

void set_disk_figures(MarkTotals& totals, const platform::DiskFree& disk) {
  const double cluster = static_cast<double>(disk.sectors_per_cluster) * static_cast<double>(disk.bytes_per_sector);
  totals.total_bytes = cluster * static_cast<double>(disk.total_clusters);
  totals.free_bytes = cluster * static_cast<double>(disk.available_clusters);
  totals.used_bytes = totals.total_bytes - cluster * static_cast<double>(disk.free_clusters);
}

void refresh_disk_figures(MarkTotals& totals) {
  platform::DiskFree disk;
  // A drive that cannot answer leaves no record behind.
  const bool known = critical_call([&] { return platform::machine().dos.disk_free(0, disk); }).value;
  if (!known) {
    totals.total_bytes = totals.free_bytes = totals.used_bytes = disk_figure_unknown;
    return;
  }
  set_disk_figures(totals, disk);
}

void draw_status_panel(const LayoutColors& colors, const LayoutPos& pos,
                       const MarkTotals& totals, const DirView& view) {
  // Figures that cannot be had show as "unknown" (format_amount of a NaN).
  const double no_figure = std::nan("");
  const bool disk_known = disk_figures_known(totals);
  auto amount = [](double value) {
    std::array<char, amount_width + 1> text{};
    format_amount(value, text.data());
    return text;
  };
  auto disk = [&](double value) { return amount(disk_known ? value : no_figure); };
  auto line = [&](int i) { place_cursor(pos.status_col, pos.status_row + i); };

  set_text_attr(colors.status_color);
  line(0);
  write_format(" Total Space %-11s ", disk(totals.total_bytes).data());
  line(1);
  write_format(" Space Used  %-11s ", disk(totals.used_bytes).data());
  line(2);
  write_format(" Free Space  %-11s ", disk(totals.free_bytes).data());
  line(3);
  write_format("%s%-11s ", counted(view.row_count - view.first_sortable, "Files").c_str(),
               amount(totals.listing_bytes).data());
  line(4);
  write_format("%s%-11s ", counted(totals.marked_count, "Marked").c_str(),
               amount(totals.marked_bytes).data());
  line(5);
  // An unknown order shows no name: blanks in its place.
  write_format(" Sort Order  %-5s       ", sort_order_name(totals.sort_order));
  place_cursor(0, 0);
}

}  // namespace corvina
