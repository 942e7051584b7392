/*
 * Implements the page classes of the report model. A report page keeps paper sides in millimetres,
 * orientation, margins and columns, and each paper setter ends in UpdateDimensions so the pixel
 * Width and Height follow the paper. A subreport and its report page point at each other, and each
 * side clears the other's pointer when it leaves. A dialog page mirrors its caption, colour, font
 * and bounds into an optional window from the services table and forwards the window's events to
 * the report's script handlers. Each RegisterClass returns at once if its class is already
 * registered, registers the classes it depends on, then publishes properties.
 */
#include "rpClass_pages.h"

#include "ModelRuntime.h"
#include "rpClass_bands.h"
#include "rpClass_datasets.h"
#include "rpClass_memo.h"
#include "rpClass_register.h"
#include "rpClass_report.h"
#include "rpRes.h"

#include "report/core/FormTypes.h"
#include "report/core/FormatSettings.h"
#include "report/core/NumberText.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"

#include <QRect>

#include <algorithm>
#include <mutex>

namespace {

// Whether a class is one of the dialog controls (their classes live with the windows; the
// model knows them by name).
bool IsDialogControlClass(const ScriptClassInfo& info)
{
    // Checks the class itself and then each ancestor until Ancestor is null, so any subclass of
    // the control class matches too.
    for (const ScriptClassInfo* c = &info; c != nullptr; c = c->Ancestor) {
        if (c->Name == QLatin1String("TrpDialogControl"))
            return true;
    }
    return false;
}

// A paper side as the page keeps it: eight decimals, never below the smallest paper.
double PaperSide(double millimetres)
{
    const double side = RoundTo8Decimals(millimetres);
    // Example: 0 becomes 10, 5 becomes 10, and 210.123456789 becomes 210.12345679. A NaN fails the
    // comparison and so also becomes 10.
    return side >= kMinPaperMillimetres ? side : kMinPaperMillimetres; // NaN too
}

// A whole number of pixels for a window, rounded half to even and kept within 32 bits.
int32_t WindowPixels(double value)
{
    // Example: 2.5 gives 2 and 3.5 gives 4. Values beyond 32 bits stop at INT32_MIN or INT32_MAX.
    return RoundHalfEvenClamped(value, INT32_MIN, INT32_MAX);
}

} // namespace

// --- TrpPage

const ScriptClassInfo& TrpPage::Class()
{
    // Built once on first call. The Ancestor pointer is the link that InheritsFrom and
    // IsDialogControlClass walk.
    static const ScriptClassInfo info{QStringLiteral("TrpPage"), &TrpComponent::Class()};
    return info;
}

void TrpPage::RegisterClass(PropertyRegistry& registry)
{
    // Registration is idempotent. Several subclasses register this base first, and a second pass
    // would register it twice.
    if (registry.Contains(Class()))
        return;
    TrpComponent::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class());
    PublishComponentProperty(c, TrpCommonProperty::Font);
    PublishComponentProperty(c, TrpCommonProperty::Visible);
}

// --- TrpReportPage

const ScriptClassInfo& TrpReportPage::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpReportPage"), &TrpPage::Class()};
    return info;
}

// The back-picture view exists before the body runs, because Color, Frame and BackPicture all read
// and write through it.
TrpReportPage::TrpReportPage() : backPicture_(std::make_unique<TrpPictureView>())
{
    backPicture_->Color = clNone;
    backPicture_->KeepAspectRatio = false;
    SetBaseName(QStringLiteral("Page"));
    // LookupPaperDimensions writes A4 into both sides, and UpdateDimensions then gives 210 ×
    // 3.77953 = 793.7013 → 794 and 297 × 3.77953 = 1122.52041 → 1123 pixels.
    LookupPaperDimensions(kPaperA4, paperWidth_, paperHeight_);
    UpdateDimensions();
}

TrpReportPage::~TrpReportPage()
{
    // Keeps the two-way link consistent: the subreport stops referring to this page once it is
    // gone.
    if (TrpSubreport* subreport = SubReport())
        subreport->page_ = nullptr;
}

void TrpReportPage::UpdateDimensions()
{
    // Uses the stored paper sides, so the result reflects the current orientation. Margins do not
    // enter here; they only matter in PrintableWidth and PrintableHeight.
    SetWidth(RoundHalfEven(paperWidth_ * kPixelsPerMillimetre));
    SetHeight(RoundHalfEven(paperHeight_ * kPixelsPerMillimetre));
}

