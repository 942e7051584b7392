// The record numbers of the metafile code agree: the decoder keeps exactly the records the
// player plays, and every record the writer writes, read back by the export tests' Python walker
// from drawings of every kind in both formats, is one the decoder checks and the player plays.
// A record added to one of the three and not the others fails here.

#include "MetafileChecks.h"

#include "report/core/gui/Metafile.h"
#include "report/core/gui/MetafileRecords.h"
#include "report/core/gui/MetafileTables.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace {

// The records by their names (EMR_... of an enhanced metafile, META_... of a Windows one).
template <typename Number>
std::string Listed(bool enhanced, const std::set<Number>& numbers)
{
    std::ostringstream text;
    for (const Number number : numbers)
        text << ' ' << gdi::RecordName(enhanced, uint32_t(number)) << " (" << uint32_t(number) << ')';
    return numbers.empty() ? std::string(" none") : text.str();
}

// What one set holds and the other does not.
template <typename Number>
std::set<Number> Without(const std::set<Number>& all, const std::set<Number>& some)
{
    std::set<Number> rest;
    for (const Number number : all)
        if (some.count(number) == 0)
            rest.insert(number);
    return rest;
}

MetafileRecord Text(QPointF origin, const QString& characters)
{
    MetafileRecord text;
    text.What = MetafileRecord::Text;
    text.Origin = origin;
    text.Characters = characters;
    for (qsizetype i = 0; i < characters.size(); ++i)
        text.Advances.append(7);
    text.Family = QStringLiteral("Liberation Sans");
    text.PixelSize = 12;
    text.TextColor = Qt::darkBlue;
    return text;
}

// Every kind of thing the writer writes: outlined and filled shapes by both fill rules, an open
// dashed line, texts (Latin and Cyrillic, turned, right to left, and one a Windows metafile
// cannot carry as characters, which it writes as its outlines), a bitmap and clips on and off.
MetafileDrawing EveryKindOfRecord()
{
    MetafileDrawing drawing;
    drawing.Size = QSize(200, 120);
    MetafileRecord filled;
    filled.Polygons = {QPolygonF({QPointF(10, 10), QPointF(60, 10), QPointF(35, 50)})};
    filled.Filled = true;
    filled.BrushColor = Qt::yellow;
    filled.PenStyle = Qt::SolidLine;
    filled.PenColor = Qt::black;
    filled.PenWidth = 2;
    drawing.Records.push_back(filled);
    MetafileRecord winding = filled;
    winding.WindingFill = true;
    winding.Polygons.append(QPolygonF({QPointF(20, 20), QPointF(40, 20), QPointF(30, 40)}));
    drawing.Records.push_back(winding);
    MetafileRecord line;
    line.Polygons = {QPolygonF({QPointF(70, 10), QPointF(120, 30), QPointF(90, 60)})};
    line.Closed = false;
    line.PenStyle = Qt::DashDotLine;
    line.PenColor = Qt::red;
    drawing.Records.push_back(line);
    MetafileRecord clip;
    clip.What = MetafileRecord::Clip;
    clip.ClipOn = true;
    clip.ClipRect = QRectF(0, 60, 200, 60);
    drawing.Records.push_back(clip);
    drawing.Records.push_back(Text(QPointF(10, 80), QStringLiteral("Dax Тепло")));
    MetafileRecord turned = Text(QPointF(100, 110), QStringLiteral("90°"));
    turned.Angle = 90;
    turned.Bold = true;
    turned.Italic = true;
    turned.Underline = true;
    drawing.Records.push_back(turned);
    MetafileRecord rightToLeft = Text(QPointF(120, 80), QStringLiteral("שלום"));
    rightToLeft.RightToLeft = true;
    drawing.Records.push_back(rightToLeft);
    MetafileRecord outlined = Text(QPointF(10, 100), QStringLiteral("漢字"));
    outlined.Outlines = {QPolygonF({QPointF(10, 90), QPointF(20, 90), QPointF(20, 100), QPointF(10, 100)})};
    drawing.Records.push_back(outlined);
    MetafileRecord unclipped;
    unclipped.What = MetafileRecord::Clip;
    unclipped.ClipOn = false;
    drawing.Records.push_back(unclipped);
    MetafileRecord bitmap;
    bitmap.What = MetafileRecord::Bitmap;
    bitmap.Picture = QImage(4, 3, QImage::Format_ARGB32);
    bitmap.Picture.fill(QColor(0, 128, 0, 200));
    bitmap.Target = QRectF(150, 10, 40, 30);
    drawing.Records.push_back(bitmap);
    return drawing;
}

