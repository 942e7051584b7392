// Metafile text in every background mode, on every road: each text record of both formats,
// in GDI's default background mode (no SETBKMODE), in OPAQUE and in TRANSPARENT, with and
// without ETO_OPAQUE, at three alignments, draws the word "Heat" in the text colour (blue)
// where GDI puts it, over the background colour (yellow) where GDI fills it: the character
// cells in OPAQUE mode, the record's rectangle with ETO_OPAQUE. Each row is checked by pixels
// on the screen's bitmap at scales 1, 2 and 4 (zp3-render), in the PDF export and in the
// printer's PDF file (both read back by pdftoppm). The reference is Qt's own drawing of the
// word in the face "Arial" resolves to, placed by GDI's alignment rules, and that face's cell.
// The cells alone (OPAQUE without ETO_OPAQUE) are held finer on the two PDF roads: each edge
// within a device pixel of where the screen at scale 2 puts it.

#include "HostileMetafiles.h"
#include "MetafileBytes.h"
#include "MetafilePlaying.h"
#include "MetafileRoads.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace metafiletest;
using metafileroads::Road;

namespace {

// The pictures: 200 x 56 pixels, the word in an em of 24 pixels.
constexpr int kWidth = 200;
constexpr int kHeight = 56;
constexpr int kEm = 24;
const QString kWord = QStringLiteral("Heat");
// ETO_OPAQUE's rectangle, larger than the word's cells wherever it stands.
const QRect kOpaqueRect(6, 4, 188, 48);

constexpr uint32_t kEtoOpaque = 0x2;
constexpr uint32_t kEtoSmallChars = 0x200;

enum class Form {
    ExtTextOutW,          // EMF EXTTEXTOUTW with its advances
    ExtTextOutWNoAdvances, // EMF EXTTEXTOUTW without (an offset of 0)
    ExtTextOutA,          // EMF EXTTEXTOUTA (8-bit) with its advances
    PolyTextOutW,         // EMF POLYTEXTOUTW of one text
    SmallTextOut,         // EMF SMALLTEXTOUT (8-bit, no advances)
    WmfTextOut,           // WMF TEXTOUT (no options, no advances)
    WmfExtTextOut,        // WMF EXTTEXTOUT with its advances
    WmfExtTextOutNoAdvances,
};

const char* FormName(Form form)
{
    switch (form) {
    case Form::ExtTextOutW:
        return "EXTTEXTOUTW";
    case Form::ExtTextOutWNoAdvances:
        return "EXTTEXTOUTW without advances";
    case Form::ExtTextOutA:
        return "EXTTEXTOUTA";
    case Form::PolyTextOutW:
        return "POLYTEXTOUTW";
    case Form::SmallTextOut:
        return "SMALLTEXTOUT";
    case Form::WmfTextOut:
        return "WMF TEXTOUT";
    case Form::WmfExtTextOut:
        return "WMF EXTTEXTOUT";
    case Form::WmfExtTextOutNoAdvances:
        return "WMF EXTTEXTOUT without advances";
    }
    return "?";
}

bool IsWindows(Form form)
{
    return form == Form::WmfTextOut || form == Form::WmfExtTextOut || form == Form::WmfExtTextOutNoAdvances;
}

enum class Mode { Unset, Opaque, Transparent };

const char* ModeName(Mode mode)
{
    return mode == Mode::Unset ? "no SETBKMODE" : mode == Mode::Opaque ? "OPAQUE" : "TRANSPARENT";
}

// An alignment and the reference point it is given in the picture.
struct Alignment {
    const char* name;
    uint32_t flags;
    QPoint reference;
};

const Alignment kAlignments[] = {
    {"left top", 0, {20, 14}},
    {"centre baseline", 6 | 24, {100, 36}},
    {"right bottom", 2 | 8, {180, 46}},
};

struct TextRow {
    Form form;
    Mode mode;
    bool etoOpaque;
    Alignment alignment;

