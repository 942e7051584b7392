/*
 * Provides report objects for dot-matrix printing: a page, a text memo, a line and a raw printer
 * command, whose positions and sizes snap to a grid of character cells kCharX by kCharY pixels.
 * The page and the views each keep a masked font style bit set; the page turns its style into a
 * fixed Courier New 12 pt font and hands it on to each of its objects whose ParentFont is on.
 * Those views copy the page's style whenever ParentFont is switched on. Each class publishes its
 * script and file properties to a PropertyRegistry, and RegisterDMPClasses registers all four once
 * and adds the three placeable objects to the object registry under the dot-matrix category. A
 * command object turns its text into raw bytes through ToChr, which throws EDMPCommandError on bad
 * input.
 */
#include "rpDMPClass.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/core/TextCodes.h"
#include "report/model/rpDsgnIntf.h"
#include "report/model/rpRes.h"
#include "report/model/rpXML.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double kCharX = kDotMatrixColumn;          // one character, pixels
constexpr double kCharY = kDotMatrixRow;             // one line, pixels

// Button images of the three objects in the object registry.
constexpr int32_t kTextImage = 2;
constexpr int32_t kLineImage = 5;
constexpr int32_t kCommandImage = 21;

// How far below (or above) a whole number of cells a computed position may lie and still
// count as that number when cut to cells.
constexpr double kWholeCellTolerance = 1e-6;

// The highest character code a command may send.
constexpr int kMaxCommandCode = 255;

// The Diff methods call this to add a name and value pair to their diff text.
constexpr auto Append = &TrpComponent::AppendAttribute;

// Only the bold, italic and underline bits of styles reach the font; the other style bits
// (superscript, condensed, pitch and so on) leave the screen font plain.
void SetCourierFont(TrpFont& font, TrpDMPFontStyles styles)
{
    font.SetName(QStringLiteral("Courier New"));
    font.SetSize(12);
    uint32_t bits = 0;
    if ((styles & (1u << fsxBold)) != 0)
        bits |= kFontStyleBold;
    if ((styles & (1u << fsxItalic)) != 0)
        bits |= kFontStyleItalic;
    if ((styles & (1u << fsxUnderline)) != 0)
        bits |= kFontStyleUnderline;
    font.SetStyle(bits);
}

// The object's font becomes "Courier New" 12 pt with the styles, in one change.
void AssignCourierFont(TrpComponent& object, TrpDMPFontStyles styles)
{
    TrpFont font;
    SetCourierFont(font, styles);
    object.Font().Assign(font);
}

// Null when the object has no page or its page is not a dot-matrix page; callers check before use.
TrpDMPPage* DMPPageOf(const TrpComponent& object)
{
    return dynamic_cast<TrpDMPPage*>(object.Page());
}

// The message is built from the resource text with the command's name and text. It never returns,
// so ToChr stops at the first bad character and yields no partial bytes.
[[noreturn]] void BadCommand(const TrpDMPCommand& command)
{
    throw EDMPCommandError(FormatResource(GetResourcesInstance().Get(u"enDMPBadCommand"),
                                          {Variant(command.Name()), Variant(command.Command)})
                               .toStdString());
}

} // namespace

double DMPRound(double value)
{
    return RoundHalfEven(value);
}

double DMPTrunc(double value)
{
    // A number of cells a hair below a whole one is that whole one: 9.6 has no exact binary
    // form (31 characters are 297.59999999999997 pixels, a 30.999999999999996th of a cell) and
    // files keep eight decimals of the paper, so a band measured from it may end just short of
    // its last cell. Cut plainly, such a value lost a whole character.
    const double whole = std::round(value);
    // For example 30.9999999999 gives 31, while 30.9 gives 30; a negative value such as -2.7 is
    // cut toward zero to -2.
    if (std::fabs(value - whole) < kWholeCellTolerance)
        return whole;
    return std::trunc(value);
}

// --- TrpDMPPage ---------------------------------------------------------------------------------

