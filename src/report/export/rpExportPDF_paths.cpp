// Lines (with arrow heads), the seven shapes and check boxes as vector paths, and the link
// annotations of views with a URL.

#include "rpExportPDF.h"

#include "report/core/Colors.h"
#include "report/core/Rounding.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpChBox.h"
#include "report/model/rpClass_drawing.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpUtils.h"
#include "report/model/rpXML.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <vector>

QByteArray TrpPDFExport::Point(double x, double y) const
{
    return Fixed(X(x)) + ' ' + Fixed(Y(y));
}

QByteArray TrpPDFExport::ArrowHead(double tipX, double tipY, double farX, double farY, double length,
                                   double halfWidth)
{
    // Page points: the base centre lies on the segment at the arrow length from the tip, the
    // corners at the half width either side of it.
    const double dx = farX - tipX;
    const double dy = farY - tipY;
    const double d = std::hypot(dx, dy);
    if (d == 0)
        return {};
    const double ux = dx / d;
    const double uy = dy / d;
    const double bx = tipX + ux * length;
    const double by = tipY + uy * length;
    const auto pt = [](double x, double y) { return Fixed(x) + ' ' + Fixed(y); };
    return pt(bx - uy * halfWidth, by + ux * halfWidth) + " m\r\n" + pt(tipX, tipY) + " l\r\n" +
           pt(bx + uy * halfWidth, by - ux * halfWidth) + " l\r\n";
}

void TrpPDFExport::ExportLine(TrpCustomLineView& line)
{
    const TrpFrame& frame = line.Frame();
    const double left = line.AbsLeft();
    const double top = line.AbsTop();
    const double right = left + line.Width();
    const double bottom = top + line.Height();
    // A straight double line is the double side of a frame, as the preview draws it.
    const bool twofold = !line.Diagonal && frame.Style() == fsDouble && frame.Color() != clNone;
    if (twofold) {
        const bool across = line.Width() > line.Height();
        OutStream += DoubleSide(left, top, across ? right : left, across ? top : bottom, false, false, -1, frame.Width(),
                                frame.Color(), line.Color);
    }
    const Dash dash = line.Diagonal ? DashPattern(frame.Style(), frame.Width(), Stroke::Diagonal,
                                                  DiagonalStretch(line.Width(), line.Height()))
                                    : DashPattern(frame.Style(), frame.Width(), Stroke::Side);
    OutStream += dash.pattern + "\r\n";
    NoteDash(dash.pattern);
    OutStream += ColorText(frame.Color()) + " RG\r\n";
    OutStream += Fixed(frame.Width() * 0.75) + " w\r\n";
    if (!twofold) {
        const QByteArray cap = dash.cap != 0 ? QByteArray::number(dash.cap) + " J\r\n" : QByteArray();
        OutStream += cap + Point(left, top) + " m\r\n" + Point(right, bottom) + " l\r\nS\r\n";
        if (dash.cap != 0)
            OutStream += "0 J\r\n";
    }
    bool solid = dash.pattern == "[] 0 d";
    const auto arrow = [&](double tx, double ty, double fx, double fy) {
        const QByteArray head =
            ArrowHead(X(tx), Y(ty), X(fx), Y(fy), line.ArrowLength * 0.75, line.ArrowWidth * 0.75);
        if (head.isEmpty())
            return;
        // The heads of a dashed line are drawn whole, as the screen draws them.
        if (!solid) {
            OutStream += "[] 0 d\r\n";
            NoteDash("[] 0 d");
            solid = true;
        }
        OutStream += head;
        // The round join of a solid head is set back to the page's miter join once the head
        // is filled: the frames and shapes drawn after it on the page keep their square corners.
        if (line.ArrowSolid)
            OutStream += "1 j\r\n" + ColorText(frame.Color()) + " rg\r\nb\r\n0 j\r\n";
        else
            OutStream += "S\r\n";
    };
    if (line.ArrowStart)
        arrow(left, top, right, bottom);
    if (line.ArrowEnd)
        arrow(right, bottom, left, top);
}

TrpPDFExport::ViewSides TrpPDFExport::SidesOf(const TrpView& view)
{
    const double left = view.AbsLeft();
    const double top = view.AbsTop();
    return {left, top, view.Width(), view.Height(), left + view.Width(), top + view.Height()};
}

