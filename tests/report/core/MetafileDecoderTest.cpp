// The metafile decoder's one table: every hostile metafile refused with exactly its fault at
// its record, each bound of the decoder met just inside (the picture decodes) and just past
// (refused with the bound's fault at the record that passes it), and sound pictures decoded:
// the tests' own, the fuzz seeds, what the program's metafile writer makes, and what
// LibreOffice Draw made of the drawings of the picture tests (tests/report/export/data/metafiles).

#include "HeavyMetafiles.h"
#include "HostileMetafiles.h"
#include "MetafileBytes.h"
#include "ParamName.h"

#include "report/core/gui/Metafile.h"
#include "report/core/gui/DrawMetafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace metafiletest;

namespace {

struct DecoderCase {
    std::string name;
    std::function<QByteArray()> bytes;
    MetafileFault fault;
    int64_t record;     // the record at fault, 0 the header, -1 none
    bool inked = false; // a sound picture: drawn, it puts ink on the device
};

void PrintTo(const DecoderCase& c, std::ostream* out)
{
    *out << c.name;
}

const char* FaultName(MetafileFault fault)
{
    switch (fault) {
    case MetafileFault::None:
        return "None";
    case MetafileFault::NotMetafile:
        return "NotMetafile";
    case MetafileFault::BadHeader:
        return "BadHeader";
    case MetafileFault::Truncated:
        return "Truncated";
    case MetafileFault::BadRecord:
        return "BadRecord";
    case MetafileFault::TooManyRecords:
        return "TooManyRecords";
    case MetafileFault::TooLarge:
        return "TooLarge";
    case MetafileFault::BadFrame:
        return "BadFrame";
    case MetafileFault::NotConverted:
        return "NotConverted";
    case MetafileFault::BitmapTooLarge:
        return "BitmapTooLarge";
    case MetafileFault::BitmapsTooLarge:
        return "BitmapsTooLarge";
    case MetafileFault::RegionTooLarge:
        return "RegionTooLarge";
    }
    return "?";
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- The bounds, each a pair of rows

// An EMF of `records` records after its header, the end record the last of them: SAVEDC
// records, the smallest there are.
QByteArray EmfOfRecords(int64_t records)
{
    QByteArray saves;
    saves.reserve(qsizetype(records - 1) * 8);
    for (int64_t i = 1; i < records; ++i)
        saves += Words({33, 8});
    return EmfBuilder(10, 10).Raw(saves, int(records - 1)).Bytes();
}

// A WMF of `records` records after its headers, the end record the last: its window origin and
// extent, then SAVEDC records of three words.
QByteArray WmfOfRecords(int64_t records)
{
    WmfBuilder wmf(10, 10);
    QByteArray saves;
    saves.reserve(qsizetype(records - 3) * 6);
    for (int64_t i = 3; i < records; ++i) {
        AppendLE(saves, 3, 4);
        AppendLE(saves, 0x001E, 2);
    }
    return wmf.Raw(saves).Bytes();
}

// A stretched bitmap of 8 x 8 24-bit pixels whose record says its bits are `bits` bytes long
// (192 hold its rows).
QByteArray EmfBitmapOfBits(uint32_t bits)
{
    return EmfBuilder(100, 100)
        .Raw(Lying(EmfStretchDib(QRect(0, 0, 80, 80), 8, 8, Solid(8, 8, 0xFF0000)), 60, bits))
        .Bytes();
}

// "ABCD" whose characters start `at` bytes into a record of 100 (the advances at 84 to 100).
QByteArray EmfTextAt(uint32_t at)
{
    return EmfBuilder(100, 100).Raw(Lying(EmfText(5, 5, QStringLiteral("ABCD"), {10}), 48, at)).Bytes();
}

// A WMF whose box is `units` wide at `inch` units per inch.
QByteArray WmfWide(int16_t units, uint16_t inch)
{
    return WmfBuilder(units, 100, inch).Bytes();
}

// An EMF whose frame is `right` hundredths of a millimetre wide.
QByteArray EmfWide(int32_t right)
{
    return EmfBuilder(200, 100).Frame(right, 2645).Bytes();
}

// A WMF polygon of three points whose count says `count`.
QByteArray WmfTriangle(uint16_t count)
{
    return WmfBuilder(100, 100).Record(0x0324, {count, 0, 0, 50, 0, 25, 50}).Bytes();
}

// Two triangles in an EMF poly-polygon whose second count says `second` and whose total says
// `total` (3 and 6 tell the truth).
QByteArray EmfTwoTriangles(uint32_t second, uint32_t total)
{
    const QByteArray polygons = EmfPolyPolygon16({{{0, 0}, {50, 0}, {25, 50}}, {{60, 0}, {90, 0}, {75, 40}}});
    return EmfBuilder(100, 100).Raw(Lying(Lying(polygons, 36, second), 28, total)).Bytes();
}

// `count` one-bit bitmaps of `width` x `height`, each stretched into the picture.
QByteArray EmfMonoBitmaps(int count, int width, int height)
{
    EmfBuilder emf(100, 100);
    const QByteArray record = EmfStretchDib(QRect(0, 0, 100, 100), width, height, MonoDib(width, height));
    for (int i = 0; i < count; ++i)
        emf.Raw(record);
    return emf.Bytes();
}

// A clip region of `count` rectangles of a pixel, row by row as GDI lists them.
QByteArray EmfClipOfRects(int count)
{
    std::vector<QRect> rects;
    rects.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rects.push_back(QRect(i % 256 * 2, i / 256 * 2, 1, 1));
    return EmfBuilder(100, 100).Raw(EmfClipRegion(5, rects)).Bytes();
}

// An EMF of exactly `size` bytes: a comment (not played) fills what the picture leaves.
QByteArray EmfOfBytes(qsizetype size)
{
    const qsizetype rest = size - EmfBuilder(10, 10).Bytes().size();
    QByteArray comment = Words({70, uint32_t(rest), uint32_t(rest - 12)});
    comment.resize(rest, '\0');
    return EmfBuilder(10, 10).Raw(comment).Bytes();
}

// A pen of EXTCREATEPEN with `entries` entries of its own dash style.
QByteArray EmfPenOfEntries(uint32_t entries)
{
    QByteArray pen = Words({1, 0, 0, 0, 0, 0x00010007u /* PS_USERSTYLE, geometric */, 1, 0, 0, 0, entries});
    for (uint32_t i = 0; i < entries; ++i)
        pen += Words({2});
    return EmfBuilder(100, 100).Raw(RecordBuilder::Emf(95).Bytes(pen).Take()).Bytes();
}

std::vector<DecoderCase> BoundCases()
{
    using F = MetafileFault;
    const int64_t most = kMaxMetafileRecords;
    const int perBitmap = int(kMaxMetafileBitmapPixels / 4096); // rows of a 4096-pixel-wide bitmap at the limit
    const int bitmaps = int(kMaxMetafileBitmapBudget / kMaxMetafileBitmapPixels);
    const int regionRects = int(kMaxMetafileRegionRects);
    return {
        {"bound: EMF records, as many as allowed", [=] { return EmfOfRecords(most); }, F::None, -1},
        {"bound: EMF records, one too many", [=] { return EmfOfRecords(most + 1); }, F::TooManyRecords, most + 1},
        {"bound: WMF records, as many as allowed", [=] { return WmfOfRecords(most); }, F::None, -1},
        {"bound: WMF records, one too many", [=] { return WmfOfRecords(most + 1); }, F::TooManyRecords, most + 1},
        {"bound: EMF bitmap bits holding its rows", [] { return EmfBitmapOfBits(192); }, F::None, -1},
        {"bound: EMF bitmap bits a byte short of its rows", [] { return EmfBitmapOfBits(191); }, F::BadRecord, 1},
        {"bound: EMF text ending with its record", [] { return EmfTextAt(92); }, F::None, -1},
        {"bound: EMF text ending past its record", [] { return EmfTextAt(94); }, F::BadRecord, 1},
        {"bound: EMF frame as wide as allowed", [] { return EmfWide(2645833); }, F::None, -1},
        {"bound: EMF frame wider than allowed", [] { return EmfWide(2645834); }, F::BadFrame, 0},
        {"bound: WMF frame as wide as allowed", [] { return WmfWide(31250, 30); }, F::None, -1},
        {"bound: WMF frame wider than allowed", [] { return WmfWide(31251, 30); }, F::BadFrame, 0},
        {"bound: WMF frame of one pixel", [] { return WmfWide(1, 96); }, F::None, -1},
        {"bound: WMF frame of less than a pixel", [] { return WmfWide(1, 97); }, F::BadFrame, 0},
        {"bound: WMF polygon holding its points", [] { return WmfTriangle(3); }, F::None, -1},
        {"bound: WMF polygon claiming a point more", [] { return WmfTriangle(4); }, F::BadRecord, 3},
        {"bound: EMF poly-polygon whose counts add up", [] { return EmfTwoTriangles(3, 6); }, F::None, -1},
        {"bound: EMF poly-polygon whose counts add up to one more", [] { return EmfTwoTriangles(4, 6); }, F::BadRecord,
         1},
        {"bound: EMF poly-polygon claiming a point more than it holds", [] { return EmfTwoTriangles(4, 7); },
         F::BadRecord, 1},
        {"bound: EMF bitmap of as many pixels as allowed", [=] { return EmfMonoBitmaps(1, 4096, perBitmap); }, F::None,
         -1},
        {"bound: EMF bitmap of a row more", [=] { return EmfMonoBitmaps(1, 4096, perBitmap + 1); }, F::BitmapTooLarge,
         1},
        {"bound: EMF bitmaps of as many pixels together as allowed",
         [=] { return EmfMonoBitmaps(bitmaps, 4096, perBitmap); }, F::None, -1},
        {"bound: EMF bitmaps of a bitmap more", [=] { return EmfMonoBitmaps(bitmaps + 1, 4096, perBitmap); },
         F::BitmapsTooLarge, bitmaps + 1},
        {"bound: EMF region of as many rectangles as allowed", [=] { return EmfClipOfRects(regionRects); }, F::None,
         -1},
        {"bound: EMF region of a rectangle more", [=] { return EmfClipOfRects(regionRects + 1); }, F::RegionTooLarge,
         1},
        {"bound: EMF pen of as many style entries as allowed", [] { return EmfPenOfEntries(16); }, F::None, -1},
        {"bound: EMF pen of a style entry more", [] { return EmfPenOfEntries(17); }, F::BadRecord, 1},
        {"bound: a metafile of as many bytes as allowed", [] { return EmfOfBytes(kMaxMetafileBytes); }, F::None, -1},
        {"bound: a metafile of a byte more", [] { return EmfOfBytes(kMaxMetafileBytes + 4); }, F::TooLarge, -1},
    };
}

// --- Sound pictures

// A drawing of the program's metafile writer: shapes with a hatched brush, Latin and Cyrillic
// text, a bitmap and a clip.
MetafileDrawing WriterDrawing()
{
    MetafileCanvas canvas(QSize(200, 100));
    QPainter painter(&canvas);
    painter.setBrush(QBrush(Qt::red, Qt::DiagCrossPattern));
    painter.drawEllipse(QRectF(10, 10, 80, 60));
    painter.setClipRect(QRectF(100, 0, 100, 100));
    painter.setBrush(Qt::blue);
    painter.drawRect(QRectF(90, 10, 60, 40));
    painter.setClipping(false);
    painter.setFont(QFont(QStringLiteral("Arial"), 12));
    painter.drawText(QPointF(10, 90), QStringLiteral("Latin Счётчик"));
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    painter.drawImage(QRectF(160, 60, 30, 30), bitmap);
    painter.end();
    return canvas.TakeDrawing();
}

std::vector<DecoderCase> SoundCases()
{
    std::vector<DecoderCase> cases = {
        {"sound: the sample EMF", [] { return SampleEmf(); }, MetafileFault::None, -1},
        {"sound: the sample WMF", [] { return SampleWmf(); }, MetafileFault::None, -1},
        {"sound: the metafile writer's EMF", [] { return WriteEnhancedMetafile(WriterDrawing()); }, MetafileFault::None,
         -1},
        {"sound: the metafile writer's WMF", [] { return WriteWindowsMetafile(WriterDrawing()); }, MetafileFault::None,
         -1},
    };
    // The inputs the fuzzer found (a hang, a crash) decode, and must be drawn, but are made of
    // whatever bytes broke the player: nothing says they show anything.
    const QStringList foundByFuzzer = {QStringLiteral("gradient-far-triangles.emf"),
                                       QStringLiteral("turned-default-font-text.emf")};
    const QDir seeds(QStringLiteral(DAX_FUZZ_CORPUS_DIR "/metafile"));
    for (const QString& name : seeds.entryList(QDir::Files, QDir::Name)) {
        const QString path = seeds.filePath(name);
        cases.push_back({"sound: the fuzz seed " + name.toStdString(), [path] { return ReadFile(path); },
                         MetafileFault::None, -1, !foundByFuzzer.contains(name)});
    }
    const QDir made(QStringLiteral(DAX_METAFILE_DATA "/libreoffice"));
    for (const QString& name : made.entryList(QDir::Files, QDir::Name)) {
        const QString path = made.filePath(name);
        cases.push_back({"sound: LibreOffice's " + name.toStdString(), [path] { return ReadFile(path); },
                         MetafileFault::None, -1, true});
    }
    return cases;
}

std::vector<DecoderCase> AllCases()
{
    std::vector<DecoderCase> cases;
    for (const HostileMetafile& m : HostileMetafiles())
        cases.push_back({std::string("hostile: ") + m.name, m.bytes, m.fault, m.record});
    for (DecoderCase& c : BoundCases())
        cases.push_back(std::move(c));
    for (DecoderCase& c : SoundCases())
        cases.push_back(std::move(c));
    return cases;
}

// The largest picture a row draws.
constexpr qsizetype kDrawnUpTo = 1024 * 1024;

class MetafileDecoder : public ::testing::TestWithParam<DecoderCase> {};

} // namespace

TEST_P(MetafileDecoder, AnswersEachFileWithItsFaultAndRecord)
{
    const DecoderCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    ASSERT_FALSE(bytes.isEmpty());
    const MetafileImage image = DecodeMetafile(bytes);
    EXPECT_EQ(FaultName(image.Fault), std::string(FaultName(c.fault)));
    EXPECT_EQ(image.Record, c.record);
    EXPECT_EQ(image.IsValid(), c.fault == MetafileFault::None);
    // A picture that decodes is drawn (but the largest ones at the bounds, whose drawing is a
    // matter of time and memory, not of a rule), and a sound one puts ink on the device.
    if (c.fault != MetafileFault::None || bytes.size() > kDrawnUpTo)
        return;
    const QSize size = image.Size.toSize().boundedTo(QSize(400, 400)).expandedTo(QSize(1, 1));
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    EXPECT_TRUE(DrawMetafile(painter, QRectF(QPointF(0, 0), QSizeF(size)), bytes));
    painter.end();
    if (c.inked) {
        bool ink = false;
        for (int y = 0; y < drawn.height() && !ink; ++y)
            for (int x = 0; x < drawn.width() && !ink; ++x)
                ink = qAlpha(drawn.pixel(x, y)) != 0;
        EXPECT_TRUE(ink) << "a sound picture drew nothing";
    }
}

// A WMF's new objects each take the lowest free slot of its table, as the system's player
// fills it: a table of 6,553 slots filled with brushes of their slot's colour, its first 655
// deleted in order and made again (colours 0xFF0000 + n), the last slot freed selected. The
// lowest free slot gives it the 655th new brush; a slot freed last taken first would give the
// first. The decoder's checks keep the same table: every record is kept.
TEST(MetafileObjectTable, NewObjectsTakeTheLowestFreeSlot)
{
    const QByteArray bytes = metafiletest::HeavyObjectTable(10);
    const MetafileImage image = DecodeMetafile(bytes);
    ASSERT_TRUE(image.IsValid()) << FaultName(image.Fault) << " at record " << image.Record;
    QImage drawn(70, 100, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    EXPECT_TRUE(DrawMetafile(painter, QRectF(0, 0, 70, 100), bytes));
    painter.end();
    EXPECT_EQ(drawn.pixel(35, 50), qRgb(0x8E, 0x02, 0xFF)); // COLORREF 0x00FF0000 + 654
}

TEST(MetafileDecoderFiles, TheTablesSoundFilesAreThere)
{
    // Seeds and LibreOffice's files are found by listing folders: an empty folder would pass
    // every row it no longer makes.
    EXPECT_GE(QDir(QStringLiteral(DAX_FUZZ_CORPUS_DIR "/metafile")).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(QDir(QStringLiteral(DAX_METAFILE_DATA "/libreoffice")).entryList(QDir::Files).size(), 8);
}

INSTANTIATE_TEST_SUITE_P(Table, MetafileDecoder, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<DecoderCase>& info) {
                             return testsupport::ParamName(info.param.name);
                         });