    std::string Name() const
    {
        std::ostringstream name;
        name << FormName(form) << ", " << ModeName(mode) << (etoOpaque ? ", ETO_OPAQUE" : "") << ", " << alignment.name;
        return name.str();
    }
};

// The face "Arial" is drawn in, at the em of the pictures, without kerning as GDI lays out.
QFont WordFont(int em = kEm)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(em);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Each letter's advance in whole pixels, as a writer that measured the face would give them.
std::vector<int> Advances()
{
    return playertest::WholePixelAdvances(kWord, WordFont());
}

QByteArray EmfPicture(const TextRow& row)
{
    EmfBuilder emf(kWidth, kHeight);
    if (row.mode != Mode::Unset)
        emf.Record(kEmfSetBkMode, {row.mode == Mode::Opaque ? kOpaque : kTransparent});
    emf.Record(kEmfSetTextColor, {kBlue}).Record(kEmfSetBkColor, {kYellow}).Record(kEmfSetTextAlign, {row.alignment.flags});
    emf.Raw(EmfFont(1, kEm, QStringLiteral("Arial"), 0));
    const QPoint at = row.alignment.reference;
    const uint32_t options = row.etoOpaque ? kEtoOpaque : 0;
    const QRect rect = row.etoOpaque ? kOpaqueRect : QRect();
    const std::vector<int> advances = Advances();
    switch (row.form) {
    case Form::ExtTextOutW:
        emf.Raw(EmfText(at.x(), at.y(), kWord, advances, options, rect));
        break;
    case Form::ExtTextOutWNoAdvances:
        emf.Raw(EmfText(at.x(), at.y(), kWord, {}, options, rect));
        break;
    case Form::ExtTextOutA: {
        RecordBuilder r = RecordBuilder::Emf(83);
        r.I32(0).I32(0).I32(-1).I32(-1).U32(1).F32(0).F32(0);
        r.I32(at.x()).I32(at.y()).U32(uint32_t(kWord.size())).U32(76).U32(options);
        r.I32(rect.left()).I32(rect.top()).I32(rect.right() + 1).I32(rect.bottom() + 1).U32(80);
        r.Bytes(kWord.toLatin1());
        for (int advance : advances)
            r.I32(advance);
        emf.Raw(r.Take());
        break;
    }
    case Form::PolyTextOutW: {
        RecordBuilder r = RecordBuilder::Emf(kEmfPolyTextOutW);
        r.I32(0).I32(0).I32(-1).I32(-1).U32(1).F32(0).F32(0).U32(1);
        r.I32(at.x()).I32(at.y()).U32(uint32_t(kWord.size())).U32(80).U32(options);
        r.I32(rect.left()).I32(rect.top()).I32(rect.right() + 1).I32(rect.bottom() + 1).U32(88);
        for (QChar c : kWord)
            r.U16(c.unicode());
        for (int advance : advances)
            r.I32(advance);
        emf.Raw(r.Take());
        break;
    }
    case Form::SmallTextOut: {
        RecordBuilder r = RecordBuilder::Emf(kEmfSmallTextOut);
        r.I32(at.x()).I32(at.y()).U32(uint32_t(kWord.size())).U32(options | kEtoSmallChars).U32(1).F32(0).F32(0);
        r.I32(rect.left()).I32(rect.top()).I32(rect.right() + 1).I32(rect.bottom() + 1);
        r.Bytes(kWord.toLatin1());
        emf.Raw(r.Take());
        break;
    }
    default:
        break;
    }
    return emf.Bytes();
}

QByteArray WmfPicture(const TextRow& row)
{
    WmfBuilder wmf(kWidth, kHeight);
    wmf.Objects(1);
    if (row.mode != Mode::Unset)
        wmf.Record(kWmfSetBkMode, {uint16_t(row.mode == Mode::Opaque ? kOpaque : kTransparent)});
    wmf.Record(kWmfSetTextColor, {uint16_t(kBlue & 0xFFFF), uint16_t(kBlue >> 16)});
    wmf.Record(kWmfSetBkColor, {uint16_t(kYellow & 0xFFFF), uint16_t(kYellow >> 16)});
    wmf.Record(kWmfSetTextAlign, {uint16_t(row.alignment.flags)});
    WmfFont(wmf, 0, kEm, "Arial", 0);
    const QPoint at = row.alignment.reference;
    if (row.form == Form::WmfTextOut)
        return wmf.Raw(WmfTextOut(int16_t(at.x()), int16_t(at.y()), kWord.toLatin1())).Bytes();
    RecordBuilder r = RecordBuilder::Wmf(0x0A32);
    r.I16(int16_t(at.y())).I16(int16_t(at.x())).U16(uint16_t(kWord.size())).U16(uint16_t(row.etoOpaque ? kEtoOpaque : 0));
    if (row.etoOpaque)
        r.I16(int16_t(kOpaqueRect.left())).I16(int16_t(kOpaqueRect.top())).I16(int16_t(kOpaqueRect.right() + 1))
            .I16(int16_t(kOpaqueRect.bottom() + 1));
    r.Bytes(kWord.toLatin1()).Pad(2);
    if (row.form == Form::WmfExtTextOut)
        for (int advance : Advances())
            r.I16(int16_t(advance));
    return wmf.Raw(r.Take()).Bytes();
}

std::vector<TextRow> Rows()
{
    std::vector<TextRow> rows;
    for (Form form : {Form::ExtTextOutW, Form::ExtTextOutWNoAdvances, Form::ExtTextOutA, Form::PolyTextOutW,
                      Form::SmallTextOut, Form::WmfTextOut, Form::WmfExtTextOut, Form::WmfExtTextOutNoAdvances})
        for (Mode mode : {Mode::Unset, Mode::Opaque, Mode::Transparent})
            for (bool etoOpaque : {false, true})
                for (const Alignment& alignment : kAlignments)
                    if (!(etoOpaque && form == Form::WmfTextOut)) // TEXTOUT has no options
                        rows.push_back({form, mode, etoOpaque, alignment});
    return rows;
}

// Where GDI puts the word of a row in its picture: the cells (from the start of the run to its
// end, from the face's ascent above the baseline to its descent below), and the ink of the
// letters as Qt draws them there.
struct Expected {
    QRectF cells;
    QRect ink;
    int inkPixels = 0;
};

Expected Expect(const Alignment& alignment, const QString& word = kWord, int em = kEm,
               QSize picture = {kWidth, kHeight})
{
    // Qt's font metrics hold no more than 32,767 pixels: a vaster em is measured and drawn at a
    // smaller one, scaled (the face is not hinted, so its measures scale with the em).
    const int measuredEm = std::min(em, 1024);
    const double unit = double(em) / measuredEm;
    const QFont font = WordFont(measuredEm);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(word) * unit;
    const double ascent = metrics.ascent() * unit;
    const double descent = metrics.descent() * unit;
    double left = alignment.reference.x();
    if ((alignment.flags & 6) == 6)
        left -= width / 2;
    else if ((alignment.flags & 2) != 0)
        left -= width;
    double baseline = alignment.reference.y() + ascent; // TA_TOP
    if ((alignment.flags & 24) == 24)
        baseline = alignment.reference.y();
    else if ((alignment.flags & 8) != 0)
        baseline = alignment.reference.y() - descent;
    Expected expected;
    expected.cells = QRectF(left, baseline - ascent, width, ascent + descent);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.translate(left, baseline);
        painter.scale(unit, unit);
        painter.drawText(QPointF(0, 0), word);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                expected.ink = expected.ink.united(QRect(x, y, 1, 1));
                ++expected.inkPixels;
            }
    return expected;
}