const ScriptClassInfo& TrpDMPPage::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpDMPPage"), &TrpReportPage::Class()};
    return info;
}

// The default style is turned into the Courier font at construction, so a new page never shows
// another face.
TrpDMPPage::TrpDMPPage()
{
    ResetFontOptions();
}

// fontStyle_ must be stored before ResetFontOptions runs, because the children's SetParentFont
// reads it back from this page.
void TrpDMPPage::SetFontStyle(TrpDMPFontStyles value)
{
    fontStyle_ = value & kDMPFontStyleMask;
    ResetFontOptions();
}

void TrpDMPPage::ResetFontOptions()
{
    // The font change reaches every object of the page whose ParentFont is on (their own
    // SetParentFont takes the style).
    AssignCourierFont(*this, fontStyle_);
    // Calling SetParentFont(true) again is what makes a memo or line copy the new page style and,
    // for a memo, rebuild its font.
    for (TrpComponent* object : AllObjects()) {
        if (object->ParentFont())
            object->SetParentFont(true);
    }
}

void TrpDMPPage::SetPaperWidth(double value)
{
    TrpReportPage::SetPaperWidth(value);
    // The width goes from millimetres to pixels, then to characters, is rounded to a whole count
    // and is converted back; for example 80.4 characters becomes 80, and a tie such as 81.5
    // becomes 82 by half-to-even rounding.
    const double width = DMPRound(PaperWidth() * kPixelsPerMillimetre / kCharX) * kCharX / kPixelsPerMillimetre;
    SetSizeAndDimensions(PaperSize(), width, PaperHeight());
    UpdateDimensions();
}

void TrpDMPPage::SetPaperHeight(double value)
{
    TrpReportPage::SetPaperHeight(value);
    const double height = DMPRound(PaperHeight() * kPixelsPerMillimetre / kCharY) * kCharY / kPixelsPerMillimetre;
    SetSizeAndDimensions(PaperSize(), PaperWidth(), height);
    UpdateDimensions();
}

void TrpDMPPage::SetPaperSize(int32_t value)
{
    // A stored page keeps the paper it was saved with: its width and height, read before the
    // size code, are already whole characters and lines of that paper (the table's size would
    // round them up again).
    if (IsLoading()) {
        SetSizeAndDimensions(value, PaperWidth(), PaperHeight());
        UpdateDimensions();
        return;
    }
    // Outside loading, the base class takes the width and height from its size table and both are
    // then rounded to whole characters and lines.
    TrpReportPage::SetPaperSize(value);
    const double width = DMPRound(PaperWidth() * kPixelsPerMillimetre / kCharX) * kCharX / kPixelsPerMillimetre;
    const double height = DMPRound(PaperHeight() * kPixelsPerMillimetre / kCharY) * kCharY / kPixelsPerMillimetre;
    SetSizeAndDimensions(PaperSize(), width, height);
    UpdateDimensions();
}

// The margins are one character at the sides and one line at the top and bottom. The page size is
// cut down rather than rounded, so for positive sizes it never grows past the paper.
void TrpDMPPage::SetDefaults()
{
    TrpReportPage::SetDefaults();
    LeftMargin = RightMargin = kCharX / kPixelsPerMillimetre;
    TopMargin = BottomMargin = kCharY / kPixelsPerMillimetre;
    const double width = DMPTrunc(PaperWidth() * kPixelsPerMillimetre / kCharX) * kCharX / kPixelsPerMillimetre;
    const double height = DMPTrunc(PaperHeight() * kPixelsPerMillimetre / kCharY) * kCharY / kPixelsPerMillimetre;
    SetSizeAndDimensions(PaperSize(), width, height);
    UpdateDimensions();
}

// --- TrpDMPMemoView -----------------------------------------------------------------------------

const ScriptClassInfo& TrpDMPMemoView::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpDMPMemoView"), &TrpCustomMemoView::Class()};
    return info;
}

TrpDMPMemoView::TrpDMPMemoView()
{
    ResetFontOptions();
}

