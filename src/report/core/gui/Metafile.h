#pragma once

// Metafile pictures written by the report libraries: a paint device that records what a
// QPainter draws on it (shapes, texts, pictures, clipping) in its own pixels at 96 per inch,
// and the writers that turn such a drawing into an enhanced metafile (EMF) or a placeable
// Windows metafile (WMF). Any drawing code of the report libraries produces a metafile by
// painting on a MetafileCanvas; nothing here reads metafiles. The recording is in
// Metafile_canvas.cpp, the writers in Metafile.cpp.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// One thing a metafile draws, in pixels of the drawing.
struct MetafileRecord {
    enum Kind { Shape, Text, Bitmap, Clip };
    Kind What = Shape;

    // Shape: one or more polygons (closed) or polylines (open), outlined with the pen and,
    // when closed and filled, filled with the brush colour by the fill rule.
    QList<QPolygonF> Polygons;
    bool Closed = true;
    bool Filled = false;
    QColor BrushColor;
    bool WindingFill = false;
    Qt::PenStyle PenStyle = Qt::NoPen;
    QColor PenColor;
    double PenWidth = 0; // 0: the thinnest line the reader draws

    // Text: a run of characters from its baseline origin, turned by Angle degrees
    // counter-clockwise, with the advance of each character (UTF-16 units). The characters are
    // in their logical order, as the readers of both formats lay out a run themselves; a run of
    // right-to-left reading (an odd bidirectional level) starts at its left end like any other.
    QPointF Origin;
    QString Characters;
    QList<double> Advances;
    bool RightToLeft = false;
    // The run's glyphs as they were drawn, shaped and in visual order, for a writer that cannot
    // carry the characters (a WMF text outside Windows-1251, or longer than its text record
    // holds); empty otherwise.
    QList<QPolygonF> Outlines;
    QString Family;
    double PixelSize = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    double Angle = 0;
    QColor TextColor;

    // Bitmap: the picture stretched into the target.
    QImage Picture;
    QRectF Target;

    // Clip: drawing from here on is limited to ClipRect, or unlimited when !ClipOn.
    bool ClipOn = false;
    QRectF ClipRect;
};

// A recorded drawing: its size in pixels and its records in drawing order.
struct MetafileDrawing {
    QSize Size;
    std::vector<MetafileRecord> Records;

    bool IsEmpty() const { return Size.width() < 1 || Size.height() < 1; }
    // Plays the records onto a painter, scaled from the drawing's size into `target`.
    void Play(QPainter& painter, const QRectF& target) const;
    // The drawing as a bitmap of its own size on a white ground.
    QImage ToImage() const;
};

class MetafilePaintEngine;

// The surface a view or a script canvas draws on to make a metafile. Texts drawn as
// characters stay characters; glyph runs without characters become their outlines. A shape
// filled with one of the six hatch brushes becomes its hatch lines, eight pixels apart as on
// screen (over the background colour the painter fills it with first in opaque mode): the
// readers people open these files with (LibreOffice, libemf2svg, libwmf) fill a hatched brush of
// either format solid, while every one of them draws lines.
class MetafileCanvas : public QPaintDevice {
public:
    explicit MetafileCanvas(QSize size);
    ~MetafileCanvas() override;
    MetafileCanvas(const MetafileCanvas&) = delete;
    MetafileCanvas& operator=(const MetafileCanvas&) = delete;

    QPaintEngine* paintEngine() const override;
    // What was drawn so far (the painter must have ended for the last of it).
    const MetafileDrawing& Drawing() const;
    MetafileDrawing TakeDrawing();

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<MetafilePaintEngine> engine_;
};

// An enhanced metafile (EMF) of the drawing: header with bounds and frame at 96 per inch,
// the records, the end-of-file record. Texts are written in UTF-16, a right-to-left run with
// the right-to-left reading flag.
QByteArray WriteEnhancedMetafile(const MetafileDrawing& drawing);
// The most bytes of text one record of a Windows metafile carries here; a longer text is
// written as its outlines.
inline constexpr qsizetype kMaxWindowsMetafileTextBytes = 8000;

// A Windows metafile (WMF) of the drawing with the placeable header (key 0x9AC6CDD7, 96 per
// inch). Texts are written in Windows-1251 under the Cyrillic character set; a text that
// has no such form is written as the outlines of its glyphs as they were drawn.
QByteArray WriteWindowsMetafile(const MetafileDrawing& drawing);
