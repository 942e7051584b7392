// The drawing work of one metafile picture, counted where it reaches the painter: each heavy
// picture (sound, within the decoder's limits, and costly to draw) is drawn on a device that
// counts what it is asked to draw (calls, points of figures, glyphs, pixels covered, clip
// rectangles) and must stay within about a second of drawing, drawn in part and saying so;
// a large picture of ordinary figures is drawn whole; the reason reaches the user through
// rptool. Counted, never timed: the times are bench/metafilework's.

#include "HeavyMetafiles.h"
#include "MetafileBytes.h"
#include "MetafilePages.h"

#include "report/core/gui/DrawMetafile.h"
#include "report/model/ModelRuntime.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

using namespace metafiletest;

namespace {

// What a painter was asked to draw.
struct DrawnWork {
    double Calls = 0;      // drawing calls
    double Points = 0;     // points of the figures, lines and polygons
    double Glyphs = 0;     // glyphs of the texts
    double Pixels = 0;     // device pixels under each call's figure (with its pen), summed
    double ClipRects = 0;  // rectangles of the clip regions set
};

// Such a painter's work: about a second of Qt's raster engine on this kind of machine, which
// fills a few hundred million pixels a second, strokes a few million points and shapes a few
// hundred thousand glyphs. A picture may take it all, and no more.
constexpr double kSecondOfCalls = 2e6;
constexpr double kSecondOfPoints = 1.2e7;
constexpr double kSecondOfGlyphs = 4e5;
constexpr double kSecondOfPixels = 6e8;
constexpr double kSecondOfClipRects = 1.2e7;

class CountingEngine : public QPaintEngine {
public:
    CountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
        if (state.state() & DirtyPen)
            pen_ = state.pen();
        if (state.state() & DirtyBrush)
            brush_ = state.brush();
        if (state.state() & DirtyClipRegion)
            work.ClipRects += state.clipRegion().rectCount();
        if (state.state() & DirtyClipPath)
            work.ClipRects += state.clipPath().elementCount();
    }
    void drawPath(const QPainterPath& path) override
    {
        // A line alone covers no more than its length times its pen's width.
        double stroke = -1;
        if (brush_.style() == Qt::NoBrush && pen_.style() != Qt::NoPen) {
            stroke = 0;
            for (const QPolygonF& polygon : path.toSubpathPolygons(transform_))
                for (qsizetype i = 1; i < polygon.size(); ++i)
                    stroke += QLineF(polygon[i - 1], polygon[i]).length() * (std::max(1.0, pen_.widthF()) + 1);
        }
        Figure(path.elementCount(), path.controlPointRect(), stroke);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        Figure(count, QPolygonF(QList<QPointF>(points, points + count)).boundingRect());
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            Figure(4, rects[i]);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            Figure(2, QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawPoints(const QPointF* points, int count) override { Figure(count, QRectF(points[0], QSizeF(1, 1))); }
    void drawImage(const QRectF& target, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        Figure(4, target);
        work.Pixels += double(image.width()) * image.height();
    }
    void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override { Figure(4, target); }
    void drawTextItem(const QPointF& origin, const QTextItem& item) override
    {
        // A glyph run carries no characters: its glyphs counted by its width, at a glyph a
        // quarter of an em wide at the narrowest.
        const double em = std::max(1.0, item.font().pixelSize() > 0 ? double(item.font().pixelSize())
                                                                     : item.font().pointSizeF() * 96 / 72);
        work.Glyphs += std::max(double(item.text().size()), item.width() / (em / 4));
        const double height = item.ascent() + item.descent();
        Figure(0, QRectF(origin.x(), origin.y() - item.ascent(), item.width(), height));
    }

    DrawnWork work;
    QRectF device;

private:
    // `stroke`: the pixels a line alone covers at most (negative: a figure's box).
    void Figure(double points, const QRectF& rect, double stroke = -1)
    {
        work.Calls += 1;
        work.Points += points;
        const double half = pen_.style() == Qt::NoPen ? 0 : std::max(1.0, pen_.widthF()) / 2;
        const QRectF covered = transform_.mapRect(rect).adjusted(-half, -half, half, half).intersected(device);
        if (covered.width() > 0 && covered.height() > 0)
            work.Pixels += stroke >= 0 ? std::min(stroke, covered.width() * covered.height())
                                       : covered.width() * covered.height();
    }

    QTransform transform_;
    QPen pen_;
    QBrush brush_;
};

class CountingDevice : public QPaintDevice {
public:
    explicit CountingDevice(QSize size) : size_(size) { engine_.device = QRectF(QPointF(0, 0), QSizeF(size)); }
    QPaintEngine* paintEngine() const override { return &engine_; }
    const DrawnWork& Work() const { return engine_.work; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1;
        }
    }

private:
    QSize size_;
    mutable CountingEngine engine_;
};

struct Drawn {
    DrawnWork work;
    MetafilePlayed played;
};

// The picture drawn at `scale` times its frame on a counting device of that size.
Drawn DrawCounting(const QByteArray& bytes, double scale)
{
    ModelRuntime::init();
    const QSize size(int(kHeavyWidth * scale), int(kHeavyHeight * scale));
    CountingDevice device(size);
    Drawn drawn;
    {
        QPainter painter(&device);
        EXPECT_TRUE(DrawMetafile(painter, QRectF(QPointF(0, 0), QSizeF(size)), bytes, &drawn.played));
    }
    drawn.work = device.Work();
    return drawn;
}

// A picture's pixels are counted in its own, the same on every road: drawn at `scale` times
// its own size, it may cover the square of that times a second's pixels (a PDF export draws at
// three times the screen's pixels each way, and takes up to nine seconds of filling there).
void ExpectWithinASecond(const DrawnWork& w, double scale = 1)
{
    EXPECT_LE(w.Calls, kSecondOfCalls);
    EXPECT_LE(w.Points, kSecondOfPoints);
    EXPECT_LE(w.Glyphs, kSecondOfGlyphs);
    EXPECT_LE(w.Pixels, kSecondOfPixels * scale * scale);
    EXPECT_LE(w.ClipRects, kSecondOfClipRects);
}

class HeavyPictures : public testing::TestWithParam<HeavyMetafile> {};

} // namespace

