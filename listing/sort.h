#pragma once
// Sort orders of the listing.
#include "listing/entry_line.h"
#include "listing/row_facts.h"

namespace corvina {

void sort_listing(dir_view& view, const MarkTotals& totals);
// Each is negative, zero or positive as `a` sorts before, with or after `b`.
int compare_by_date(row_view a, row_view b);
int compare_alpha(row_view a, row_view b);
int compare_by_time(row_view a, row_view b);
int compare_by_ext(row_view a, row_view b);
int compare_by_size(row_view a, row_view b);

// The name of a sort order as the status panel and the printout show it ("None ",
// "Date ", "Alpha", "Time ", "Ext  ", "Size "), or "" for any other code.
const char* sort_order_name(int order);

}  // namespace corvina