void TrpReportPage::SetOrientation(TPrinterOrientation value)
{
    // Only a real change rotates anything, so setting the same orientation twice leaves sides and
    // margins alone.
    if (value != orientation_) {
        std::swap(paperWidth_, paperHeight_);
        // The old margins are copied first because each assignment below overwrites one that a
        // later line still needs. Example: portrait L10 R20 T30 B40 becomes landscape L30 R40 T20
        // B10. Switching back through the else branch restores L10 R20 T30 B40.
        const double left = LeftMargin;
        const double right = RightMargin;
        const double top = TopMargin;
        const double bottom = BottomMargin;
        if (value == poLandscape) {
            LeftMargin = top;
            RightMargin = bottom;
            TopMargin = right;
            BottomMargin = left;
        } else {
            LeftMargin = bottom;
            RightMargin = top;
            TopMargin = left;
            BottomMargin = right;
        }
        UpdateDimensions();
    }
    orientation_ = value;
}

void TrpReportPage::SetPaperWidth(double value)
{
    // Any explicit side makes the paper custom, even one equal to a table size. Example: 5 is
    // stored as 10.
    paperWidth_ = PaperSide(value);
    paperSize_ = kPaperCustom;
    UpdateDimensions();
}

void TrpReportPage::SetPaperHeight(double value)
{
    paperHeight_ = PaperSide(value);
    paperSize_ = kPaperCustom;
    UpdateDimensions();
}

void TrpReportPage::SetPaperSize(int32_t value)
{
    // The code is stored even when it is custom. Codes of kPaperCustom and above return before
    // UpdateDimensions, so the sides and pixel size stay as they were.
    paperSize_ = value;
    if (value >= kPaperCustom)
        return;
    double width = paperWidth_;
    double height = paperHeight_;
    // The table gives portrait sides, so landscape swaps them; A4 becomes 297 × 210. When the code
    // is unknown to the table, the sides stay but the pixel size is still recomputed.
    if (LookupPaperDimensions(value, width, height)) {
        if (orientation_ == poLandscape)
            std::swap(width, height);
        paperWidth_ = width;
        paperHeight_ = height;
    }
    UpdateDimensions();
}

void TrpReportPage::SetSizeAndDimensions(int32_t paperSize, double width, double height)
{
    // The code is kept as given even if it disagrees with the sides; only the sides are clamped.
    paperSize_ = paperSize;
    paperWidth_ = PaperSide(width);
    paperHeight_ = PaperSide(height);
    UpdateDimensions();
}

void TrpReportPage::SetDefaults()
{
    // All four margins are reset to 10 mm before the printer is asked.
    LeftMargin = RightMargin = TopMargin = BottomMargin = 10;
    TrpPrinterDefaults defaults;
    // Without the service, or when it answers nothing, the values TrpPrinterDefaults starts with
    // are used.
    if (const auto& printer = ModelServices().PrinterDefaults) {
        if (const std::optional<TrpPrinterDefaults> given = printer())
            defaults = *given;
    }
    paperSize_ = defaults.PaperSize;
    paperWidth_ = PaperSide(defaults.PaperWidth);
    paperHeight_ = PaperSide(defaults.PaperHeight);
    // The orientation is assigned directly, not through SetOrientation, so the sides and margins
    // are not swapped again.
    orientation_ = defaults.Orientation;
    UpdateDimensions();
}

void TrpReportPage::SetColumns(int32_t value)
{
    // The count is stored before the check. For 0 or below, the positions end up empty and
    // ColumnWidth keeps its old value.
    columns_ = value;
    columnPositions_.clear();
    if (value <= 0)
        return;
    // Computed from the paper and margins at the time of the call; later margin changes do not
    // rebuild it. Example: 210 mm with 10 mm margins and 3 columns gives 63.33 mm and positions 0,
    // 63.33 and 126.67.
    ColumnWidth = (paperWidth_ - LeftMargin - RightMargin) / value;
    for (int32_t i = 0; i < value; ++i)
        columnPositions_.append(FloatToGeneralText(i * ColumnWidth, 15, FormatSettings::C()));
}

void TrpReportPage::SetPageCount(int32_t value)
{
    // Zero and negative counts are dropped silently. The upper limit is checked by the PageCount
    // property setter.
    if (value > 0)
        pageCount_ = value;
}

