#pragma once

// Every cache a preview, a print or an export fills, by its own count of entries and bytes (not
// the process's memory), with the roads that fill it, and a report that fills each of them on
// those roads: a photograph, an opaque stamp ANDed onto its white background, metafile text in a
// face that lacks its Armenian letters, Arabic text shaped (with the ligature of lam and alef),
// and the row's number, on every row.
// A road gives back what it took when it ends (a preview closed, a print or an export done): a
// Clear() that does nothing, or a road that skips a release, leaves that cache's row above zero.

#include "MetafileBytes.h"
#include "NoiseImages.h"

#include "report/core/gui/DerivedFaces.h"
#include "report/core/gui/DeviceImages.h"
#include "report/core/gui/DrawMetafile.h"
#include "report/core/gui/MetafilePlayer.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpGraphicUtils.h"

#include <functional>
#include <vector>

namespace keptcaches {

enum Road : unsigned { kPreview = 1, kPrint = 2, kExport = 4 };

inline const char* RoadName(Road road)
{
    return road == kPreview ? "a preview closed" : road == kPrint ? "a print done" : "an export done";
}

struct Kept {
    const char* name;
    unsigned roads; // the roads that fill it
    std::function<TrpKeptCount()> count;
    // An export from the preview keeps the page the preview shows, rebuilt: one entry stays.
    bool shownPageStays = false;
};

// Every cache, the store's pages rebuilt to draw them among them.
inline std::vector<Kept> EveryCache(const TrpPreviewPages& store)
{
    return {
        {"decoded pictures", kPreview | kPrint | kExport, KeptDrawnPicturesCount},
        {"bitmaps kept for paper", kPrint, KeptDeviceImagesCount},
        {"decoded metafiles", kPreview | kPrint | kExport, KeptMetafilesCount},
        {"stamps flattened over their background", kPrint, KeptFlattenedCount},
        {"faces metafile text fell back on", kPreview | kPrint | kExport, KeptMetafileFallbackFacesCount},
        {"fonts text was shaped in", kPreview | kPrint | kExport, KeptShapingFacesCount},
        {"faces made for the text",
         kPrint,
         [] {
             const TrpMadeFacesUse use = MadeFacesUse();
             return TrpKeptCount{use.Faces + use.Copies, use.Bytes};
         }},
        {"letters a glyph of several reads as", kPrint,
         [] {
             const TrpMadeFacesUse use = MadeFacesUse();
             return TrpKeptCount{use.Sequences, use.SequenceBytes};
         }},
        // Only a face whose hinting programs fail fills it (PdfFilePrinterTest prints one).
        {"faces read without their hinting programs", 0,
         [] {
             const TrpMadeFacesUse use = MadeFacesUse();
             return TrpKeptCount{use.UnhintedFaces, use.UnhintedBytes};
         }},
        {"pages rebuilt to draw them", kPreview | kExport,
         [&store] { return TrpKeptCount{store.CachedPages(), store.CachedPageBytes()}; }, true},
    };
}

// Lets go of what preparing the report filled (its text is shaped as it is laid out), so that
// each road is seen to fill what it fills.
inline void ForgetEveryCache(TrpPreviewPages& store)
{
    store.ReleasePageCache();
    ForgetDrawnPictures();
    ForgetShapingFaces();
    ReleasePrintedFaces();
}

// `rows` rows (ten a page), each a photograph, an opaque stamp ANDed onto its white background, a metafile of
// Armenian text in a face without Armenian letters, an Arabic memo and the row's number.
inline void BuildReport(TrpReport& report, int rows = 4)
{
    report.EngineOptions().DoublePass = false;
    report.ShowProgress = false;
    auto* page = new TrpReportPage(&report);
    page->SetName(QStringLiteral("Page1"));
    page->LeftMargin = page->RightMargin = page->TopMargin = page->BottomMargin = 10;
    auto* band = new TrpMasterData(page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 700, 100);
    band->SetRowCount(rows);
    auto* photo = new TrpPictureView(band);
    photo->SetName(QStringLiteral("Photo"));
    photo->SetBounds(0, 0, 120, 80);
    TrpPicture jpeg;
    jpeg.SetData(QStringLiteral("JPEG"), testsupport::ImageFileBytes(testsupport::PhotoImage(240, 160, 7), "JPEG"));
    photo->SetPicture(jpeg);
    auto* stamp = new TrpPictureView(band);
    stamp->SetName(QStringLiteral("Stamp"));
    // Of whole printer's dots (600 an inch), so that every row draws it alike.
    stamp->SetBounds(144, 0, 96, 48);
    stamp->Color = clWhite;
    TrpPicture emf;
    emf.SetData(QStringLiteral("EMF"), metafiletest::AndedStamp({96, 48}, {8, 8, 24, 24}));
    stamp->SetPicture(emf);
    auto* label = new TrpPictureView(band);
    label->SetName(QStringLiteral("Label"));
    label->SetBounds(144, 52, 160, 40);
    metafiletest::EmfBuilder text(160, 40);
    text.Raw(metafiletest::EmfFont(1, 16, QStringLiteral("Liberation Sans")));
    text.Raw(metafiletest::EmfText(4, 8, QStringLiteral("Հայերեն"), {}));
    TrpPicture labelEmf;
    labelEmf.SetData(QStringLiteral("EMF"), text.Bytes());
    label->SetPicture(labelEmf);
    auto* arabic = new TrpMemoView(band);
    arabic->SetName(QStringLiteral("Arabic"));
    arabic->SetBounds(320, 52, 200, 24);
    arabic->Font().SetName(QStringLiteral("DejaVu Sans"));
    arabic->SetText(QStringLiteral("مرحبا بالعالم سلام"));
    auto* memo = new TrpMemoView(band);
    memo->SetName(QStringLiteral("Row"));
    memo->SetBounds(260, 14, 200, 20);
    memo->SetText(QStringLiteral("Строка [Line#]"));
}

} // namespace keptcaches