namespace {

// A line of a hatch in its tile of 8 x 8 report pixels, as the preview's pattern has it: its
// direction and which of the tile's eight it is.
enum class HatchDirection { Across, Down, Falling, Rising };
struct HatchLine {
    HatchDirection direction;
    int offset;
};

// The lines of a hatch brush, read from the preview's own pattern: the rows, columns and
// diagonals of its tile whose eight pixels are all drawn.
const std::vector<HatchLine>& HatchLines(int style)
{
    static const std::array<std::vector<HatchLine>, bsDiagCross - bsHorizontal + 1> kLines = [] {
        std::array<std::vector<HatchLine>, bsDiagCross - bsHorizontal + 1> lines;
        for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
            QImage tile(8, 8, QImage::Format_RGB32);
            tile.fill(Qt::white);
            {
                QPainter painter(&tile);
                painter.fillRect(tile.rect(), QBrush(Qt::black, HatchPattern(k)));
            }
            const auto drawn = [&tile](int x, int y) { return qGray(tile.pixel(x & 7, y & 7)) < 128; };
            const auto whole = [](const auto& at) {
                for (int i = 0; i < 8; ++i)
                    if (!at(i))
                        return false;
                return true;
            };
            for (int o = 0; o < 8; ++o) {
                if (whole([&](int i) { return drawn(i, o); }))
                    lines[size_t(k)].push_back({HatchDirection::Across, o});
                if (whole([&](int i) { return drawn(o, i); }))
                    lines[size_t(k)].push_back({HatchDirection::Down, o});
                if (whole([&](int i) { return drawn(o + i, i); }))
                    lines[size_t(k)].push_back({HatchDirection::Falling, o});
                if (whole([&](int i) { return drawn(o + 8 - i, i); }))
                    lines[size_t(k)].push_back({HatchDirection::Rising, o});
            }
        }
        return lines;
    }();
    static const std::vector<HatchLine> kNone;
    if (style < bsHorizontal || style > bsDiagCross)
        return kNone;
    return kLines[size_t(style - bsHorizontal)];
}

} // namespace

QByteArray TrpPDFExport::ShapeFigure(const TrpShapeView& shape, double left, double top, double width, double height) const
{
    const double right = left + width;
    const double bottom = top + height;
    QByteArray out;
    const auto c = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        out += Point(x1, y1) + ' ' + Point(x2, y2) + ' ' + Point(x3, y3) + " c\r\n";
    };
    switch (shape.Shape) {
    case skRectangle:
        out += Fixed(X(left)) + ' ' + Fixed(Y(bottom)) + " \r\n";
        out += Fixed(width * 0.75) + ' ' + Fixed(height * 0.75) + " re\r\n";
        break;
    case skRoundRectangle: {
        const double r = shape.Curve == 0 ? 7.48 : shape.Curve * 3.74;
        const double h = r / 2;
        out += Point(left + r, bottom) + " m\r\n";
        out += Point(right - r, bottom) + " l\r\n";
        c(right - h, bottom, right, bottom - h, right, bottom - r);
        out += Point(right, top + r) + " l\r\n";
        c(right, top + h, right - h, top, right - r, top);
        out += Point(left + r, top) + " l\r\n";
        c(left + h, top, left, top + h, left, top + r);
        out += Point(left, bottom - r) + " l\r\n";
        c(left, bottom - h, left + h, bottom, left + r, bottom);
        break;
    }
    case skEllipse: {
        const double rx = width / 2;
        const double ry = height / 2;
        constexpr double a = 1.5522847498;
        constexpr double b = 0.4477152502;
        out += Point(left + 2 * rx, top + ry) + " m\r\n";
        c(left + 2 * rx, top + a * ry, left + a * rx, top + 2 * ry, left + rx, top + 2 * ry);
        c(left + b * rx, top + 2 * ry, left, top + a * ry, left, top + ry);
        c(left, top + b * ry, left + b * rx, top, left + rx, top);
        c(left + a * rx, top, left + 2 * rx, top + b * ry, left + 2 * rx, top + ry);
        break;
    }
    case skTriangle: {
        const double cx = left + width / 2;
        out += Point(cx, top) + " m " + Point(right, bottom) + " l " + Point(left, bottom) + " l " + Point(cx, top) +
               " l\r\n";
        break;
    }
    case skDiamond: {
        const double cx = left + width / 2;
        const double cy = top + height / 2;
        out += Point(cx, top) + " m " + Point(right, cy) + " l " + Point(cx, bottom) + " l " + Point(left, cy) +
               " l " + Point(cx, top) + " l\r\n";
        break;
    }
    case skDiagonal1:
        out += Point(left, bottom) + " m\r\n" + Point(right, top) + " l\r\n";
        break;
    case skDiagonal2:
        out += Point(left, top) + " m\r\n" + Point(right, bottom) + " l\r\n";
        break;
    }
    return out;
}