void TrpReportPage::ClearGuides()
{
    hGuides_.clear();
    vGuides_.clear();
}

TrpDataSet* TrpReportPage::DataSet() const
{
    // Null when the data set has been destroyed or the object is not a TrpDataSet.
    return dynamic_cast<TrpDataSet*>(dataSet_.data());
}

void TrpReportPage::SetDataSet(TrpDataSet* dataSet)
{
    dataSet_ = dataSet;
    // The name is cached so DataSetName can still answer after the data set is gone.
    dataSetName_ = dataSet != nullptr ? dataSet->UserName() : QString();
}

QString TrpReportPage::DataSetName() const
{
    const TrpDataSet* bound = DataSet();
    // A bound set's live name wins, so a renamed data set is reported by its current name.
    return bound != nullptr ? bound->UserName() : dataSetName_;
}

void TrpReportPage::SetDataSetName(const QString& name)
{
    // The name is kept whether or not the lookup binds a data set, and DataSetName falls back to
    // it while none is bound.
    dataSetName_ = name;
    dataSet_ = FindDataSet(nullptr, name);
}

TrpSubreport* TrpReportPage::SubReport() const
{
    return dynamic_cast<TrpSubreport*>(subReport_.data());
}

TrpBand* TrpReportPage::FindBand(const ScriptClassInfo& bandClass) const
{
    // Children are scanned in Objects() order; the first whose class inherits from bandClass is
    // returned.
    for (TrpComponent* object : Objects()) {
        if (object->ScriptClass().InheritsFrom(bandClass))
            return dynamic_cast<TrpBand*>(object);
    }
    return nullptr;
}

double TrpReportPage::PrintableWidth() const
{
    // Example: A4 portrait with 10 mm margins gives (210 − 20) × 3.77953 = 718.1107; the height is
    // 277 × 3.77953 = 1046.92981.
    return (paperWidth_ - LeftMargin - RightMargin) * kPixelsPerMillimetre;
}

double TrpReportPage::PrintableHeight() const
{
    return (paperHeight_ - TopMargin - BottomMargin) * kPixelsPerMillimetre;
}

void TrpReportPage::AlignChildren()
{
    const double width = PrintableWidth();
    const double height = PrintableHeight();
    // The page is first sized to the printable area so the base alignment works within it. The
    // paper size is restored at the end.
    SetWidth(width);
    SetHeight(height);
    TrpPage::AlignChildren();
    for (TrpComponent* object : Objects()) {
        auto* band = dynamic_cast<TrpBand*>(object);
        if (band == nullptr)
            continue;
        // Vertical bands fill the height below their top. Horizontal data bands on a page of
        // several columns take one column. Page-level bands (title, summary, page header and
        // footer, overlay) and the null band take the full width right of their left edge.
        if (band->Vertical) {
            band->SetHeight(height - band->Top());
        } else if (columns_ > 1 && !band->IsNullBand() &&
                   !band->InheritsFromClass(u"TrpReportSummary") && !band->InheritsFromClass(u"TrpPageHeader") &&
                   !band->InheritsFromClass(u"TrpPageFooter") && !band->InheritsFromClass(u"TrpReportTitle") &&
                   !band->InheritsFromClass(u"TrpOverlay")) {
            // ColumnWidth is in millimetres and is converted here. Example: 63.333 mm × 3.77953 ≈
            // 239.37 pixels.
            band->SetWidth(ColumnWidth * kPixelsPerMillimetre);
        } else {
            band->SetWidth(width - band->Left());
        }
        // Each band aligns its own views only after its size has been set.
        band->AlignChildren();
    }
    // Puts back the paper-derived pixel size that the first two setters replaced.
    UpdateDimensions();
}

QString TrpReportPage::GetDescription() const
{
    return GetResourcesInstance().Get(u"obRepPage");
}

