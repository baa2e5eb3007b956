#pragma once
// Sort orders of the listing.
#include "listing/entry_line.h"

namespace corvina {

void sort_listing(dir_view& view, const mark_totals& totals);
int compare_by_date(const entry_line& a, const entry_line& b);
int compare_alpha(const entry_line& a, const entry_line& b);
int compare_by_time(const entry_line& a, const entry_line& b);
int compare_by_ext(const entry_line& a, const entry_line& b);
int compare_by_size(const entry_line& a, const entry_line& b);

// The name of a sort order as the status panel and the printout show it ("None ",
// "Date ", "Alpha", "Time ", "Ext  ", "Size "), or "" for any other code.
const char* sort_order_name(int order);

}  // namespace corvina
