#pragma once
#include "kit/report/report.h"
#include "offers/offer.h"

namespace offers {

// The layout units of the totals row: the summary band is this many units wide.
inline constexpr double kBandUnits = 681;

// The printed offer on A4: the title band (title, issuer, date, addressee, introduction line)
// on the first page, the column header and the page footer on every page, one row per line
// in list order, and the summary (the totals per currency slot, the closing text, the
// signature). The typeface and size are the run's print font, the margins the print
// settings' margins.
kit::report::Report buildOfferReport(const OfferPrint& offer);

} // namespace offers