void TrpReportPage::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpPage::RegisterClass(registry);
    TrpPictureView::RegisterClass(registry);
    // The names are listed in the order of the enumerators' values.
    const EnumTypeInfo& orientations = registry.AddEnum(QStringLiteral("TPrinterOrientation"),
                                                        {QStringLiteral("poPortrait"), QStringLiteral("poLandscape")});
    // The order matches TrpDuplexMode in the header: dmNone = 0 through dmSimplex = 3.
    const EnumTypeInfo& duplex = registry.AddEnum(
        QStringLiteral("TrpDuplexMode"),
        {QStringLiteral("dmNone"), QStringLiteral("dmVertical"), QStringLiteral("dmHorizontal"), QStringLiteral("dmSimplex")});
    using P = TrpReportPage;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpReportPage>(); });
    // Bands, and views placed on the page itself (the engine prints them once per page);
    // dialog components too, which older files kept here before the data page held them.
    // Dialog controls belong on dialog pages.
    c.AcceptsChild = [](const ScriptObject&, const ScriptClassInfo& child) {
        // Decided by class lineage alone; the parent object argument is not looked at.
        return child.InheritsFrom(TrpBand::Class()) || child.InheritsFrom(TrpView::Class()) ||
               child.InheritsFrom(TrpDialogComponent::Class());
    };
    // This goes through SetOrientation, so a change swaps whatever sides and margins are set at
    // that moment. The result depends on which properties were applied before it.
    rpreg::Enum<P, TPrinterOrientation>(c, "Orientation", orientations, &P::Orientation, &P::SetOrientation, poPortrait);
    // Values from 0 to 10000 pass the bound, and SetPaperWidth then raises anything below 10 to
    // 10.
    rpreg::BoundedFloat<P>(c, "PaperWidth", &P::PaperWidth, &P::SetPaperWidth, 0, kMaxPaperMillimetres);
    rpreg::BoundedFloat<P>(c, "PaperHeight", &P::PaperHeight, &P::SetPaperHeight, 0, kMaxPaperMillimetres);
    // This goes through SetPaperSize, so a table code replaces the current sides with the table's.
    rpreg::Int<P>(c, "PaperSize", &P::PaperSize, &P::SetPaperSize, std::nullopt);
    for (const auto& [name, field] : {std::pair{"LeftMargin", &P::LeftMargin}, std::pair{"RightMargin", &P::RightMargin},
                                      std::pair{"TopMargin", &P::TopMargin}, std::pair{"BottomMargin", &P::BottomMargin}}) {
        const QString n = QString::fromLatin1(name);
        // Copied because a structured binding cannot be captured by a lambda before C++20. Each
        // lambda keeps its own pointer to a member after the loop ends.
        const auto member = field;
        c.AddFloat(n, GetterOf<P>([member](const P& o) { return Variant(o.*member); }),
                   SetterOf<P>([member, n](P& o, const Variant& v) {
                       // Margins are written directly to the field without UpdateDimensions, since
                       // the pixel size depends only on the paper.
                       o.*member = rpreg::Bounded(n, v, 0.0, kMaxPaperMillimetres);
                   }))
            .Default = Variant();
    }
    rpreg::Bool<P>(c, "MirrorMargins", &P::MirrorMargins, false);
    // SetColumns recomputes ColumnWidth and ColumnPositions, but both are published as stored
    // properties too. Values applied after Columns replace the computed ones.
    rpreg::BoundedInt<P>(c, "Columns", &P::Columns, &P::SetColumns, 0, 0, kMaxColumns);
    rpreg::Float<P>(c, "ColumnWidth", &P::ColumnWidth);
    rpreg::Lines<P>(c, "ColumnPositions", &P::ColumnPositions, &P::SetColumnPositions);
    rpreg::Int<P>(c, "Bin", &P::Bin, 7);
    rpreg::Int<P>(c, "BinOtherPages", &P::BinOtherPages, 7);
    rpreg::Nested<P, TrpPicture>(c, "BackPicture", &P::BackPicture, &P::SetBackPicture).TypeName =
        QStringLiteral("TPicture");
    rpreg::Bool<P>(c, "BackPictureVisible", &P::BackPictureVisible, true);
    rpreg::Bool<P>(c, "BackPicturePrintable", &P::BackPicturePrintable, true);
    c.AddInteger(QStringLiteral("PageCount"), GetterOf<P>([](const P& o) { return Variant(o.PageCount()); }),
                 SetterOf<P>([](P& o, const Variant& v) {
                     const int32_t count = v.ToInt32();
                     // Counts above kMaxPageCount raise an error. Example: 20000 is refused, while
                     // 0 passes here and is then ignored by SetPageCount.
                     if (count > kMaxPageCount)
                         RaiseInvalidPropertyValue(u"PageCount", v.ToString());
                     o.SetPageCount(count);
                 }),
                 1);
    // Stored on the back-picture view, not on the page itself.
    rpreg::Int<P>(c, "Color", &P::Color, &P::SetColor, clNone, "TColor");
    // The reference and the name are both published, and either one binds the set: SetDataSetName
    // looks the set up, and SetDataSet records its name.
    rpreg::Reference<P, TrpDataSet>(c, "DataSet", &P::DataSet, &P::SetDataSet);
    rpreg::Str<P>(c, "DataSetName", &P::DataSetName, &P::SetDataSetName);
    rpreg::Enum<P, TrpDuplexMode>(c, "Duplex", duplex, &P::Duplex, dmNone);
    rpreg::Nested<P, TrpFrame>(c, "Frame", &P::Frame, &P::SetFrame);
    rpreg::Bool<P>(c, "EndlessHeight", &P::EndlessHeight, false);
    rpreg::Bool<P>(c, "EndlessWidth", &P::EndlessWidth, false);
    rpreg::Bool<P>(c, "LargeDesignHeight", &P::LargeDesignHeight, false);
    rpreg::Str<P>(c, "OutlineText", &P::OutlineText);
    rpreg::Bool<P>(c, "PrintIfEmpty", &P::PrintIfEmpty, true);
    rpreg::Bool<P>(c, "PrintOnPreviousPage", &P::PrintOnPreviousPage, false);
    rpreg::Bool<P>(c, "ResetPageNumbers", &P::ResetPageNumbers, false);
    rpreg::Bool<P>(c, "TitleBeforeHeader", &P::TitleBeforeHeader, true);
    rpreg::Lines<P>(c, "HGuides", &P::HGuides, &P::SetHGuides);
    rpreg::Lines<P>(c, "VGuides", &P::VGuides, &P::SetVGuides);
    rpreg::Event<P>(c, "OnAfterPrint", &P::OnAfterPrint);
    rpreg::Event<P>(c, "OnBeforePrint", &P::OnBeforePrint);
    rpreg::Event<P>(c, "OnManualBuild", &P::OnManualBuild);
}

