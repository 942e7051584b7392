#pragma once

// Helpers the units of the prepared-page store share.

#include "report/core/NumberText.h"
#include "report/model/rpXML.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <limits>

class TrpReport;

namespace previewpages {

// An export or a printing that failed: its reason joins the report's errors, which the report's
// error handling reports (a box, the error list, or raised).
void ReportOutputFailure(TrpReport* report, const QString& reason);

// Hands the heap's free pages back to the system (glibc's malloc_trim; nothing elsewhere). A
// print dialog, a job or an export leaves megabytes of the heap free (the dialog's widgets, the
// pages rebuilt one after another, the printer's page streams, an export's matrix of cells)
// that malloc would otherwise keep for the process after the preview no longer needs them.
void ReturnFreedMemory();
// How many times ReturnFreedMemory has run in this process: what tells a test that a road gives
// the heap back at its end, which no test could see from the heap itself without timing it.
uint64_t FreedMemoryReturns();
// How many of a page's views have been looked at to find those under pictures that combine what
// they draw with what lies under them (on paper) since the program started: what the page's
// grid spares a page of many stamps is counted, not timed.
uint64_t ViewsLookedAtUnder();

// The number of an attribute the store writes itself (page indexes, positions, logical page
// numbers): `fallback` when it is empty or no 32-bit integer.
inline int32_t IntProp(const TrpXMLItem* item, QStringView name, int32_t fallback = 0)
{
    int64_t value = 0;
    const QString text = item->Prop(name);
    if (text.isEmpty() || !TextToInt64(text, value) || value < std::numeric_limits<int32_t>::min()
        || value > std::numeric_limits<int32_t>::max())
        return fallback;
    return static_cast<int32_t>(value);
}

// Whether an attribute holds a 32-bit integer (empty when `emptyAllowed`).
inline bool IsIntProp(const TrpXMLItem* item, QStringView name, bool emptyAllowed)
{
    const QString text = item->Prop(name);
    if (text.isEmpty())
        return emptyAllowed;
    int64_t value = 0;
    return TextToInt64(text, value) && value >= std::numeric_limits<int32_t>::min()
           && value <= std::numeric_limits<int32_t>::max();
}

inline QString IntText(int64_t value)
{
    return QString::number(value);
}

} // namespace previewpages