bool Near(QRgb pixel, int r, int g, int b, int tolerance)
{
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

struct Colour {
    QRect box;
    int pixels = 0;
};

Colour Find(const QImage& image, int r, int g, int b)
{
    Colour found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (Near(image.pixel(x, y), r, g, b, 80)) {
                found.box = found.box.united(QRect(x, y, 1, 1));
                ++found.pixels;
            }
    return found;
}

std::string Box(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// A picture as a road drew it, `scale` pixels to a unit of the picture: the letters in blue
// where the reference's ink is, the background in yellow over `background` (units of the
// picture, cut to it) and nowhere else.
void ExpectDrawn(const Expected& expected, QRectF background, const QImage& drawn, double scale)
{
    ASSERT_FALSE(drawn.isNull());
    const double slack = 2 * scale + 2;
    const QRectF ink = QRectF(expected.ink.x() * scale, expected.ink.y() * scale, expected.ink.width() * scale,
                              expected.ink.height() * scale);

    const Colour letters = Find(drawn, 0, 0, 255);
    if (expected.inkPixels == 0) {
        EXPECT_LT(letters.pixels, 4) << "letters where none are seen: " << Box(letters.box);
    } else {
        EXPECT_GE(letters.pixels, expected.inkPixels * scale * scale * 0.35) << "the letters are missing";
        EXPECT_TRUE(ink.adjusted(-slack, -slack, slack, slack).contains(QRectF(letters.box)))
            << "letters at " << Box(letters.box) << ", expected within " << Box(ink.toAlignedRect());
        EXPECT_GE(letters.box.width(), ink.width() * 0.8) << "letters at " << Box(letters.box);
    }

    background = background.intersected(QRectF(QPointF(0, 0), QSizeF(drawn.size()) / scale));
    const Colour ground = Find(drawn, 255, 255, 0);
    if (background.isEmpty()) {
        EXPECT_LT(ground.pixels, 4) << "a background where none is drawn: " << Box(ground.box);
        return;
    }
    const QRectF scaled(background.x() * scale, background.y() * scale, background.width() * scale,
                        background.height() * scale);
    EXPECT_GE(ground.pixels, (scaled.width() * scaled.height() - letters.pixels) * 0.7) << "the background is missing";
    EXPECT_TRUE(scaled.adjusted(-slack, -slack, slack, slack).contains(QRectF(ground.box)))
        << "background at " << Box(ground.box) << ", expected " << Box(scaled.toAlignedRect());
    EXPECT_GE(ground.box.width(), scaled.width() - slack) << "background at " << Box(ground.box);
    EXPECT_GE(ground.box.height(), scaled.height() - slack) << "background at " << Box(ground.box);
}

// The row as a road drew it at `scale`.
void ExpectRow(const TextRow& row, const QImage& drawn, double scale, const std::string& road)
{
    SCOPED_TRACE(row.Name() + " on " + road + " at scale " + std::to_string(scale));
    const Expected expected = Expect(row.alignment);
    QRectF background;
    if (row.etoOpaque)
        background = QRectF(kOpaqueRect).adjusted(0, 0, 1, 1);
    if (row.mode != Mode::Transparent)
        background = background.united(expected.cells);
    ExpectDrawn(expected, background, drawn, scale);
}

} // namespace

TEST(MetafileTextRoads, EveryTextRecordInEveryBackgroundModeOnEveryRoad)
{
    const std::vector<TextRow> rows = Rows();
    std::vector<metafileroads::RoadPicture> pictures;
    for (const TextRow& row : rows)
        pictures.push_back({row.Name(), IsWindows(row.form) ? QStringLiteral("WMF") : QStringLiteral("EMF"),
                            IsWindows(row.form) ? WmfPicture(row) : EmfPicture(row)});
    const metafileroads::RoadSheets sheets(pictures, QSizeF(kWidth, kHeight));
    metafilepages::CaseFolder folder;
    sheets.Write(folder);
    const struct {
        Road road;
        double scale;
    } drawings[] = {{Road::Screen, 1}, {Road::Screen, 2}, {Road::Screen, 4}, {Road::PdfExport, 2}, {Road::Paper, 2}};
    // The text's background cells are built once for every road: on the PDF roads they stand
    // where the screen at the same scale puts them, each edge within a device pixel (a cell a
    // report pixel wider or narrower on one road is two).
    std::vector<QRect> screenCells(rows.size());
    for (const auto& drawing : drawings) {
        const std::vector<QImage> pages = sheets.Draw(folder, drawing.road, drawing.scale);
        for (size_t i = 0; i < rows.size(); ++i) {
            const QImage drawn = sheets.Cut(pages, i, drawing.scale);
            ExpectRow(rows[i], drawn, drawing.scale, metafileroads::RoadName(drawing.road));
            if (drawing.scale != 2 || rows[i].mode == Mode::Transparent || rows[i].etoOpaque)
                continue;
            const QRect cells = Find(drawn, 255, 255, 0).box;
            if (drawing.road == Road::Screen) {
                screenCells[i] = cells;
                continue;
            }
            SCOPED_TRACE(rows[i].Name() + " on " + metafileroads::RoadName(drawing.road) + ": cells at " + Box(cells) +
                         ", on the screen at " + Box(screenCells[i]));
            EXPECT_LE(std::abs(cells.left() - screenCells[i].left()), 1);
            EXPECT_LE(std::abs(cells.top() - screenCells[i].top()), 1);
            EXPECT_LE(std::abs(cells.right() - screenCells[i].right()), 1);
            EXPECT_LE(std::abs(cells.bottom() - screenCells[i].bottom()), 1);
        }
    }
    if (HasFailure())
        folder.Keep();
}

namespace {

// Texts of 32,000 characters in fonts far larger than their pictures: a picture of 100 x 50
// units, stretched into a view of 200 x 100 pixels, shows a few letters of the run at most, or
// only the start of its first letter's cell, while the run reaches past what a PDF can hold and
// each letter past what a glyph cache takes. Blue letters, yellow cells (GDI's default, opaque,
// background mode).
struct VastRow {
    const char* name;
    QString kind;
    std::function<QByteArray()> bytes;
    QString letters;  // the letters the run repeats
    int em;           // units
    Alignment alignment;
};

constexpr QSize kVastPicture(100, 50);
constexpr double kVastStretch = 2; // view pixels to a unit of the picture

// A Windows metafile's run of 32,000 letters right-aligned on a baseline inside the picture.
QByteArray VastRightAligned()
{
    WmfBuilder wmf(int16_t(kVastPicture.width()), int16_t(kVastPicture.height()));
    wmf.Objects(1)
        .Record(kWmfSetTextColor, {uint16_t(kBlue & 0xFFFF), uint16_t(kBlue >> 16)})
        .Record(kWmfSetBkColor, {uint16_t(kYellow & 0xFFFF), uint16_t(kYellow >> 16)})
        .Record(kWmfSetTextAlign, {2 | 24});
    WmfFont(wmf, 0, 40, "Arial", 0);
    return wmf.Raw(WmfTextOut(90, 40, QByteArray(32000, 'W'))).Bytes();
}

// An enhanced metafile's run of 16,000 letters, each with a combining accent (laid out whole),
// right-aligned on a baseline inside the picture.
QByteArray VastShaped()
{
    EmfBuilder emf(kVastPicture.width(), kVastPicture.height());
    emf.Record(kEmfSetTextColor, {kBlue}).Record(kEmfSetBkColor, {kYellow}).Record(kEmfSetTextAlign, {2 | 24});
    emf.Raw(EmfFont(1, 40, QStringLiteral("Arial"), 0));
    return emf.Raw(EmfText(90, 40, QStringLiteral("e\u0301").repeated(16000), {})).Bytes();
}

const VastRow kVastRows[] = {
    {"a font 32,768 units high, from the picture's top left", QStringLiteral("WMF"), [] { return metafiletest::VastText(); },
     QStringLiteral("W"), 32768, {"left top", 0, {10, 10}}},
    {"letters of 40 units right-aligned inside the picture", QStringLiteral("WMF"), VastRightAligned,
     QStringLiteral("W"), 40, {"right baseline", 2 | 24, {90, 40}}},
    {"accented letters laid out whole, right-aligned inside the picture", QStringLiteral("EMF"), VastShaped,
     QStringLiteral("e\u0301"), 40, {"right baseline", 2 | 24, {90, 40}}},
};

// The letters of a row and their cells as they lie in its picture: as many letters as reach
// across it, placed by GDI's alignment, drawn by Qt in the face "Arial" resolves to.
Expected ExpectVast(const VastRow& row)
{
    const double advance = QFontMetricsF(WordFont(std::min(row.em, 1024))).horizontalAdvance(row.letters) *
                           std::max(1.0, row.em / 1024.0);
    const double across = std::hypot(kVastPicture.width(), kVastPicture.height());
    const QString word = row.letters.repeated(int(std::ceil(across / advance)) + 1);
    return Expect(row.alignment, word, row.em, kVastPicture);
}

// Where a view stands on its page: on the band (pixels at 96 per inch), and at `scale`.
QRectF VastAt(size_t i)
{
    return QRectF(20, 10 + 110 * double(i), kVastPicture.width() * kVastStretch, kVastPicture.height() * kVastStretch);
}

QRect OnPage(const QRectF& at, double scale)
{
    const QRectF page = at.translated(metafilepages::kMargin, metafilepages::kMargin);
    return QRect(int(std::lround(page.left() * scale)), int(std::lround(page.top() * scale)),
                 int(std::lround(page.width() * scale)), int(std::lround(page.height() * scale)));
}

const QString kMemoAfter = QStringLiteral("Memo after the pictures");

class VastMetafileTexts : public testsupport::UnderLocale {};

} // namespace

// The vast texts on one page with a memo after them, under the C and a Russian locale: the
// screen (zp3-render), the printer's PDF file (print --pdf) and the PDF export each draw every
// picture whole as GDI places its letters and cells, and poppler reads each file back whole,
// without a word on its errors, the memo after the pictures drawn and read as written.
TEST_P(VastMetafileTexts, AreDrawnAlikeAndLeaveThePageWholeOnEveryRoad)
{
    std::vector<metafilepages::PagePicture> pictures;
    for (size_t i = 0; i < std::size(kVastRows); ++i)
        pictures.push_back({kVastRows[i].kind, kVastRows[i].bytes(), VastAt(i)});
    const QRectF memo(20, 10 + 110 * double(std::size(kVastRows)), 400, 30);
    metafilepages::CaseFolder folder;
    folder.Write(QStringLiteral("m.zp3"), metafilepages::PreparedPage(pictures, {{kMemoAfter, memo}}, 400));
    const std::string rptool = QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
    const auto run = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), rptool);
        return testsupport::RunProgram(testsupport::WithLocale(GetParam(), arguments));
    };
    constexpr double kScale = 2;
    const struct {
        const char* road;
        std::vector<std::string> arguments; // with the file it writes last
        bool pdf;
    } roads[] = {
        {"the screen (zp3-render)",
         {"zp3-render", folder.Path("m.zp3"), "--page", "1", "--scale", "2", "--out", folder.Path("screen.png")},
         false},
        {"paper (print --pdf)", {"print", folder.Path("m.zp3"), "--pdf", folder.Path("paper.pdf")}, true},
        {"the PDF export",
         {"export", folder.Path("m.zp3"), "--format", "pdf", "--out", folder.Path("export.pdf")},
         true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        const testsupport::ProgramRun drawn = run(road.arguments);
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_EQ(drawn.err.find("метафайл"), std::string::npos) << "a picture not drawn whole: " << drawn.err;
        const std::string file = road.arguments.back();
        std::string page = file;
        if (road.pdf) {
            page = file + ".png";
            std::string said;
            ASSERT_EQ(
                testsupport::RunCommand("pdftoppm -r 192 -png -singlefile '" + file + "' '" + file + "'", said), 0)
                << said;
            EXPECT_EQ(said, "") << "poppler cannot draw the page whole";
            ASSERT_EQ(testsupport::RunCommand("pdftotext -layout '" + file + "' '" + file + ".txt'", said), 0) << said;
            EXPECT_EQ(said, "") << "poppler cannot read the page whole";
            QFile text(QString::fromStdString(file + ".txt"));
            ASSERT_TRUE(text.open(QIODevice::ReadOnly));
            EXPECT_TRUE(QString::fromUtf8(text.readAll()).contains(kMemoAfter))
                << "the memo after the pictures is not read back";
        }
        const QImage image = metafilepages::ReadPicture(page);
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(metafilepages::CountNear(image, OnPage(memo, kScale), 0, 0, 0, 100), 200)
            << "the memo after the pictures is not drawn";
        for (size_t i = 0; i < std::size(kVastRows); ++i) {
            SCOPED_TRACE(kVastRows[i].name);
            const Expected expected = ExpectVast(kVastRows[i]);
            ExpectDrawn(expected, expected.cells, image.copy(OnPage(VastAt(i), kScale)), kScale * kVastStretch);
        }
    }
    if (HasFailure())
        folder.Keep();
}

DAX_INSTANTIATE_UNDER_LOCALES(VastMetafileTexts);