// --- TrpDataPage

const ScriptClassInfo& TrpDataPage::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpDataPage"), &TrpPage::Class()};
    return info;
}

TrpDataPage::TrpDataPage()
{
    // The data page is not printed, so it gets a fixed 1000 × 1000 size instead of a paper size.
    SetWidth(1000);
    SetHeight(1000);
}

QString TrpDataPage::GetDescription() const
{
    return GetResourcesInstance().Get(u"obDataPage");
}

void TrpDataPage::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpPage::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpDataPage>(); });
    // Data sets and database components, and the lines, memos and shapes that label them.
    c.AcceptsChild = [](const ScriptObject&, const ScriptClassInfo& child) {
        return child.InheritsFrom(TrpDialogComponent::Class()) || child.InheritsFrom(TrpCustomLineView::Class()) ||
               child.InheritsFrom(TrpCustomMemoView::Class()) || child.InheritsFrom(TrpShapeView::Class());
    };
    // Only position and size are published here; Font and Visible come from the base page.
    for (TrpCommonProperty p :
         {TrpCommonProperty::Left, TrpCommonProperty::Top, TrpCommonProperty::Width, TrpCommonProperty::Height})
        PublishComponentProperty(c, p);
}

// --- TrpSubreport

const ScriptClassInfo& TrpSubreport::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpSubreport"), &TrpView::Class()};
    return info;
}

TrpSubreport::TrpSubreport()
{
    // Clears the csPreviewVisible bit and leaves the other style bits as they are.
    SetComponentStyle(rpComponentStyle() & ~SetBit(csPreviewVisible));
    Frame().Typ = kAllFrameSides;
    TrpFont font;
    font.SetName(QStringLiteral("Tahoma"));
    font.SetSize(8);
    SetFont(font);
    Color = clSilver;
}

TrpSubreport::~TrpSubreport()
{
    // Only clears the page's pointer while it still names this subreport; a page already relinked
    // elsewhere is left alone.
    if (page_ != nullptr && page_->subReport_ == this)
        page_->subReport_ = nullptr;
}

void TrpSubreport::SetPage(TrpReportPage* page)
{
    // Example: a subreport on page P1 set to P2 clears P1's pointer, then links with P2 both ways.
    // Passing null detaches it from its page.
    if (page_ != nullptr && page_ != page && page_->subReport_ == this)
        page_->subReport_ = nullptr;
    page_ = page;
    if (page != nullptr)
        page->subReport_ = this;
}

QString TrpSubreport::GetDescription() const
{
    return GetResourcesInstance().Get(u"obSubRep");
}

