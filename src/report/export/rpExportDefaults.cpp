/*
 * Sets the device frame's export options on the four export filters, one overload per filter type.
 * Each overload first applies the file settings common to all filters through the shared helper,
 * then sets that filter's own fields. Every value is assigned outright, so calling an overload
 * again resets the filter to these settings whatever it held before.
 */
#include "rpExportDefaults.h"

#include "rpExportHTML.h"
#include "rpExportPDF.h"
#include "rpExportRTF.h"
#include "rpExportXLS.h"

namespace {

// What the device frame holds alike for every export: the file cache and the progress window
// on, a file of the name chosen replaced only after a yes, every object exported.
void ApplyFrameFileSettings(TrpCustomExportFilter& filter)
{
    // The common file settings are set first, and no overload touches these fields afterwards.
    filter.UseFileCache = true;
    filter.ShowProgress = true;
    filter.OverwritePrompt = true;
    filter.DataOnly = false;
}

} // namespace

void ApplyDeviceFrameSettings(TrpPDFExport& filter)
{
    ApplyFrameFileSettings(filter);
    filter.PrintOptimized = false;
    filter.Outline = false;
    filter.Background = false;
    filter.HTMLTags = true;
    filter.Quality = 95;
    filter.Author = QStringLiteral("RedaVedera");
    filter.Subject = QStringLiteral("RedaVedera PDF export");
    // Each named permission becomes one bit, shifted by its enum value, and any permission left
    // unnamed stays cleared.
    filter.ProtectionFlags = (1u << ePrint) | (1u << eModify) | (1u << eCopy) | (1u << eAnnot);
    filter.HideToolbar = false;
    filter.HideMenubar = false;
    filter.HideWindowUI = false;
    filter.FitWindow = false;
    filter.CenterWindow = false;
    filter.PrintScaling = false;
}

void ApplyDeviceFrameSettings(TrpHTMLExport& filter)
{
    ApplyFrameFileSettings(filter);
    filter.FixedWidth = true;
    filter.Background = false;
    filter.Centered = false;
    filter.Print = false;
    filter.EmptyLines = true;
    filter.PictureType = gpPNG;
}

void ApplyDeviceFrameSettings(TrpRTFExport& filter)
{
    ApplyFrameFileSettings(filter);
    filter.PictureType = gpPNG;
    filter.Wysiwyg = true;
    filter.Creator = QStringLiteral("RedaVedera");
    filter.SuppressPageHeadersFooters = false;
    filter.HeaderFooterMode = hfText;
    filter.AutoSize = false;
}

void ApplyDeviceFrameSettings(TrpXLSExport& filter)
{
    ApplyFrameFileSettings(filter);
    filter.ExportEMF = true;
    // Only the workbook filter turns Background on; the PDF and HTML filters turn it off.
    filter.Background = true;
    filter.FastExport = true;
    filter.PageBreaks = true;
    filter.EmptyLines = true;
    filter.AsText = false;
    filter.SuppressPageHeadersFooters = false;
}
