// Every option of every export at each of its values, through rptool export and read back by
// qpdf, poppler, Pillow, Python's HTML parser and openpyxl (the table is ExportOptionRows.h).

#include "ExportOptionRows.h"

#include <gtest/gtest.h>

using namespace exportoptions;

TEST(ExportOptions, EveryPdfOptionAtEachValue)
{
    CheckRows(PdfExport());
}

TEST(ExportOptions, EveryRtfOptionAtEachValue)
{
    CheckRows(RtfExport());
}

TEST(ExportOptions, EveryHtmlOptionAtEachValue)
{
    CheckRows(HtmlExport());
}

TEST(ExportOptions, EveryXlsxOptionAtEachValue)
{
    CheckRows(XlsxExport());
}