void TrpSubreport::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    // Registers the report page class, which is the target type of the Page reference below.
    TrpReportPage::RegisterClass(registry);
    using S = TrpSubreport;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpSubreport>(); });
    rpreg::Reference<S, TrpReportPage>(c, "Page", &S::Page, &S::SetPage);
    rpreg::Bool<S>(c, "PrintOnParent", &S::PrintOnParent, false);
}

// --- TrpDialogPage

const ScriptClassInfo& TrpDialogPage::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpDialogPage"), &TrpPage::Class()};
    return info;
}

TrpDialogPage::TrpDialogPage()
{
    TrpFont font;
    font.SetName(QStringLiteral("Tahoma"));
    font.SetSize(8);
    SetFont(font);
    // Without the service, window_ stays null and every setter below keeps its value only in the
    // page.
    if (const auto& create = ModelServices().CreateDialogWindow)
        window_ = create(*this);
    if (window_ != nullptr) {
        // The new window receives the values set so far: font, border style, position, state and
        // colour.
        window_->SetFont(Font());
        window_->SetBorderStyle(BorderStyle);
        window_->SetPosition(Position);
        window_->SetWindowState(WindowState);
        window_->SetColor(color_);
    }
}

TrpDialogPage::TrpDialogPage(TrpComponent* owner) : TrpDialogPage()
{
    // Delegates first so the window already exists when the page is attached to its owner.
    AttachTo(owner);
}

TrpDialogPage::~TrpDialogPage()
{
    // The lock is held until the body ends. The loop ends only because deleting a child removes it
    // from Objects().
    const std::lock_guard lock(ModelRuntime::GlobalLock());
    // The children first: controls placed in the window leave it before it goes.
    while (!Objects().empty())
        delete Objects().back();
    // Reset explicitly inside the lock, because member destruction runs only after the lock_guard
    // has released it.
    window_.reset();
}

void TrpDialogPage::SetCaption(const QString& value)
{
    caption_ = value;
    if (window_ != nullptr)
        window_->SetCaption(value);
}

void TrpDialogPage::SetColor(int32_t value)
{
    color_ = value;
    if (window_ != nullptr)
        window_->SetColor(value);
}

int32_t TrpDialogPage::ClientWidth() const
{
    // The live window's answer wins; the stored value is used only when there is no window.
    return window_ != nullptr ? window_->ClientWidth() : clientWidth_;
}

void TrpDialogPage::SetClientWidth(int32_t value)
{
    clientWidth_ = value;
    if (window_ != nullptr) {
        window_->SetClientWidth(value);
        // The base setter is used so this class's SetWidth does not resize the window back.
        // Example: a client width of 400 and a frame of 16 store 416 as Width.
        TrpPage::SetWidth(window_->Bounds().width());
    }
}

int32_t TrpDialogPage::ClientHeight() const
{
    return window_ != nullptr ? window_->ClientHeight() : clientHeight_;
}

void TrpDialogPage::SetClientHeight(int32_t value)
{
    clientHeight_ = value;
    if (window_ != nullptr) {
        window_->SetClientHeight(value);
        TrpPage::SetHeight(window_->Bounds().height());
    }
}

int32_t TrpDialogPage::ModalResult() const
{
    return window_ != nullptr ? window_->ModalResult() : modalResult_;
}

void TrpDialogPage::SetModalResult(int32_t value)
{
    modalResult_ = value;
    if (window_ != nullptr)
        window_->SetModalResult(value);
}

void TrpDialogPage::SetLeft(double value)
{
    TrpPage::SetLeft(value);
    if (window_ != nullptr) {
        const QRect bounds = window_->Bounds();
        // Only the left edge moves; the top and size are taken from the window's current bounds.
        window_->SetBounds(WindowPixels(value), bounds.top(), bounds.width(), bounds.height());
    }
}

void TrpDialogPage::SetTop(double value)
{
    TrpPage::SetTop(value);
    if (window_ != nullptr) {
        const QRect bounds = window_->Bounds();
        window_->SetBounds(bounds.left(), WindowPixels(value), bounds.width(), bounds.height());
    }
}

void TrpDialogPage::SetWidth(double value)
{
    TrpPage::SetWidth(value);
    // While loading with a client width already set, the window is not resized, so the stored
    // outer Width cannot override the client size. ClientWidth is registered after Width, so
    // applying it later resizes the window anyway.
    if (window_ != nullptr && !(IsLoading() && clientWidth_ != 0)) {
        const QRect bounds = window_->Bounds();
        window_->SetBounds(bounds.left(), bounds.top(), WindowPixels(value), bounds.height());
    }
}

