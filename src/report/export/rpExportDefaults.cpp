#include "rpExportDefaults.h"

#include "rpExportHTML.h"
#include "rpExportPDF.h"
#include "rpExportRTF.h"
#include "rpExportXLS.h"

void ApplyDeviceFrameSettings(TrpPDFExport& filter)
{
    filter.UseFileCache = true;
    filter.ShowProgress = true;
    filter.OverwritePrompt = true; // a file of the name chosen is replaced only after a yes
    filter.DataOnly = false;
    filter.PrintOptimized = false;
    filter.Outline = false;
    filter.Background = false;
    filter.HTMLTags = true;
    filter.Quality = 95;
    filter.Author = QStringLiteral("RedaVedera");
    filter.Subject = QStringLiteral("RedaVedera PDF export");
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
    filter.FixedWidth = true;
    filter.Background = false;
    filter.Centered = false;
    filter.Print = false;
    filter.EmptyLines = true;
    filter.PictureType = gpPNG;
    filter.UseFileCache = true;
    filter.ShowProgress = true;
    filter.OverwritePrompt = true; // a file of the name chosen is replaced only after a yes
    filter.DataOnly = false;
}

void ApplyDeviceFrameSettings(TrpRTFExport& filter)
{
    filter.PictureType = gpPNG;
    filter.Wysiwyg = true;
    filter.Creator = QStringLiteral("RedaVedera");
    filter.SuppressPageHeadersFooters = false;
    filter.HeaderFooterMode = hfText;
    filter.AutoSize = false;
    filter.UseFileCache = true;
    filter.ShowProgress = true;
    filter.OverwritePrompt = true; // a file of the name chosen is replaced only after a yes
    filter.DataOnly = false;
}

void ApplyDeviceFrameSettings(TrpXLSExport& filter)
{
    filter.ExportEMF = true;
    filter.Background = true;
    filter.FastExport = true;
    filter.PageBreaks = true;
    filter.EmptyLines = true;
    filter.AsText = false;
    filter.SuppressPageHeadersFooters = false;
    filter.UseFileCache = true;
    filter.ShowProgress = true;
    filter.OverwritePrompt = true; // a file of the name chosen is replaced only after a yes
    filter.DataOnly = false;
}
