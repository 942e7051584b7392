// The difference texts of printed views against their templates: views and their frames,
// shapes, memos and pictures. The prepared pages store these texts and read them back.

#include "rpClass_memo.h"
#include "rpClass_report.h"
#include "rpClass_services.h"
#include "rpXML.h"

namespace {

// DiffBooleanText and AppendAttribute are static members of TrpComponent, so these are plain
// function pointers called without an object.
constexpr auto BooleanText = &TrpComponent::DiffBooleanText;
// Each call adds one named attribute to the end of the text, so the order of the calls below is
// the order of the attributes in the stored text.
constexpr auto Append = &TrpComponent::AppendAttribute;

// A side of the frame: with the frame's own value changed from the template's, the side's
// value is written where it differs from its frame's; otherwise where it differs from the
// template's side.
void DiffFrameLine(QString& text, const TrpFrameLine& line, const TrpFrameLine& reference, QStringView name,
                   bool colorChanged, bool styleChanged, bool widthChanged)
{
    // The side's own frame is dereferenced unchecked: every line passed in must belong to a frame.
    const TrpFrame& frame = *line.Frame();
    // Builds the attribute name from the side's prefix, e.g. "Frame.LeftLine" and ".Color" give
    // "Frame.LeftLine.Color".
    const auto nameOf = [&](QStringView part) { return name.toString() + part.toString(); };
    // Example: template frame and side colour 0, frame now 255. A side of 255 equals its frame and
    // is not written, while a side of 0 is. With the frame still 0, a side of 255 is written
    // because it differs from the template's side.
    if (colorChanged ? line.Color != frame.Color() : line.Color != reference.Color)
        Append(text, nameOf(u".Color"), QString::number(line.Color));
    if (styleChanged ? line.Style != frame.Style() : line.Style != reference.Style)
        Append(text, nameOf(u".Style"), QString::number(line.Style));
    // Widths are floats, so they are compared with FloatsDiffer rather than != and written with
    // DiffFloatText.
    if (widthChanged ? TrpComponent::FloatsDiffer(line.Width, frame.Width())
                     : TrpComponent::FloatsDiffer(line.Width, reference.Width))
        Append(text, nameOf(u".Width"), TrpComponent::DiffFloatText(line.Width));
}

// Writes the attributes of the whole frame first, then the differences of each side.
void DiffFrame(QString& text, const TrpFrame& frame, const TrpFrame& reference)
{
    if (frame.Color() != reference.Color())
        Append(text, u"Frame.Color", QString::number(frame.Color()));
    if (frame.DropShadow != reference.DropShadow)
        Append(text, u"Frame.DropShadow", BooleanText(frame.DropShadow));
    if (frame.ShadowColor != reference.ShadowColor)
        Append(text, u"Frame.ShadowColor", QString::number(frame.ShadowColor));
    if (TrpComponent::FloatsDiffer(frame.ShadowWidth, reference.ShadowWidth))
        Append(text, u"Frame.ShadowWidth", TrpComponent::DiffFloatText(frame.ShadowWidth));
    if (frame.Style() != reference.Style())
        Append(text, u"Frame.Style", QString::number(frame.Style()));
    if (frame.Typ != reference.Typ)
        Append(text, u"Frame.Typ", QString::number(frame.Typ));
    if (TrpComponent::FloatsDiffer(frame.Width(), reference.Width()))
        Append(text, u"Frame.Width", TrpComponent::DiffFloatText(frame.Width()));
    // These repeat the comparisons above and decide, for all four sides alike, whether a side is
    // measured against this frame or against the template's side.
    const bool colorChanged = frame.Color() != reference.Color();
    const bool styleChanged = frame.Style() != reference.Style();
    const bool widthChanged = TrpComponent::FloatsDiffer(frame.Width(), reference.Width());
    // Sides go left, top, right, bottom, each under its own prefix.
    DiffFrameLine(text, frame.LeftLine(), reference.LeftLine(), u"Frame.LeftLine", colorChanged, styleChanged,
                  widthChanged);
    DiffFrameLine(text, frame.TopLine(), reference.TopLine(), u"Frame.TopLine", colorChanged, styleChanged,
                  widthChanged);
    DiffFrameLine(text, frame.RightLine(), reference.RightLine(), u"Frame.RightLine", colorChanged, styleChanged,
                  widthChanged);
    DiffFrameLine(text, frame.BottomLine(), reference.BottomLine(), u"Frame.BottomLine", colorChanged, styleChanged,
                  widthChanged);
}

} // namespace