void TrpDialogPage::SetHeight(double value)
{
    TrpPage::SetHeight(value);
    if (window_ != nullptr && !(IsLoading() && clientHeight_ != 0)) {
        const QRect bounds = window_->Bounds();
        window_->SetBounds(bounds.left(), bounds.top(), bounds.width(), WindowPixels(value));
    }
}

void TrpDialogPage::FontChanged()
{
    // Base handling runs first, so the window gets the font after the page has updated it.
    TrpPage::FontChanged();
    if (window_ != nullptr)
        window_->SetFont(Font());
}

void TrpDialogPage::CopyWindowBounds()
{
    if (window_ == nullptr)
        return;
    const QRect bounds = window_->Bounds();
    // Base setters write only the page, so copying never pushes the bounds back into the window.
    TrpPage::SetLeft(bounds.left());
    TrpPage::SetTop(bounds.top());
    TrpPage::SetWidth(bounds.width());
    TrpPage::SetHeight(bounds.height());
}

void TrpDialogPage::Bridge(const QString& eventName)
{
    auto* report = dynamic_cast<TrpReport*>(Report());
    // Does nothing when the page is not in a TrpReport or the handler name is empty.
    if (report != nullptr && !eventName.isEmpty())
        report->DoNotifyEvent(this, eventName);
}

void TrpDialogPage::Initialize()
{
    if (window_ == nullptr)
        return;
    // Hidden first so the position and state below take effect before the next show.
    if (window_->IsVisible())
        window_->Hide();
    window_->SetPosition(Position);
    window_->SetWindowState(WindowState);
    ITrpDialogWindow::Events events;
    // Handlers capture this page. The page owns the window and destroys it in its own destructor.
    // Activate copies the bounds first so the script sees the window's current geometry.
    events.Activate = [this] {
        CopyWindowBounds();
        Bridge(OnActivate);
    };
    events.Click = [this] { Bridge(OnClick); };
    events.Deactivate = [this] { Bridge(OnDeactivate); };
    events.Hide = [this] { Bridge(OnHide); };
    events.Show = [this] { Bridge(OnShow); };
    events.Resize = [this] { Bridge(OnResize); };
    events.CloseQuery = [this](bool& canClose) {
        auto* report = dynamic_cast<TrpReport*>(Report());
        if (report == nullptr || OnCloseQuery.isEmpty())
            return;
        std::vector<Variant> parameters{Variant(static_cast<int32_t>(Handle())), Variant(canClose)};
        report->DoParamEvent(OnCloseQuery, parameters);
        // The script may change the second parameter, and that value decides whether the window
        // closes. Without a report or a handler, canClose is left as the window gave it.
        canClose = parameters[1].ToBoolean();
    };
    const auto keyEvent = [this](const QString& eventName, int32_t& key, uint32_t shift) {
        auto* report = dynamic_cast<TrpReport*>(Report());
        if (report == nullptr || eventName.isEmpty())
            return;
        std::vector<Variant> parameters{Variant(static_cast<int32_t>(Handle())), Variant(key),
                                        Variant(static_cast<int32_t>(shift))};
        report->DoParamEvent(eventName, parameters);
        // Shared by KeyDown and KeyUp: the script may replace the key, and the value it leaves is
        // read back from parameter 1.
        key = parameters[1].ToInt32();
    };
    events.KeyDown = [this, keyEvent](int32_t& key, uint32_t shift) { keyEvent(OnKeyDown, key, shift); };
    events.KeyUp = [this, keyEvent](int32_t& key, uint32_t shift) { keyEvent(OnKeyUp, key, shift); };
    events.KeyPress = [this](QChar& key) {
        auto* report = dynamic_cast<TrpReport*>(Report());
        if (report == nullptr || OnKeyPress.isEmpty())
            return;
        std::vector<Variant> parameters{Variant(static_cast<int32_t>(Handle())), Variant(QString(key))};
        report->DoParamEvent(OnKeyPress, parameters);
        const QString text = parameters[1].ToString();
        // The character travels as a one-character string. An empty result yields a null QChar,
        // and a longer one keeps its first character; for example "ab" gives 'a'.
        key = text.isEmpty() ? QChar() : text[0];
    };
    events.MouseMove = [this] {
        if (auto* report = dynamic_cast<TrpReport*>(Report()))
            report->SetProgressMessage(QString(), true);
    };
    // Keeps the page's geometry in step whenever the window is moved or resized.
    events.BoundsChanged = [this] { CopyWindowBounds(); };
    window_->SetEvents(std::move(events));
}