QByteArray TrpPDFExport::HatchInside(const QByteArray& figure, int style, int32_t color, double left, double top,
                                     double width, double height)
{
    const std::vector<HatchLine>& lines = HatchLines(style);
    if (lines.empty())
        return {};
    // The hatch's lines are one report pixel wide, eight apart from the figure's corner, as the
    // preview's pattern draws them; a diagonal's steps of a pixel carry as much ink as a line
    // of 1/sqrt(2) of a pixel across.
    QByteArray out = "q\r\n" + figure + "W\r\nn\r\n[] 0 d\r\n" + ColorText(color) + " RG\r\n";
    QByteArray straight;
    QByteArray slanted;
    for (const HatchLine& line : lines) {
        QByteArray& to = line.direction == HatchDirection::Across || line.direction == HatchDirection::Down ? straight : slanted;
        switch (line.direction) {
        case HatchDirection::Across:
            for (double y = line.offset + 0.5; y < height + 1; y += 8)
                to += Point(left - 1, top + y) + " m " + Point(left + width + 1, top + y) + " l\r\n";
            break;
        case HatchDirection::Down:
            for (double x = line.offset + 0.5; x < width + 1; x += 8)
                to += Point(left + x, top - 1) + " m " + Point(left + x, top + height + 1) + " l\r\n";
            break;
        case HatchDirection::Falling:
            // x - y = offset + 8k through the pixels' centres, from above the figure to below.
            for (double d = line.offset - 8 * std::ceil((height + 2) / 8); d < width + 1; d += 8)
                to += Point(left + d - 1, top - 1) + " m " + Point(left + d + height + 2, top + height + 2) + " l\r\n";
            break;
        case HatchDirection::Rising:
            // x + y = offset + 1 + 8k.
            for (double d = line.offset + 1 - 8; d < width + height + 2; d += 8)
                to += Point(left + d + 1, top - 1) + " m " + Point(left + d - height - 2, top + height + 2) + " l\r\n";
            break;
        }
    }
    if (!straight.isEmpty())
        out += Fixed(0.75) + " w\r\n" + straight + "S\r\n";
    if (!slanted.isEmpty())
        out += Fixed(0.75 / std::sqrt(2.0)) + " w\r\n" + slanted + "S\r\n";
    return out + "Q\r\n";
}

