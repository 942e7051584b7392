#pragma once

// Pages that hold metafile pictures, for the tests that show them through rptool (zp3-render,
// preview --grab, export) and look at the pixels: a prepared report of one page with pictures
// and memos where the test puts them, a folder for the files of a case (kept when the case
// fails), and what the tests read from the pictures they get back.

#include "ExportFixtures.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_views.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace metafilepages {

// rptool, from the test program's folder (DAX_RPTOOL).
inline testsupport::ProgramRun Rptool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(argv);
}

// rptool under a time limit of `seconds` (coreutils' timeout, whose status is then 124): for a
// command that must never wait for a user.
inline constexpr int kTimedOut = 124;
inline testsupport::ProgramRun RptoolWithin(int seconds, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"timeout", "--kill-after=10", std::to_string(seconds),
                                     QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testsupport::RunProgram(argv);
}

// Where a page's band starts: the page's margins of 10 mm, in pixels at 96 per inch.
inline constexpr double kMargin = 10 * 96 / 25.4;

// A picture on the page: its data kind ("EMF", "WMF", "PNG", ...) and bytes, stretched into
// `at` (band pixels at 96 per inch) without keeping its proportions.
struct PagePicture {
    QString kind;
    QByteArray bytes;
    QRectF at;
};

// A memo on the page, in Arial 10 pt.
struct PageMemo {
    QString text;
    QRectF at;
};

// The prepared report (.zp3) of one A4 page whose band, `height` pixels high, holds the
// pictures and memos.
inline QByteArray PreparedPage(const std::vector<PagePicture>& pictures, const std::vector<PageMemo>& memos,
                               double height = 300)
{
    enginetest::PreparedReport prepared = exportfixtures::OneBandPages(1, [&](TrpBand& band) {
        band.SetHeight(height);
        int n = 0;
        for (const PagePicture& p : pictures) {
            auto* picture = new TrpPictureView(&band);
            picture->SetName(QStringLiteral("Picture%1").arg(++n));
            picture->SetBounds(p.at.x(), p.at.y(), p.at.width(), p.at.height());
            picture->KeepAspectRatio = false;
            TrpPicture data;
            data.SetData(p.kind, p.bytes);
            picture->SetPicture(data);
        }
        n = 0;
        for (const PageMemo& m : memos)
            enginetest::AddMemo(&band, QStringLiteral("Memo%1").arg(++n), m.at.x(), m.at.y(), m.at.width(),
                                m.at.height(), m.text);
    });
    return enginetest::SaveStore(prepared.Store());
}

// The folder of one case's files. It is removed at the end unless Keep was called (a failing
// case keeps its pictures there and says where).
class CaseFolder {
public:
    std::string Path(const QString& name) const { return folder_.filePath(name).toStdString(); }
    std::string Path(const char* name) const { return Path(QString::fromUtf8(name)); }
    QString Folder() const { return folder_.path(); }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write(bytes);
    }
    QByteArray Read(const QString& name) const
    {
        QFile file(folder_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Keep()
    {
        folder_.setAutoRemove(false);
        std::cerr << "the files of this case are kept in " << folder_.path().toStdString() << "\n";
    }

private:
    QTemporaryDir folder_;
};

// A PNG the tools wrote, as 32-bit RGB; null when missing.
inline QImage ReadPicture(const std::string& path)
{
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

inline bool Near(const QColor& c, int r, int g, int b, int tolerance = 40)
{
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

// The box of the pixels that are not white.
inline QRect InkBox(const QImage& image, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    within = within.intersected(image.rect());
    QRect box;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 245 || c.green() < 245 || c.blue() < 245)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

// The ink of `within`: how far its pixels are from white, summed (a channel's 255 a unit), so
// that the same text drawn smaller or thinner has less of it. Of an image of 32-bit pixels
// (ReadPicture).
inline double Ink(const QImage& image, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    within = within.intersected(image.rect());
    double ink = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = within.left(); x <= within.right(); ++x)
            ink += (3 * 255 - qRed(line[x]) - qGreen(line[x]) - qBlue(line[x])) / (3 * 255.0);
    }
    return ink;
}

// How many pixels of `within` are near the colour.
inline int CountNear(const QImage& image, QRect within, int r, int g, int b, int tolerance = 10)
{
    within = within.intersected(image.rect());
    int count = 0;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            count += Near(image.pixelColor(x, y), r, g, b, tolerance) ? 1 : 0;
    return count;
}

// Where the preview shows the top left corner of its first page in a picture of its window:
// the page is white and the window around it is not, so the page's left edge is the first
// column with a long run of white (a page at any zoom is taller than 200 pixels), and its top
// the row where that run starts. (-1, -1) when no page is shown.
inline QPoint PageCorner(const QImage& grab)
{
    constexpr int kRun = 200;
    const auto white = [&](int x, int y) { return grab.pixel(x, y) == qRgb(255, 255, 255); };
    for (int x = 0; x < grab.width(); ++x) {
        int run = 0;
        for (int y = 0; y < grab.height(); ++y) {
            run = white(x, y) ? run + 1 : 0;
            if (run == kRun)
                return QPoint(x, y - kRun + 1);
        }
    }
    return QPoint(-1, -1);
}

} // namespace metafilepages