int32_t TrpDialogPage::ShowModal()
{
    if (window_ == nullptr)
        return mrNone;
    // Initialize runs on every show, so handlers and placement are reapplied each time. The border
    // style is applied here, when the window is shown.
    Initialize();
    window_->SetBorderStyle(BorderStyle);
    window_->SetStayOnTop(false);
    // Stay-on-top is turned back on when ShowModal returns or throws.
    const ScopeGuard afterwards([window = window_.get()] { window->SetStayOnTop(true); });
    return window_->ShowModal();
}

QString TrpDialogPage::GetDescription() const
{
    return GetResourcesInstance().Get(u"obDlgPage");
}

void TrpDialogPage::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpPage::RegisterClass(registry);
    const EnumTypeInfo& borderStyles = registry.AddEnum(
        QStringLiteral("TFormBorderStyle"), {QStringLiteral("bsNone"), QStringLiteral("bsSingle"),
                                             QStringLiteral("bsSizeable"), QStringLiteral("bsDialog"),
                                             QStringLiteral("bsToolWindow"), QStringLiteral("bsSizeToolWin")});
    const EnumTypeInfo& positions = FormPositionType(registry);
    const EnumTypeInfo& states = FormWindowStateType(registry);
    using D = TrpDialogPage;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpDialogPage>(); });
    c.AcceptsChild = [](const ScriptObject&, const ScriptClassInfo& child) {
        // Dialog controls are matched by class name, since their classes are not known to the
        // model.
        return child.InheritsFrom(TrpDialogComponent::Class()) || IsDialogControlClass(child);
    };
    rpreg::Enum<D, TFormBorderStyle>(c, "BorderStyle", borderStyles, &D::BorderStyle, bsSizeable);
    // Goes through SetCaption so the window title follows the stored caption.
    c.AddString(QStringLiteral("Caption"), GetterOf<D>([](const D& o) { return Variant(o.Caption()); }),
                SetterOf<D>([](D& o, const Variant& v) { o.SetCaption(v.ToString()); }), QStringLiteral("TCaption"));
    rpreg::Int<D>(c, "Color", &D::Color, &D::SetColor, clBtnFace, "TColor");
    PublishComponentProperty(c, TrpCommonProperty::Height);
    // Client sizes go through the window when there is one. Together with the loading check in
    // SetWidth and SetHeight, the window ends with the client size whichever of the two is applied
    // first.
    rpreg::Int<D>(c, "ClientHeight", &D::ClientHeight, &D::SetClientHeight, std::nullopt);
    PublishComponentProperty(c, TrpCommonProperty::Left);
    rpreg::Enum<D, TPosition>(c, "Position", positions, &D::Position, poScreenCenter);
    PublishComponentProperty(c, TrpCommonProperty::Top);
    PublishComponentProperty(c, TrpCommonProperty::Width);
    rpreg::Int<D>(c, "ClientWidth", &D::ClientWidth, &D::SetClientWidth, std::nullopt);
    rpreg::Enum<D, TWindowState>(c, "WindowState", states, &D::WindowState, wsNormal);
    rpreg::Event<D>(c, "OnActivate", &D::OnActivate);
    rpreg::Event<D>(c, "OnClick", &D::OnClick);
    rpreg::Event<D>(c, "OnCloseQuery", &D::OnCloseQuery, "TrpCloseQueryEvent");
    rpreg::Event<D>(c, "OnDeactivate", &D::OnDeactivate);
    rpreg::Event<D>(c, "OnHide", &D::OnHide);
    rpreg::Event<D>(c, "OnKeyDown", &D::OnKeyDown, "TrpKeyEvent");
    rpreg::Event<D>(c, "OnKeyPress", &D::OnKeyPress, "TrpKeyPressEvent");
    rpreg::Event<D>(c, "OnKeyUp", &D::OnKeyUp, "TrpKeyEvent");
    rpreg::Event<D>(c, "OnShow", &D::OnShow);
    rpreg::Event<D>(c, "OnResize", &D::OnResize);
}
