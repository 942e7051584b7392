#pragma once

#include <algorithm>

// Readers of PDF take a page side of up to 14,400 units of 1/72 inch (200 inches) in the
// default user space; a larger page is clamped or refused. Such a page keeps its printed size
// by a larger unit (PDF 1.6: /UserUnit on the page, in 1/72 inch), with its MediaBox and its
// content written in that unit. The PDF writers (the export, the PDF-file printer and a queue
// printing into a file) take the unit from here, so a page comes out the same from each.
inline constexpr double kPdfMaxPageSide = 14400;

// The unit of a page `width` by `height` points: 1 while both sides are within the bound in
// whole points (a paper of 5080 mm is 14,400 points, to the hundredth a millimetre's pixels
// give it, and Qt's engine writes whole points); otherwise the
// smallest divisor of 600 that brings both within it, so that the PDF-file printer's 600 dots
// per inch stay whole dots per inch of the page drawn in that unit.
inline int PdfPageUnit(double width, double height)
{
    const double side = std::max(width, height);
    if (!(side >= kPdfMaxPageSide + 0.5))
        return 1;
    for (int unit = 2; unit < 600; ++unit)
        if (600 % unit == 0 && side / unit <= kPdfMaxPageSide)
            return unit;
    return 600;
}