// ParentFont is turned off first, so a style set on the object stays its own and is written to the
// file (see the Stored rule in RegisterClass).
void TrpDMPMemoView::SetFontStyle(TrpDMPFontStyles value)
{
    fontStyle_ = value & kDMPFontStyleMask;
    TrpCustomMemoView::SetParentFont(false);
    ResetFontOptions();
}

void TrpDMPMemoView::ResetFontOptions()
{
    // The font is the object's own setting here, not a change that turns ParentFont off.
    resettingFont_ = true;
    AssignCourierFont(*this, fontStyle_);
    resettingFont_ = false;
    // Every font reset also puts spacing and gaps back to these values, so any spacing or gap set
    // earlier is lost.
    CharSpacing = 0;
    LineSpacing = 1;
    GapX = 0;
    GapY = 0;
}

// Only font changes from outside ResetFontOptions reach the base handler.
void TrpDMPMemoView::FontChanged()
{
    if (!resettingFont_)
        TrpCustomMemoView::FontChanged();
}

// When ParentFont is turned on and the object sits on a dot-matrix page, it takes the page's
// style. When it is turned off, the current style is kept. Either way the Courier font is applied
// again.
void TrpDMPMemoView::SetParentFont(bool value)
{
    TrpCustomMemoView::SetParentFont(value);
    if (value) {
        if (const TrpDMPPage* page = DMPPageOf(*this))
            fontStyle_ = page->FontStyle();
    }
    ResetFontOptions();
}

// A right-aligned memo has its left edge cut down to a whole cell; others round it. For example
// 5.7 cells gives 5 right-aligned and 6 otherwise, and 4.5 cells rounds to 4.
void TrpDMPMemoView::SetLeft(double value)
{
    const double cells = value / kCharX;
    TrpCustomMemoView::SetLeft((Align == baRight ? DMPTrunc(cells) : DMPRound(cells)) * kCharX);
}

void TrpDMPMemoView::SetTop(double value)
{
    TrpCustomMemoView::SetTop(DMPRound(value / kCharY) * kCharY);
}

void TrpDMPMemoView::SetWidth(double value)
{
    TrpCustomMemoView::SetWidth(DMPRound(value / kCharX) * kCharX);
}

void TrpDMPMemoView::SetHeight(double value)
{
    TrpCustomMemoView::SetHeight(DMPRound(value / kCharY) * kCharY);
}

// The base setters are called directly, skipping this class's overrides, so these bounds are kept
// exactly as given with no snap to cells.
void TrpDMPMemoView::SetBoundsDirect(double left, double top, double width, double height)
{
    TrpCustomMemoView::SetLeft(left);
    TrpCustomMemoView::SetTop(top);
    TrpCustomMemoView::SetWidth(width);
    TrpCustomMemoView::SetHeight(height);
}

QString TrpDMPMemoView::GetDescription() const
{
    return GetResourcesInstance().Get(u"obDMPText");
}

// FontStyle is added only when the original is also a dot-matrix memo and the styles differ.
QString TrpDMPMemoView::Diff(const TrpComponent& original) const
{
    QString text = TrpCustomMemoView::Diff(original);
    const auto* memo = dynamic_cast<const TrpDMPMemoView*>(&original);
    if (memo != nullptr && memo->fontStyle_ != fontStyle_)
        Append(text, u"FontStyle", QString::number(fontStyle_ & kDMPFontStyleMask));
    return text;
}

// The frame stands half a cell outside the text on every side.
QMarginsF TrpDMPMemoView::FrameOutsets() const
{
    return QMarginsF(kCharX / 2, kCharY / 2, kCharX / 2, kCharY / 2);
}

