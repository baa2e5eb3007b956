#pragma once
// Sort orders of the listing.
#include "listing/entry_line.h"
#include "listing/row_facts.h"

namespace corvina {

void sort_listing(DirView& view, const MarkTotals& totals);
// Each is negative, zero or positive as `a` sorts before, with or after `b`.
int compare_by_date(RowView a, RowView b);
int compare_alpha(RowView a, RowView b);
int compare_by_time(RowView a, RowView b);
int compare_by_ext(RowView a, RowView b);
int compare_by_size(RowView a, RowView b);

// The name of a sort order as the status panel and the printout show it ("None ",
// "Date ", "Alpha", "Time ", "Ext  ", "Size "), or "" for any other code.
const char* sort_order_name(int order);

}  // namespace corvina
