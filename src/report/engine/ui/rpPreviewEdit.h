#pragma once

// The copy of a prepared page that the preview's edit command hands to the designer.

#include <memory>

class TrpReportPage;

// A new page of the page's class with the page's own settings and every object of the page
// that is not a band, each a copy standing directly on the page at its absolute position with
// its own font: the views lose their data bindings and restrictions, and a view aligned to
// the bottom or to the client area keeps its place without an alignment. The bands are left
// out, so the designer shows the page as printed, every row in place. Objects whose names
// repeat on the page (rows printed from the same band) keep their names once the copy is in a
// report only after `NameRepeatsApart` has given the repeats names of their own.
std::unique_ptr<TrpReportPage> FlattenedPageCopy(const TrpReportPage& page);

// Gives every object of the page whose name an earlier object of the page already has the
// next free name of its kind, so that no object is taken for another in a report.
void NameRepeatsApart(TrpReportPage& page);