// FRect is widened by the outsets in device pixels for the base drawing only and then restored, so
// drawing that runs later still sees the text rectangle.
void TrpDMPMemoView::DrawFrame(QPainter& painter)
{
    const TrpDeviceRect kept = FRect;
    const auto device = [](double value) { return static_cast<int32_t>(RoundHalfEven(value)); };
    const QMarginsF out = FrameOutsets();
    FRect.X = device((AbsLeft() - out.left()) * FScaleX + FOffsetX);
    FRect.Y = device((AbsTop() - out.top()) * FScaleY + FOffsetY);
    FRect.X1 = device((AbsLeft() + Width() + out.right()) * FScaleX + FOffsetX);
    FRect.Y1 = device((AbsTop() + Height() + out.bottom()) * FScaleY + FOffsetY);
    TrpCustomMemoView::DrawFrame(painter);
    FRect = kept;
}

// The measured height is rounded to whole lines; CalcWidth below does the same with whole
// characters.
double TrpDMPMemoView::CalcHeight()
{
    return DMPRound(TrpCustomMemoView::CalcHeight() / kCharY) * kCharY;
}

double TrpDMPMemoView::CalcWidth()
{
    return DMPRound(TrpCustomMemoView::CalcWidth() / kCharX) * kCharX;
}

// Returns as many memo lines as whole lines fit in the height, each cut to the number of whole
// characters in the width and ended with CR LF. For example, a box 3 lines by 10 characters with a
// 5-line memo gives 3 lines of at most 10 characters. Both counts are clamped to between 0 and one
// million, and a shorter memo ends the loop early.
QString TrpDMPMemoView::GetoutBoundText() const
{
    const double lines = DMPRound(Height() / kCharY);
    const double characters = DMPRound(Width() / kCharX);
    const int n = lines <= 0 ? 0 : static_cast<int>(std::min(lines, 1e6));
    const qsizetype m = characters <= 0 ? 0 : static_cast<qsizetype>(std::min(characters, 1e6));
    QString text;
    for (int i = 0; i < n && i < Memo().Count(); ++i)
        text += Memo().Strings(i).left(m) + QStringLiteral("\r\n");
    return text;
}

// --- TrpDMPLineView -----------------------------------------------------------------------------

const ScriptClassInfo& TrpDMPLineView::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpDMPLineView"), &TrpCustomLineView::Class()};
    return info;
}

// Only ParentFont is switched off; unlike the memo, no font is applied here.
void TrpDMPLineView::SetFontStyle(TrpDMPFontStyles value)
{
    fontStyle_ = value & kDMPFontStyleMask;
    TrpLineView::SetParentFont(false);
}

void TrpDMPLineView::SetParentFont(bool value)
{
    TrpLineView::SetParentFont(value);
    if (value) {
        if (const TrpDMPPage* page = DMPPageOf(*this))
            fontStyle_ = page->FontStyle();
    }
}

// A line sits in the middle of a cell. For example 2.7 cells gives 2.5, right-aligned 2.7 rounds
// to 3 and gives 2.5 again, and -1.3 is cut to -1 and gives -1.5.
void TrpDMPLineView::SetLeft(double value)
{
    const double cells = value / kCharX;
    double left = 0;
    if (value < 0)
        left = DMPTrunc(cells) * kCharX - kCharX / 2;
    else if (Align == baRight)
        left = DMPRound(cells) * kCharX - kCharX / 2;
    else
        left = DMPTrunc(cells) * kCharX + kCharX / 2;
    TrpLineView::SetLeft(left);
}

void TrpDMPLineView::SetTop(double value)
{
    // The top is cut to its row and moved to mid-row; for example 4.8 rows gives 4.5.
    TrpLineView::SetTop(DMPTrunc(value / kCharY) * kCharY + kCharY / 2);
}

void TrpDMPLineView::SetWidth(double value)
{
    const double cells = value / kCharX;
    // A line aligned to the band width is cut down to whole cells; any other line is rounded.
    TrpLineView::SetWidth((Align == baWidth ? DMPTrunc(cells) : DMPRound(cells)) * kCharX);
}

QString TrpDMPLineView::GetDescription() const
{
    return GetResourcesInstance().Get(u"obDMPLine");
}