// On the screen's scale and at the three times a PDF export draws a metafile at: cut at the
// same record at both.
TEST_P(HeavyPictures, AreDrawnWithinASecondOfDrawing)
{
    const QByteArray bytes = GetParam().bytes(1);
    ASSERT_TRUE(CachedMetafile(bytes).IsValid()) << "the decoder refuses it: it is no case for the player";
    int64_t cutAt = -1;
    for (const double scale : {1.0, 3.0}) {
        SCOPED_TRACE(scale);
        const Drawn drawn = DrawCounting(bytes, scale);
        if (cutAt < 0)
            cutAt = drawn.played.RecordsPlayed;
        EXPECT_EQ(drawn.played.RecordsPlayed, cutAt) << "cut at another record at another scale";
        ExpectWithinASecond(drawn.work, scale);
        EXPECT_EQ(drawn.played.Whole, !GetParam().cut);
        // Drawn as far as its work goes, though that may end inside its first record (which then
        // does not count as drawn).
        EXPECT_GT(drawn.work.Calls, 0) << "nothing of the picture is drawn";
        if (GetParam().cut) {
            EXPECT_LT(drawn.played.RecordsPlayed, drawn.played.Records);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Metafiles, HeavyPictures, testing::ValuesIn(HeavyMetafiles()),
                         [](const testing::TestParamInfo<HeavyMetafile>& info) { return std::string(info.param.name); });

namespace {

// What a second of drawing holds of each kind of work, measured on this kind of machine with
// `metafilework --play` (Qt's raster engine at the screen's size): the budget lets a picture
// do no more than a second of each, and not much less.
constexpr double kSecondOfFillPoints = 1e7;        // points of filled figures
constexpr double kSecondOfStrokePoints = 1.67e6;   // points of lines stroked
constexpr double kSecondOfStrokedPixels = 2.78e6;  // pixels under lines through the stroker (antialiased outlines)
constexpr double kSecondOfCosmeticLength = 5e7;    // pixels of length of cosmetic lines
constexpr double kSecondOfShadingPieces = 3.34e5;  // flat pieces of gradient triangles
constexpr double kSecondOfRegionWork = 6.67e6;     // rectangles of regions read, mapped and combined
constexpr double kSecondOfSaveLevels = 3.34e5;     // device contexts saved
constexpr double kSecondOfSetClipRects = 1e7;      // rectangles of clips set on the painter
constexpr double kSecondOfCharacters = 3.34e5;     // characters of texts
constexpr double kSecondOfGlyphOutlines = 1.1e4;   // letters of an em of 256 pixels, filled as their outlines
constexpr double kSecondOfFilledPixels = 5e8;      // pixels of filled areas
// Figures of 20 points zigzagging across 900 rows of the frame, filled antialiased: 60 ms of
// processor time each (Qt's rasteriser cuts them into a band a few rows high and walks every
// edge over all its rows for each band).
constexpr double kSecondOfLongEdgedFigures = 16;

// A picture of `setup` records and then `count` like records that each take `items` of one
// kind of work, and what drawing it did of that work.
struct CostCase {
    const char* name;
    MetafileWork kind;
    std::function<QByteArray()> bytes;
    int setup;      // records before the like ones
    double items;   // work of that kind in each like record
    double second;  // what a second of drawing holds of it
    bool atPainter = false; // counted where it reaches the painter (clip rectangles), not by records
    bool onBitmap = false;  // drawn by Qt's raster engine, whose work it is, not counted by a device

    double Done(const Drawn& drawn) const
    {
        if (atPainter)
            return drawn.work.ClipRects;
        // The records drawn whole: the one the budget stopped in is not among them.
        return double(drawn.played.RecordsPlayed - setup) * items;
    }
};

void PrintTo(const CostCase& c, std::ostream* out)
{
    *out << c.name;
}

QByteArray EmfPoly16(uint32_t type, const std::vector<QPoint>& points)
{
    RecordBuilder r = RecordBuilder::Emf(type);
    r.I32(0).I32(0).I32(-1).I32(-1).U32(uint32_t(points.size()));
    for (const QPoint& p : points)
        r.I16(int16_t(p.x())).I16(int16_t(p.y()));
    return r.Take();
}

// `count` copies of `record` after `setup` (its records counted in `setupRecords`).
QByteArray LikeRecords(const QByteArray& setup, int setupRecords, const QByteArray& record, int count)
{
    EmfBuilder emf(kHeavyWidth, kHeavyHeight);
    emf.Raw(setup, setupRecords);
    QByteArray records;
    records.reserve(qsizetype(record.size()) * count);
    for (int i = 0; i < count; ++i)
        records += record;
    return emf.Raw(records, count).Bytes();
}

// The picture drawn at its frame's size on a bitmap.
Drawn DrawOnBitmap(const QByteArray& bytes)
{
    ModelRuntime::init();
    QImage image(kHeavyWidth, kHeavyHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    Drawn drawn;
    QPainter painter(&image);
    EXPECT_TRUE(DrawMetafile(painter, QRectF(image.rect()), bytes, &drawn.played));
    return drawn;
}

// `count` points zigzagging within a box of `side` pixels at (100, 100).
std::vector<QPoint> Zigzag(int count, int side)
{
    std::vector<QPoint> points;
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        points.emplace_back(100 + (i % 2) * side, 100 + (i / 2 % 2) * side);
    return points;
}

const std::vector<CostCase>& CostCases()
{
    const QByteArray brush = RecordBuilder::Emf(kEmfCreateBrush).U32(1).U32(0).U32(kRed).U32(0).Take() +
                             RecordBuilder::Emf(kEmfSelectObject).U32(1).Take() +
                             RecordBuilder::Emf(kEmfSelectObject).U32(0x80000008u).Take(); // NULL_PEN
    static const std::vector<CostCase> cases = {
        {"FillPoints", MetafileWork::PathPoints,
         [=] { return LikeRecords(brush, 3, EmfPoly16(86, Zigzag(20000, 4)), 600); }, 3, 20000, kSecondOfFillPoints},
        {"StrokePoints", MetafileWork::Strokes,
         [] { return LikeRecords(EmfWidePen(1, 0, kBlue), 3, EmfPoly16(87, Zigzag(20000, 2)), 200); }, 3, 20000,
         kSecondOfStrokePoints},
        // A line 600 pixels long through a pen 8 wide: 9 rows of pixels along it.
        {"StrokedPixels", MetafileWork::Pixels,
         [] { return LikeRecords(EmfWidePen(1, 8, kBlue), 3, EmfPoly16(87, {{50, 300}, {650, 300}}), 2000); }, 3,
         600 * 9, kSecondOfStrokedPixels},
        // A line through the stroker however thin costs as one 9 pixels wide.
        {"ThinStrokedPixels", MetafileWork::Pixels,
         [] { return LikeRecords(EmfWidePen(1, 2, kBlue), 3, EmfPoly16(87, {{50, 300}, {650, 300}}), 2000); }, 3,
         600 * 9, kSecondOfStrokedPixels},
        {"CosmeticLength", MetafileWork::Pixels,
         [] { return LikeRecords(EmfWidePen(1, 0, kBlue), 3, EmfPoly16(87, {{50, 300}, {650, 300}}), 150000); }, 3,
         600, kSecondOfCosmeticLength},
        // Triangles of a few pixels: one flat piece each.
        {"ShadingPieces", MetafileWork::Triangles,
         [] {
             std::vector<uint32_t> mesh;
             for (int t = 0; t < 10000; ++t)
                 mesh.insert(mesh.end(), {0, 1, 2});
             return LikeRecords({}, 0, EmfGradient(kGradientTriangle, {{10, 10, kRed}, {13, 10, kGreen}, {10, 13, kBlue}}, mesh),
                                100);
         },
         0, 10000, kSecondOfShadingPieces},
        // A clip region of 10,000 rectangles selected again and again: read, mapped, and
        // combined with the clip it replaces (as large), four times its rectangles.
        {"RegionRects", MetafileWork::RegionRects,
         [] {
             std::vector<QRect> rects;
             for (int i = 0; i < 10000; ++i)
                 rects.emplace_back(2 * (i % 300), 2 * (i / 300), 1, 1);
             return LikeRecords({}, 0, EmfClipRegion(5, rects), 400);
         },
         0, 4 * 10000, kSecondOfRegionWork},
        // A region of 10,000 rectangles framed again and again: read, moved four ways and met
        // with itself, less what is left, mapped (the frame of pixels is all of it): eight
        // times its rectangles, and as many to fill.
        {"FrameRegion", MetafileWork::RegionRects,
         [=] {
             std::vector<QRect> rects;
             for (int i = 0; i < 10000; ++i)
                 rects.emplace_back(2 * (i % 300), 2 * (i / 300), 1, 1);
             return LikeRecords(brush, 3, EmfRegionRecord(kEmfFrameRgn, rects, 1, QSize(1, 1)), 400);
         },
         3, 8 * 10000, kSecondOfRegionWork},
        // After a record that leaves the budget no multiple of a save's: a save, not a record,
        // finds it spent.
        {"SaveLevels", MetafileWork::SaveLevels,
         [] {
             return LikeRecords(RecordBuilder::Emf(kEmfSetBkMode).U32(1).Take(), 1, RecordBuilder::Emf(kEmfSaveDc).Take(),
                                400000);
         },
         1, 1, kSecondOfSaveLevels},
        // A clip of 10,000 rectangles set on the painter again after every restored save, for
        // a figure of a few pixels.
        {"ClipRects", MetafileWork::ClipRects,
         [=] {
             std::vector<QRect> rects;
             for (int i = 0; i < 10000; ++i)
                 rects.emplace_back(2 * (i % 300), 2 * (i / 300), 1, 1);
             const QByteArray again = RecordBuilder::Emf(kEmfSaveDc).Take() +
                                      RecordBuilder::Emf(kEmfRestoreDc).I32(-1).Take() +
                                      Words({43, 24, 0, 0, 3, 3});
             EmfBuilder emf(kHeavyWidth, kHeavyHeight);
             emf.Raw(brush, 3).Raw(EmfClipRegion(5, rects));
             QByteArray records;
             for (int i = 0; i < 3000; ++i)
                 records += again;
             return emf.Raw(records, 3 * 3000).Bytes();
         },
         0, 0, kSecondOfSetClipRects, true},
        {"Characters", MetafileWork::Characters,
         [] {
             WmfBuilder wmf(kHeavyWidth, kHeavyHeight);
             WmfFont(wmf, 0, 12, "Arial", 204);
             wmf.Objects(1);
             QByteArray records;
             for (int i = 0; i < 500; ++i)
                 records += WmfTextOut(0, int16_t(12 * (i % 80)), QByteArray(1000, 'W'));
             return wmf.Raw(records).Bytes();
         },
         4, 1000, kSecondOfCharacters},
        // Letters of an em of 256 pixels (past the glyph cache, so each is filled as its
        // outline), 500 to a record one upon another (no advances): few characters, each
        // costly, and all of them seen.
        {"GlyphOutlines", MetafileWork::GlyphOutlines,
         [] {
             const QByteArray setup = RecordBuilder::Emf(kEmfSetBkMode).U32(kTransparent).Take() +
                                      RecordBuilder::Emf(kEmfSetTextAlign).U32(6 | 24).Take() + // centre, baseline
                                      EmfFont(1, 256, QStringLiteral("Arial"));
             return LikeRecords(setup, 4, EmfText(350, 600, QString(500, QLatin1Char('M')), {0}), 60);
         },
         4, 500, kSecondOfGlyphOutlines, false, true},
        // Each edge of the figure spans 900 rows, and no two pass through the same pixels.
        {"LongEdges", MetafileWork::Pixels,
         [=] {
             std::vector<QPoint> points;
             for (int i = 0; i < 20; ++i)
                 points.emplace_back(50 + 30 * i, i % 2 == 0 ? 50 : 950);
             return LikeRecords(brush, 3, EmfPoly16(86, points), 100);
         },
         3, 1, kSecondOfLongEdgedFigures, false, true},
        {"FilledPixels", MetafileWork::Pixels,
         [=] { return LikeRecords(brush, 3, Words({43, 24, 0, 0, uint32_t(kHeavyWidth), uint32_t(kHeavyHeight)}), 1000); },
         3, double(kHeavyWidth) * kHeavyHeight, kSecondOfFilledPixels},
    };
    return cases;
}

class WorkCosts : public testing::TestWithParam<CostCase> {};

} // namespace

// Each kind of work at its cost: a picture of nothing but that work is cut by it, having done
// no more than a second of it, and at least half a second (a cost set too low lets through
// more than a second; one set far too high leaves ordinary pictures in part).
TEST_P(WorkCosts, APictureOfOneKindOfWorkIsCutAtASecondOfIt)
{
    const CostCase& c = GetParam();
    const Drawn drawn = c.onBitmap ? DrawOnBitmap(c.bytes()) : DrawCounting(c.bytes(), 1);
    EXPECT_FALSE(drawn.played.Whole);
    EXPECT_EQ(drawn.played.Exhausted, c.kind);
    const double done = c.Done(drawn);
    EXPECT_LE(done, c.second);
    EXPECT_GE(done, c.second / 2);
}

INSTANTIATE_TEST_SUITE_P(Metafiles, WorkCosts, testing::ValuesIn(CostCases()),
                         [](const testing::TestParamInfo<CostCase>& info) { return std::string(info.param.name); });

// Texts laid out whole by Qt's shaper, a thousand letters to a record, of seven scripts: each
// picture is cut by its shaped characters, having shaped no more than a second of them on the
// slowest road measured (the PDF-file printer's writer: 1.8 us a letter of seven scripts). A
// shaped letter is counted at some thirty times that (MetafileWork.h): the sanitizer and fuzzer
// builds shape at a hundredth of the speed and less, and what the budget lets through must stay
// within the fuzzer's time there. A text its face draws whole is drawn glyph by glyph, and
// counted so; and so is one that needs no shaping whose face lacks some letters (Latin ones with
// a Georgian letter, Chinese ones with Braille patterns): those are drawn from the faces that
// draw them, looked up once a script.
TEST(MetafileWork, TextsLaidOutWholeAreCutByTheirShapedCharacters)
{
    constexpr double kSecondOfShapedCharacters = 5.4e5;
    const Drawn drawn = DrawCounting(LongTextRun(LettersOfMixedScripts().left(1000), kHeavyWidth, kHeavyHeight, 2000), 1);
    EXPECT_FALSE(drawn.played.Whole);
    EXPECT_EQ(drawn.played.Exhausted, MetafileWork::ShapedCharacters);
    const double done = double(drawn.played.RecordsPlayed - 3) * 1000;
    EXPECT_GT(done, 0);
    EXPECT_LE(done, kSecondOfShapedCharacters);
    for (const QString& letters :
         {QString(1000, QLatin1Char('W')), LettersTheFaceLacks().left(1000), LettersOfChineseAndBraille().left(1000)}) {
        SCOPED_TRACE(letters.left(20).toStdString());
        const Drawn plain = DrawCounting(LongTextRun(letters, kHeavyWidth, kHeavyHeight, 2000), 1);
        EXPECT_EQ(plain.played.Exhausted, MetafileWork::Characters);
    }
}

// One record of 10,000 triangles over the whole frame: the triangles each fill the frame,
// however few pieces they are shaded with.
TEST(MetafileWork, OneGradientRecordOfTenThousandTrianglesIsBounded)
{
    const Drawn drawn = DrawCounting(FullFrameTriangles(1, 10000), 1);
    ExpectWithinASecond(drawn.work);
    EXPECT_FALSE(drawn.played.Whole);
    EXPECT_EQ(drawn.played.Exhausted, MetafileWork::Pixels);
    // What was drawn of it was drawn: the triangles before the budget ran out.
    EXPECT_GT(drawn.work.Pixels, kSecondOfPixels / 10);
}

// The budget leaves ordinary pictures whole, however many figures they hold: the record limit's
// worth of small filled rectangles and a hundred lines of text.
TEST(MetafileWork, ALargePictureOfOrdinaryFiguresIsDrawnWhole)
{
    EmfBuilder emf(kHeavyWidth, kHeavyHeight);
    emf.SolidBrush(1, kRed);
    QByteArray records;
    constexpr int kFigures = 999000;
    for (int i = 0; i < kFigures; ++i) {
        const int x = 7 * (i % 100);
        const int y = 10 * (i / 100 % 100);
        records += Words({43, 24, uint32_t(x), uint32_t(y), uint32_t(x + 5), uint32_t(y + 5)});
    }
    emf.Raw(records, kFigures);
    const Drawn figures = DrawCounting(emf.Bytes(), 1);
    EXPECT_TRUE(figures.played.Whole) << "cut at record " << figures.played.RecordsPlayed;
    EXPECT_EQ(figures.played.RecordsPlayed, figures.played.Records);

    WmfBuilder wmf(kHeavyWidth, kHeavyHeight);
    WmfFont(wmf, 0, 12, "Arial", 204);
    wmf.Objects(1);
    for (int line = 0; line < 100; ++line)
        wmf.Raw(WmfTextOut(0, int16_t(10 * line), QByteArray(100, 'A')));
    const Drawn text = DrawCounting(wmf.Bytes(), 3);
    EXPECT_TRUE(text.played.Whole);
}

// The user's road: zp3-render and print draw what the budget allows and say on stderr that the
// picture was drawn in part, and why; the exit status stays 0.
TEST(MetafileWork, Zp3RenderTellsThePictureWasDrawnInPart)
{
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("g.zp3"),
                 metafilepages::PreparedPage({{QStringLiteral("EMF"), FullFrameTriangles(1, 10000), QRectF(0, 0, 350, 500)}},
                                             {}, 520));
    const auto run = metafilepages::Rptool(
        {"zp3-render", folder.Path("g.zp3"), "--page", "1", "--out", folder.Path("g.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("нарисован не полностью"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("закрашиваемые точки"), std::string::npos) << run.err;
    const QImage page = metafilepages::ReadPicture(folder.Path("g.png"));
    ASSERT_FALSE(page.isNull());
    // The shading that was drawn is there: the page is not left white where the picture stands.
    EXPECT_GT(metafilepages::InkBox(page).width(), 100);
    // Printing says it as well.
    const auto print = metafilepages::Rptool({"print", folder.Path("g.zp3"), "--pdf", folder.Path("g.pdf")});
    ASSERT_EQ(print.status, 0) << print.err;
    EXPECT_NE(print.err.find("нарисован не полностью"), std::string::npos) << print.err;
    EXPECT_NE(print.err.find("закрашиваемые точки"), std::string::npos) << print.err;
}