void TrpPDFExport::ExportShape(TrpShapeView& shape)
{
    const TrpFrame& frame = shape.Frame();
    QByteArray& out = OutStream;
    const bool diagonal = shape.Shape == skDiagonal1 || shape.Shape == skDiagonal2;
    // The outline's pen, whose square caps lengthen its dashes; a diagonal is dashed as the
    // outline, in lines of a pixel whose caps add next to nothing.
    const Dash dash = DashPattern(frame.Style(), frame.Width(), Stroke::Outline,
                                  diagonal ? DiagonalStretch(shape.Width(), shape.Height()) : 1);
    const int cap = diagonal ? 0 : dash.cap;
    out += dash.pattern + "\r\n";
    NoteDash(dash.pattern);
    if (cap != 0)
        out += QByteArray::number(cap) + " J\r\n";
    out += ColorText(frame.Color()) + " RG\r\n";
    out += Fixed(frame.Width() * 0.75) + " w\r\n";
    const bool hatched = shape.BrushStyle >= bsHorizontal && shape.BrushStyle <= bsDiagCross && frame.Color() != clNone;
    // What the preview fills the figure with: its colour under a solid brush, nothing under a
    // clear one, and under a hatch the colour or, where it has none, white between the lines.
    int32_t fill = clNone;
    if (!diagonal && shape.BrushStyle != bsClear)
        fill = shape.Color != clNone ? shape.Color : hatched ? clWhite : clNone;
    const bool stroked = frame.Color() != clNone;
    const auto draw = [&](double left, double top, double width, double height) {
        const QByteArray figure = ShapeFigure(shape, left, top, width, height);
        if (hatched) {
            out += ColorText(fill) + " rg\r\n" + figure + "f\r\n";
            out += HatchInside(figure, shape.BrushStyle, frame.Color(), left, top, width, height);
            if (stroked)
                out += figure + "S\r\n";
            return;
        }
        if (fill != clNone)
            out += ColorText(fill) + " rg\r\n";
        out += figure + (fill != clNone ? (stroked ? "B\r\n" : "f\r\n") : (stroked ? "S\r\n" : "n\r\n"));
    };
    draw(shape.AbsLeft(), shape.AbsTop(), shape.Width(), shape.Height());
    if (cap != 0)
        out += "0 J\r\n"; // the page's butt caps again
    if (frame.Style() != fsDouble)
        return;
    // A double outline: the figure again moved in by the frame width, as the preview draws it.
    const double fw = frame.Width();
    switch (shape.Shape) {
    case skTriangle:
        draw(shape.AbsLeft() + 4 * fw, shape.AbsTop() + 4 * fw, shape.Width() - 8 * fw, shape.Height() - 6 * fw);
        break;
    case skDiamond:
        draw(shape.AbsLeft() + 3 * fw, shape.AbsTop() + 3 * fw, shape.Width() - 6 * fw, shape.Height() - 6 * fw);
        break;
    case skDiagonal1:
    case skDiagonal2:
        draw(shape.AbsLeft() + 2 * fw, shape.AbsTop(), shape.Width(), shape.Height());
        break;
    default:
        draw(shape.AbsLeft() + 2 * fw, shape.AbsTop() + 2 * fw, shape.Width() - 4 * fw, shape.Height() - 4 * fw);
        break;
    }
}

void TrpPDFExport::ExportCheckBox(TrpCheckBoxView& box)
{
    if (!box.Checked)
        return;
    // A drop shadow takes its width off the box, as in the preview.
    const double shadow = box.Frame().DropShadow ? box.Frame().ShadowWidth : 0;
    const double left = box.AbsLeft();
    const double top = box.AbsTop();
    const double width = box.Width() - shadow;
    const double height = box.Height() - shadow;
    QByteArray& out = OutStream;
    out += DropShadow(box);
    // As the preview draws it: the background, the tick in the box's check colour in the square
    // a symbol of the box's height takes (centred across, cut by the box), then the frame's
    // lines in their own width and style.
    if (box.Color != clNone)
        out += ColorText(box.Color) + " rg\r\n" + Fixed(X(left)) + ' ' + Fixed(Y(top + height)) + ' ' +
               Fixed(width * 0.75) + ' ' + Fixed(height * 0.75) + " re\r\nf\r\n";
    const double side = std::max(height, 0.0);
    const double squareLeft = left + (width - side) / 2;
    const auto at = [&](double fx, double fy) { return Point(squareLeft + fx * side, top + fy * side); };
    out += "q\r\n" + Fixed(X(left)) + ' ' + Fixed(Y(top + height)) + ' ' + Fixed(width * 0.75) + ' ' +
           Fixed(height * 0.75) + " re\r\nW\r\nn\r\n[] 0 d\r\n1 J\r\n1 j\r\n";
    out += ColorText(box.CheckColor) + " RG\r\n" + Fixed(std::max(1.0, side * 0.12) * 0.75) + " w\r\n";
    out += at(0.18, 0.52) + " m\r\n" + at(0.42, 0.76) + " l\r\n" + at(0.84, 0.24) + " l\r\nS\r\nQ\r\n";
    ExportFrameLines(box);
}

// --- links --------------------------------------------------------------------------------------

bool TrpPDFExport::IsLiteralString(const QString& text)
{
    int depth = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 32 || c > 126)
            return false;
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