QString TrpDMPLineView::Diff(const TrpComponent& original) const
{
    QString text = TrpLineView::Diff(original);
    const auto* line = dynamic_cast<const TrpDMPLineView*>(&original);
    if (line != nullptr && line->fontStyle_ != fontStyle_)
        Append(text, u"FontStyle", QString::number(fontStyle_ & kDMPFontStyleMask));
    return text;
}

// --- TrpDMPCommand ------------------------------------------------------------------------------

const ScriptClassInfo& TrpDMPCommand::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpDMPCommand"), &TrpView::Class()};
    return info;
}

void TrpDMPCommand::SetLeft(double value)
{
    TrpView::SetLeft(DMPRound(value / kCharX) * kCharX);
}

void TrpDMPCommand::SetTop(double value)
{
    TrpView::SetTop(DMPRound(value / kCharY) * kCharY);
}

QString TrpDMPCommand::GetDescription() const
{
    return GetResourcesInstance().Get(u"obDMPCmd");
}

QString TrpDMPCommand::Diff(const TrpComponent& original) const
{
    QString text = TrpView::Diff(original);
    const auto* command = dynamic_cast<const TrpDMPCommand*>(&original);
    if (command != nullptr && command->Command != Command)
        Append(text, u"Command", EscapeXMLText(Command));
    return text;
}

// Two forms are accepted. The first is decimal codes each led by '#', so "#27#64" gives bytes 27
// and 64; the appended '#' ends the last code, and an empty code as in "##" adds nothing. The
// second is pairs of hex digits, so "1B40" gives 0x1B and 0x40; a single trailing character is
// left out. An empty command gives no bytes.
QByteArray TrpDMPCommand::ToChr() const
{
    QByteArray result;
    if (Command.startsWith(u'#')) {
        const QString text = Command + u'#';
        int code = -1; // -1: no digit collected yet
        for (qsizetype i = 1; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c >= u'0' && c <= u'9') {
                // The check after each digit keeps code at or below 255 before the next multiply,
                // so the int cannot overflow on a long run of digits.
                code = (code < 0 ? 0 : code * 10) + (c.unicode() - u'0');
                if (code > kMaxCommandCode)
                    BadCommand(*this);
            } else if (c == u'#') {
                if (code >= 0)
                    result.append(static_cast<char>(code));
                code = -1;
            } else {
                BadCommand(*this);
            }
        }
        return result;
    }
    for (qsizetype i = 0; i + 1 < Command.size(); i += 2) {
        const int high = HexDigitValue(Command[i]);
        const int low = HexDigitValue(Command[i + 1]);
        // HexDigitValue's negative result marks a character that is not a hex digit.
        if (high < 0 || low < 0)
            BadCommand(*this);
        result.append(static_cast<char>(high * 16 + low));
    }
    return result;
}

// True only for a dot-matrix memo whose frame has the bottom side bit set; null or any other
// object gives false.
bool IsDMPMemoWithBottomLine(const TrpComponent* object)
{
    const auto* memo = dynamic_cast<const TrpDMPMemoView*>(object);
    return memo != nullptr && (memo->Frame().Typ & (1u << ftBottom)) != 0;
}

// --- registration -------------------------------------------------------------------------------

namespace {

// The enum is looked up first, so all three classes share one registered TrpDMPFontStyle entry
// instead of adding it again.
const EnumTypeInfo& FontStyleElements(PropertyRegistry& registry)
{
    if (const EnumTypeInfo* known = registry.FindEnum(u"TrpDMPFontStyle"))
        return *known;
    return registry.AddEnum(QStringLiteral("TrpDMPFontStyle"),
                            {QStringLiteral("fsxBold"), QStringLiteral("fsxItalic"), QStringLiteral("fsxUnderline"),
                             QStringLiteral("fsxSuperScript"), QStringLiteral("fsxSubScript"),
                             QStringLiteral("fsxCondensed"), QStringLiteral("fsxWide"), QStringLiteral("fsx12cpi"),
                             QStringLiteral("fsx15cpi")});
}

// The setter goes through SetFontStyle, so a value read from a file or script is masked and, on
// the views, turns ParentFont off. The default is 0.
template <class T>
PropertyInfo& AddFontStyle(RegisteredClass& c, const EnumTypeInfo& elements)
{
    return c.AddSet(
        QStringLiteral("FontStyle"), QStringLiteral("TrpDMPFontStyles"), elements,
        GetterOf<T>([](const T& o) { return Variant(static_cast<int32_t>(o.FontStyle())); }),
        SetterOf<T>([](T& o, const Variant& v) { o.SetFontStyle(static_cast<TrpDMPFontStyles>(v.ToInt32())); }), 0);
}

} // namespace