// The record numbers of a written file, in the walker's reading.
std::set<uint32_t> WrittenRecords(const QByteArray& bytes, const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const QJsonObject walked = testsupport::metafiles::MetafileRecords(path, QStringLiteral(DAX_EXPORT_TOOLS));
    EXPECT_TRUE(walked.value(QStringLiteral("filled")).toBool()) << path.toStdString();
    std::set<uint32_t> numbers;
    for (const QJsonValue type : walked.value(QStringLiteral("types")).toArray())
        numbers.insert(uint32_t(type.toInteger()));
    return numbers;
}

} // namespace

TEST(MetafileTables, TheDecoderKeepsExactlyTheRecordsThePlayerPlays)
{
    const std::set<uint32_t> enhancedChecked = metafiletables::EnhancedRecordsChecked();
    const std::set<uint32_t> enhancedPlayed = metafiletables::EnhancedRecordsPlayed();
    EXPECT_EQ(enhancedChecked, enhancedPlayed)
        << "EMF records checked, not played:" << Listed(true, Without(enhancedChecked, enhancedPlayed))
        << "; played, not checked:" << Listed(true, Without(enhancedPlayed, enhancedChecked));
    const std::set<uint16_t> windowsChecked = metafiletables::WindowsRecordsChecked();
    const std::set<uint16_t> windowsPlayed = metafiletables::WindowsRecordsPlayed();
    EXPECT_EQ(windowsChecked, windowsPlayed)
        << "WMF functions checked, not played:" << Listed(false, Without(windowsChecked, windowsPlayed))
        << "; played, not checked:" << Listed(false, Without(windowsPlayed, windowsChecked));
    // The header and the end are the walk's own, in neither table.
    EXPECT_EQ(enhancedChecked.count(gdi::EMR_HEADER) + enhancedChecked.count(gdi::EMR_EOF), 0u);
    EXPECT_EQ(windowsChecked.count(gdi::META_EOF), 0u);
}

TEST(MetafileTables, EveryRecordTheWriterWritesIsCheckedAndPlayed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const MetafileDrawing drawing = EveryKindOfRecord();

    std::set<uint32_t> enhanced = WrittenRecords(WriteEnhancedMetafile(drawing), folder.filePath("every.emf"));
    ASSERT_EQ(enhanced.count(gdi::EMR_HEADER), 1u);
    ASSERT_EQ(enhanced.count(gdi::EMR_EOF), 1u);
    // The writer writes text, bitmaps and clips: the drawing reached each of them.
    for (const uint32_t type : {gdi::EMR_EXTTEXTOUTW, gdi::EMR_STRETCHDIBITS, gdi::EMR_INTERSECTCLIPRECT})
        EXPECT_EQ(enhanced.count(type), 1u) << gdi::RecordName(true, type);
    enhanced.erase(gdi::EMR_HEADER);
    enhanced.erase(gdi::EMR_EOF);
    const std::set<uint32_t> enhancedChecked = metafiletables::EnhancedRecordsChecked();
    const std::set<uint32_t> enhancedPlayed = metafiletables::EnhancedRecordsPlayed();
    EXPECT_EQ(Without(enhanced, enhancedChecked), std::set<uint32_t>())
        << "EMF records written, not checked:" << Listed(true, Without(enhanced, enhancedChecked));
    EXPECT_EQ(Without(enhanced, enhancedPlayed), std::set<uint32_t>())
        << "EMF records written, not played:" << Listed(true, Without(enhanced, enhancedPlayed));

    std::set<uint32_t> windows = WrittenRecords(WriteWindowsMetafile(drawing), folder.filePath("every.wmf"));
    ASSERT_EQ(windows.count(gdi::META_EOF), 1u);
    for (const uint32_t function : {gdi::META_EXTTEXTOUT, gdi::META_STRETCHDIB, gdi::META_INTERSECTCLIPRECT})
        EXPECT_EQ(windows.count(function), 1u) << gdi::RecordName(false, function);
    windows.erase(gdi::META_EOF);
    std::set<uint32_t> windowsChecked;
    for (const uint16_t function : metafiletables::WindowsRecordsChecked())
        windowsChecked.insert(function);
    std::set<uint32_t> windowsPlayed;
    for (const uint16_t function : metafiletables::WindowsRecordsPlayed())
        windowsPlayed.insert(function);
    EXPECT_EQ(Without(windows, windowsChecked), std::set<uint32_t>())
        << "WMF functions written, not checked:" << Listed(false, Without(windows, windowsChecked));
    EXPECT_EQ(Without(windows, windowsPlayed), std::set<uint32_t>())
        << "WMF functions written, not played:" << Listed(false, Without(windows, windowsPlayed));
}