// Starts from DiffCommon's text. An original that is not a TrpView gets only that common part, and
// every attribute after it is written only where it differs from the template's.
QString TrpView::Diff(const TrpComponent& original) const
{
    QString text = DiffCommon(original);
    const auto* view = dynamic_cast<const TrpView*>(&original);
    if (view == nullptr)
        return text;
    if (BrushStyle != view->BrushStyle)
        Append(text, u"BrushStyle", QString::number(BrushStyle));
    if (Align != view->Align)
        Append(text, u"Align", QString::number(Align));
    if (Color != view->Color)
        Append(text, u"Color", QString::number(Color));
    // The frame's attributes sit between Color and Cursor in the text.
    DiffFrame(text, frame_, view->frame_);
    if (Cursor != view->Cursor)
        Append(text, u"Cursor", QString::number(Cursor));
    if (Printable != view->Printable)
        Append(text, u"Printable", BooleanText(Printable));
    // Strings go through EscapeXMLText, while numbers and booleans are written as they are.
    if (TagStr != view->TagStr)
        Append(text, u"TagStr", EscapeXMLText(TagStr));
    if (URL != view->URL)
        Append(text, u"URL", EscapeXMLText(URL));
    return text;
}

QString TrpShapeView::Diff(const TrpComponent& original) const
{
    // The view's attributes come first and Shape last. An original that is not a shape view gets
    // no Shape attribute.
    QString text = TrpView::Diff(original);
    if (const auto* shape = dynamic_cast<const TrpShapeView*>(&original); shape != nullptr && Shape != shape->Shape)
        Append(text, u"Shape", QString::number(Shape));
    return text;
}

QString TrpCustomMemoView::Diff(const TrpComponent& original) const
{
    // An original that is not a memo view keeps only the view's part.
    QString text = TrpView::Diff(original);
    const auto* memo = dynamic_cast<const TrpCustomMemoView*>(&original);
    if (memo == nullptr)
        return text;
    if (AutoWidth != memo->AutoWidth)
        Append(text, u"AutoWidth", BooleanText(AutoWidth));
    if (FloatsDiffer(CharSpacing, memo->CharSpacing))
        Append(text, u"CharSpacing", DiffFloatText(CharSpacing));
    if (FloatsDiffer(GapX, memo->GapX))
        Append(text, u"GapX", DiffFloatText(GapX));
    if (FloatsDiffer(GapY, memo->GapY))
        Append(text, u"GapY", DiffFloatText(GapY));
    if (HAlign != memo->HAlign)
        Append(text, u"HAlign", QString::number(HAlign));
    if (highlight_.Active != memo->highlight_.Active)
        Append(text, u"Highlight.Active", BooleanText(highlight_.Active));
    if (FloatsDiffer(LineSpacing, memo->LineSpacing))
        Append(text, u"LineSpacing", DiffFloatText(LineSpacing));
    if (UseDefaultCharset != memo->UseDefaultCharset)
        Append(text, u"UseDefaultCharset", BooleanText(UseDefaultCharset));
    // A prepared memo keeps the text it can print: at most kMaxMemoTextLength characters.
    bool cut = false;
    // Text is limited to kMaxMemoTextLength, and cut reports whether it was shortened.
    QString lines = memo_.Text(kMaxMemoTextLength, cut);
    // A cut text keeps its end as it is. Otherwise one trailing "\r\n" is dropped, e.g.
    // "A\r\nB\r\n" is stored as "A\r\nB".
    if (cut)
        TellTextCut();
    else if (lines.endsWith(QStringLiteral("\r\n")))
        lines.chop(2);
    // Unlike the other attributes, the text "u" is written every time, even when empty or equal to
    // the template's.
    Append(text, u"u", EscapeXMLText(lines));
    if (FloatsDiffer(ParagraphGap, memo->ParagraphGap))
        Append(text, u"ParagraphGap", DiffFloatText(ParagraphGap));
    if (rotation_ != memo->rotation_)
        Append(text, u"Rotation", QString::number(rotation_));
    if (RTLReading != memo->RTLReading)
        Append(text, u"RTLReading", BooleanText(RTLReading));
    if (Underlines != memo->Underlines)
        Append(text, u"Underlines", BooleanText(Underlines));
    if (VAlign != memo->VAlign)
        Append(text, u"VAlign", QString::number(VAlign));
    if (WordWrap != memo->WordWrap)
        Append(text, u"WordWrap", BooleanText(WordWrap));
    const TrpFormat& format = displayFormat_;
    const TrpFormat& reference = memo->displayFormat_;
    // The display format is compared field by field, and only changed fields are written.
    if (format.Kind != reference.Kind)
        Append(text, u"DisplayFormat.Kind", QString::number(format.Kind));
    if (format.DecimalSeparator != reference.DecimalSeparator)
        Append(text, u"DisplayFormat.DecimalSeparator", EscapeXMLText(format.DecimalSeparator));
    if (format.ThousandSeparator != reference.ThousandSeparator)
        Append(text, u"DisplayFormat.ThousandSeparator", EscapeXMLText(format.ThousandSeparator));
    if (format.FormatStr != reference.FormatStr)
        Append(text, u"DisplayFormat.FormatStr", EscapeXMLText(format.FormatStr));
    // Both paragraph-break flags are written only when true, as "1", whatever the template holds.
    if (FirstParaBreak)
        Append(text, u"FirstParaBreak", QStringLiteral("1"));
    if (LastParaBreak)
        Append(text, u"LastParaBreak", QStringLiteral("1"));
    // The next part of a split memo starts where this one ended: inside a paragraph or not.
    auto& self = const_cast<TrpCustomMemoView&>(*this);
    // Diff therefore changes the memo, and a second call gives a different text. Example:
    // LastParaBreak true writes LastParaBreak=1 here. The next call then writes FirstParaBreak=1
    // and no LastParaBreak.
    self.FirstParaBreak = LastParaBreak;
    self.LastParaBreak = false;
    return text;
}