QByteArray TrpPDFExport::GetLiteralString(const QString& text)
{
    return '(' + text.toLatin1().replace('\\', "\\\\") + ')';
}

QByteArray TrpPDFExport::GetHexString(const QString& text)
{
    QByteArray result = "<";
    for (const QChar c : text)
        result += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return result + '>';
}

void TrpPDFExport::ExportLink(TrpView& view)
{
    const QString url = view.URL;
    if (url.isEmpty())
        return;
    const double left = view.AbsLeft();
    const double top = view.AbsTop();
    TrpPDFAnnot annot;
    // In the page's unit: the content's scaling does not reach the page's annotations.
    const auto at = [this](double points) { return Fixed(points / FUserUnit); };
    annot.Rect = at(X(left)) + ' ' + at(Y(top + view.Height())) + ' ' + at(X(left + view.Width())) + ' ' + at(Y(top));
    if (url.startsWith(u'#')) {
        auto* pages = Report != nullptr ? dynamic_cast<TrpPreviewPages*>(Report->PreviewPages()) : nullptr;
        TrpXMLItem* anchor = pages != nullptr ? pages->FindAnchor(url.mid(1)) : nullptr;
        if (anchor == nullptr)
            return;
        annot.DestPage = anchor->Prop(u"page").toInt();
        annot.DestY = static_cast<int>(RoundHalfEven(Y(anchor->Prop(u"top").toDouble())));
    } else if (url.startsWith(u'@')) {
        // Only a page number makes a link: "@" and anything else is no target.
        const QString digits = url.mid(1);
        bool ok = !digits.isEmpty();
        for (const QChar c : digits)
            ok = ok && c >= u'0' && c <= u'9';
        const int number = ok ? digits.toInt(&ok) : 0;
        if (!ok || number < 1)
            return;
        annot.DestPage = number - 1;
        annot.DestY = static_cast<int>(RoundHalfEven(Y(0)));
    } else {
        // Anything but a web page or a mail address stays plain text: a viewer would run a
        // script or open a local file or program the report names.
        if (!IsOpenableLink(url))
            return;
        annot.Uri = url;
    }
    annot.Number = UpdateXRef();
    FPageAnnots += Ref(annot.Number) + "\r\n";
    FAnnots.push_back(annot);
}

void TrpPDFExport::WriteAnnots()
{
    for (const TrpPDFAnnot& annot : FAnnots) {
        FXRef[static_cast<size_t>(annot.Number) - 1] = position_;
        Line(Header(annot.Number));
        Line("<<");
        Line("/Type /Annot");
        Line("/Subtype /Link");
        Line("/Rect [" + annot.Rect + "]");
        if (annot.Uri.isEmpty() && FindWrittenPage(annot.DestPage) == nullptr) {
            // Its page was not written: the page already lists the reserved number, which
            // becomes a link without a target and without a border.
            Line("/Border [0 0 0]");
            Line(">>");
            Line("endobj");
            continue;
        }
        if (!annot.Uri.isEmpty()) {
            QByteArray uri;
            if (FProtection) {
                QByteArray bytes;
                if (IsLiteralString(annot.Uri)) {
                    bytes = annot.Uri.toLatin1();
                } else {
                    for (const QChar c : annot.Uri) {
                        bytes += static_cast<char>(c.unicode() >> 8);
                        bytes += static_cast<char>(c.unicode() & 0xFF);
                    }
                }
                uri = '(' + CryptString(bytes, annot.Number) + ')';
            } else {
                uri = IsLiteralString(annot.Uri) ? GetLiteralString(annot.Uri) : GetHexString(annot.Uri);
            }
            Line("/BS << /W 0 >>");
            Line("/A <<");
            Line("/URI " + uri);
            Line("/Type /Action");
            Line("/S /URI");
            Line(">>");
        } else {
            const WrittenPage* page = FindWrittenPage(annot.DestPage);
            Line("/Border [16 16 0]");
            const int destY = page->Unit == 1 ? annot.DestY : static_cast<int>(RoundHalfEven(double(annot.DestY) / page->Unit));
            Line("/Dest [" + QByteArray::number(page->Reference) + " 0 R /XYZ null " + QByteArray::number(destY) +
                 " null]");
        }
        Line(">>");
        Line("endobj");
    }
}