// Registering twice is a no-op. The base class is registered before this one, so inherited
// properties exist first.
void TrpDMPPage::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpReportPage::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpDMPPage>(); });
    AddFontStyle<TrpDMPPage>(c, FontStyleElements(registry));
}

void TrpDMPMemoView::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpCustomMemoView::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpDMPMemoView>(); });
    const EnumTypeInfo& elements = FontStyleElements(registry);
    for (const char* name : {"AutoWidth", "AllowExpressions", "DataField", "DataSet", "DataSetName", "DisplayFormat",
                             "ExpressionDelimiters", "FlowTo"})
        PublishMemoProperty(c, name);
    // The style is stored only when ParentFont is off, so a style taken from the page is not
    // written with the object.
    AddFontStyle<TrpDMPMemoView>(c, elements).Stored = [](const ScriptObject& o) {
        return !static_cast<const TrpDMPMemoView&>(o).ParentFont();
    };
    for (const char* name : {"Frame", "HAlign", "HideZeros", "Memo", "ParentFont", "RTLReading", "SuppressRepeated",
                             "WordWrap"})
        PublishMemoProperty(c, name);
    c.AddBoolean(QStringLiteral("TruncOutboundText"),
                 GetterOf<TrpDMPMemoView>([](const TrpDMPMemoView& o) { return Variant(o.TruncOutboundText); }),
                 SetterOf<TrpDMPMemoView>([](TrpDMPMemoView& o, const Variant& v) { o.TruncOutboundText = v.ToBoolean(); }),
                 false);
    PublishMemoProperty(c, "VAlign");
}

void TrpDMPLineView::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpLineView::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpDMPLineView>(); });
    // As for the memo, an inherited style is not stored.
    AddFontStyle<TrpDMPLineView>(c, FontStyleElements(registry)).Stored = [](const ScriptObject& o) {
        return !static_cast<const TrpDMPLineView&>(o).ParentFont();
    };
    PublishComponentProperty(c, TrpCommonProperty::ParentFont);
}

void TrpDMPCommand::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpView::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpDMPCommand>(); });
    // The text is kept as set; it is checked only when ToChr converts it.
    c.AddString(QStringLiteral("Command"),
                GetterOf<TrpDMPCommand>([](const TrpDMPCommand& o) { return Variant(o.Command); }),
                SetterOf<TrpDMPCommand>([](TrpDMPCommand& o, const Variant& v) { o.Command = v.ToString(); }));
}

// The early return on the page class makes repeated calls harmless. Each object is then added with
// its button image number and only the dot-matrix category bit.
void RegisterDMPClasses()
{
    PropertyRegistry& registry = PropertyRegistry::Global();
    if (registry.Contains(TrpDMPPage::Class()))
        return;
    TrpDMPPage::RegisterClass(registry);
    TrpDMPMemoView::RegisterClass(registry);
    TrpDMPLineView::RegisterClass(registry);
    TrpDMPCommand::RegisterClass(registry);
    TrpObjectCollection& objects = GetObjectRegistry();
    objects.RegisterObject1(&TrpDMPMemoView::Class(), QImage(), QString(), QString(), 0, kTextImage, 1u << ctDMP);
    objects.RegisterObject1(&TrpDMPLineView::Class(), QImage(), QString(), QString(), 0, kLineImage, 1u << ctDMP);
    objects.RegisterObject1(&TrpDMPCommand::Class(), QImage(), QString(), QString(), 0, kCommandImage, 1u << ctDMP);
}