QString TrpPictureView::Diff(const TrpComponent& original) const
{
    if (PictureChanged) {
        // Writing the difference is when a picture changed while printing reaches the
        // prepared pages' cache, which sets ImageIndex; the text below refers to it.
        auto& self = const_cast<TrpPictureView&>(*this);
        // Only a TrpReport with prepared pages receives the picture. Otherwise ImageIndex stays as
        // it was, and the flag is still cleared below.
        if (auto* report = dynamic_cast<TrpReport*>(Report()); report != nullptr && report->PreviewPages() != nullptr)
            report->PreviewPages()->AddPicture(&self);
        // Cleared so that a later Diff does not add the same picture again.
        self.PictureChanged = false;
    }
    const auto* view = dynamic_cast<const TrpPictureView*>(&original);
    // Transparent sets the background colour as it is read back: it goes first, so that a
    // colour the run gave the view afterwards is the one the page keeps.
    QString text;
    // Written whenever either side is transparent, even when both are, e.g. true against true is
    // written, false against false is not.
    if (transparent_ || (view != nullptr && view->transparent_))
        Append(text, u"Transparent", BooleanText(transparent_));
    text += TrpView::Diff(original);
    // ImageIndex is written on every call, changed or not.
    Append(text, u"ImageIndex", QString::number(ImageIndex));
    // Any colour other than clWhite is written even when it equals the template's. White is
    // written only when the template's colour differs.
    if (TransparentColor != clWhite || (view != nullptr && TransparentColor != view->TransparentColor))
        Append(text, u"TransparentColor", QString::number(TransparentColor));
    // How the picture fits its view, as a script may have changed it for this row: each printed
    // copy keeps its own.
    if (view != nullptr) {
        if (autoSize_ != view->autoSize_)
            Append(text, u"AutoSize", BooleanText(autoSize_));
        if (Center != view->Center)
            Append(text, u"Center", BooleanText(Center));
        if (KeepAspectRatio != view->KeepAspectRatio)
            Append(text, u"KeepAspectRatio", BooleanText(KeepAspectRatio));
        if (Stretched != view->Stretched)
            Append(text, u"Stretched", BooleanText(Stretched));
        if (HightQuality != view->HightQuality)
            Append(text, u"HightQuality", BooleanText(HightQuality));
    }
    return text;
}
