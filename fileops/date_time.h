#pragma once
// The date and time command: each marked file gets a new last-written date and time,
// typed over the date and time columns of its row on the highlight bar.
#include "listing/entry_line.h"
#include "ui/layout.h"

namespace corvina {

// The date field "mm/dd/yy" (month and day blank-padded or with a leading zero, as
// the listing writes them). A two-digit year of 80 to 99 stands for 1980 to 1999, of
// 00 to 79 for 2000 to 2079, the years a DOS date word holds that two digits can
// name. Returns the DOS date word, with the month, the day and the years since 1980,
// or -1 when the text is no valid date (nothing is given back then). The text is
// left as it was.
int parse_date(const char* text, int& month, int& day, int& years_since_1980);

// The time field "hh:mmx": an hour of 1 to 12, a minute of 0 to 59 and "a" or "p"
// (either case). Returns the DOS time word with the seconds 0, or -1 when the text
// is no valid time.
int parse_time(const char* text);

// 0 when it went through the marked rows or was stopped, -1 when nothing was marked
// and the highlighted row cannot be marked (not a file).
int edit_date_time(DirView& view, LayoutPos& pos, const LayoutColors& colors, MarkTotals& totals);

}  // namespace corvina
