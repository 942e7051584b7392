#include "rpClass_views.h"

#include "rpClass_datasets.h"
#include "rpClass_register.h"
#include "rpGraphicUtils.h"
#include "rpPictureSource.h"
#include "rpRes.h"
#include "rpTaggedValues.h"

#include "platform/ByteOrder.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/gui/ImageReaderMessages.h"
#include "report/core/gui/PngReader.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <vector>

// --- TrpFrameLine

const ScriptClassInfo& TrpFrameLine::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpFrameLine"), nullptr};
    return info;
}

void TrpFrameLine::Assign(const TrpFrameLine& source)
{
    Color = source.Color;
    Style = source.Style;
    Width = source.Width;
}

bool TrpFrameLine::SameAs(const TrpFrameLine& other) const
{
    return Color == other.Color && Style == other.Style && Width == other.Width;
}

namespace {

const EnumTypeInfo& FrameStyleEnum(PropertyRegistry& registry)
{
    return registry.AddEnum(QStringLiteral("TrpFrameStyle"),
                            {QStringLiteral("fsSolid"), QStringLiteral("fsDash"), QStringLiteral("fsDot"),
                             QStringLiteral("fsDashDot"), QStringLiteral("fsDashDotDot"), QStringLiteral("fsDouble"),
                             QStringLiteral("fsAltDot"), QStringLiteral("fsSquare")});
}

const EnumTypeInfo& BrushStyleEnum(PropertyRegistry& registry)
{
    return registry.AddEnum(QStringLiteral("TBrushStyle"),
                            {QStringLiteral("bsSolid"), QStringLiteral("bsClear"), QStringLiteral("bsHorizontal"),
                             QStringLiteral("bsVertical"), QStringLiteral("bsFDiagonal"), QStringLiteral("bsBDiagonal"),
                             QStringLiteral("bsCross"), QStringLiteral("bsDiagCross")});
}

} // namespace

void TrpFrameLine::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    using L = TrpFrameLine;
    RegisteredClass& c = registry.Register(Class());
    // Each value is stored only where it differs from the frame's own.
    PropertyInfo& color = rpreg::Int<L>(c, "Color", &L::Color, std::nullopt, "TColor");
    color.Stored = [](const ScriptObject& o) {
        const auto& line = static_cast<const L&>(o);
        return line.Frame() == nullptr || line.Color != line.Frame()->Color();
    };
    PropertyInfo& style = rpreg::Enum<L, TrpFrameStyle>(c, "Style", FrameStyleEnum(registry), &L::Style, std::nullopt);
    style.Stored = [](const ScriptObject& o) {
        const auto& line = static_cast<const L&>(o);
        return line.Frame() == nullptr || line.Style != line.Frame()->Style();
    };
    PropertyInfo& width = rpreg::Float<L>(c, "Width", &L::Width);
    width.Stored = [](const ScriptObject& o) {
        const auto& line = static_cast<const L&>(o);
        return line.Frame() == nullptr || line.Width != line.Frame()->Width();
    };
}

// --- TrpFrame

const ScriptClassInfo& TrpFrame::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpFrame"), nullptr};
    return info;
}

TrpFrame::TrpFrame() = default;

void TrpFrame::SetColor(int32_t value)
{
    color_ = value;
    for (TrpFrameLine* line : {&left_, &top_, &right_, &bottom_})
        line->Color = value;
}

void TrpFrame::SetStyle(TrpFrameStyle value)
{
    style_ = value;
    for (TrpFrameLine* line : {&left_, &top_, &right_, &bottom_})
        line->Style = value;
}

void TrpFrame::SetWidth(double value)
{
    width_ = value;
    for (TrpFrameLine* line : {&left_, &top_, &right_, &bottom_})
        line->Width = value;
}

void TrpFrame::Assign(const TrpFrame& source)
{
    color_ = source.color_;
    style_ = source.style_;
    width_ = source.width_;
    DropShadow = source.DropShadow;
    ShadowWidth = source.ShadowWidth;
    ShadowColor = source.ShadowColor;
    Typ = source.Typ;
    left_.Assign(source.left_);
    top_.Assign(source.top_);
    right_.Assign(source.right_);
    bottom_.Assign(source.bottom_);
}

bool TrpFrame::SameAs(const TrpFrame& other) const
{
    return color_ == other.color_ && style_ == other.style_ && width_ == other.width_ &&
           DropShadow == other.DropShadow && ShadowWidth == other.ShadowWidth && ShadowColor == other.ShadowColor &&
           Typ == other.Typ && left_.SameAs(other.left_) && top_.SameAs(other.top_) && right_.SameAs(other.right_) &&
           bottom_.SameAs(other.bottom_);
}

void TrpFrame::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpFrameLine::RegisterClass(registry);
    const EnumTypeInfo& sides = registry.AddEnum(
        QStringLiteral("TrpFrameType"),
        {QStringLiteral("ftLeft"), QStringLiteral("ftRight"), QStringLiteral("ftTop"), QStringLiteral("ftBottom")});
    using F = TrpFrame;
    RegisteredClass& c = registry.Register(Class());
    c.AddInteger(QStringLiteral("Color"), GetterOf<F>([](const F& o) { return Variant(o.Color()); }),
                 SetterOf<F>([](F& o, const Variant& v) { o.SetColor(v.ToInt32()); }), clBlack,
                 QStringLiteral("TColor"));
    rpreg::Bool<F>(c, "DropShadow", &F::DropShadow, false);
    rpreg::Int<F>(c, "ShadowColor", &F::ShadowColor, clBlack, "TColor");
    c.AddFloat(QStringLiteral("ShadowWidth"), GetterOf<F>([](const F& o) { return Variant(o.ShadowWidth); }),
               SetterOf<F>([](F& o, const Variant& v) {
                   o.ShadowWidth = rpreg::Bounded(QStringLiteral("ShadowWidth"), v, 0.0, kMaxFrameWidth);
               }))
        .Stored = [](const ScriptObject& o) { return static_cast<const F&>(o).ShadowWidth != 4; };
    c.AddEnum(QStringLiteral("Style"), FrameStyleEnum(registry),
              GetterOf<F>([](const F& o) { return Variant(static_cast<int32_t>(o.Style())); }),
              SetterOf<F>([](F& o, const Variant& v) { o.SetStyle(static_cast<TrpFrameStyle>(v.ToInt32())); }),
              fsSolid);
    c.AddSet(QStringLiteral("Typ"), QStringLiteral("TrpFrameTypes"), sides,
             GetterOf<F>([](const F& o) { return Variant(static_cast<int32_t>(o.Typ)); }),
             SetterOf<F>([](F& o, const Variant& v) { o.Typ = static_cast<TrpFrameTypes>(v.ToInt32()) & kAllFrameSides; }));
    c.AddFloat(QStringLiteral("Width"), GetterOf<F>([](const F& o) { return Variant(o.Width()); }),
               SetterOf<F>([](F& o, const Variant& v) {
                   o.SetWidth(rpreg::Bounded(QStringLiteral("Width"), v, 0.0, kMaxFrameWidth));
               }))
        .Stored = [](const ScriptObject& o) { return static_cast<const F&>(o).Width() != 1; };
    rpreg::Nested<F, TrpFrameLine>(c, "LeftLine", &F::LeftLine, &F::SetLeftLine);
    rpreg::Nested<F, TrpFrameLine>(c, "TopLine", &F::TopLine, &F::SetTopLine);
    rpreg::Nested<F, TrpFrameLine>(c, "RightLine", &F::RightLine, &F::SetRightLine);
    rpreg::Nested<F, TrpFrameLine>(c, "BottomLine", &F::BottomLine, &F::SetBottomLine);
}

// --- TrpHighlight

const ScriptClassInfo& TrpHighlight::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpHighlight"), nullptr};
    return info;
}

TrpHighlight::TrpHighlight()
{
    font_.SetName(QStringLiteral("Arial"));
    font_.SetSize(10);
    font_.SetColor(clRed);
    font_.SetCharset(kDefaultCharset);
}

void TrpHighlight::Assign(const TrpHighlight& source)
{
    font_.Assign(source.font_);
    Color = source.Color;
    Condition = source.Condition;
}

void TrpHighlight::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpFont::RegisterClass(registry);
    using H = TrpHighlight;
    RegisteredClass& c = registry.Register(Class());
    rpreg::Bool<H>(c, "Active", &H::Active, false);
    rpreg::Nested<H, TrpFont>(c, "Font", &H::Font, &H::SetFont);
    rpreg::Int<H>(c, "Color", &H::Color, clNone, "TColor");
    rpreg::Str<H>(c, "Condition", &H::Condition);
}

// --- TrpFormat

const ScriptClassInfo& TrpFormat::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpFormat"), nullptr};
    return info;
}

void TrpFormat::Assign(const TrpFormat& source)
{
    DecimalSeparator = source.DecimalSeparator;
    ThousandSeparator = source.ThousandSeparator;
    FormatStr = source.FormatStr;
    Kind = source.Kind;
}

void TrpFormat::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    const EnumTypeInfo& kinds = registry.AddEnum(
        QStringLiteral("TrpFormatKind"),
        {QStringLiteral("fkText"), QStringLiteral("fkNumeric"), QStringLiteral("fkDateTime"), QStringLiteral("fkBoolean")});
    using T = TrpFormat;
    RegisteredClass& c = registry.Register(Class());
    rpreg::Str<T>(c, "DecimalSeparator", &T::DecimalSeparator);
    rpreg::Str<T>(c, "ThousandSeparator", &T::ThousandSeparator);
    rpreg::Str<T>(c, "FormatStr", &T::FormatStr);
    rpreg::Enum<T, TrpFormatKind>(c, "Kind", kinds, &T::Kind, fkText);
}

// --- TrpPicture

namespace {

constexpr std::array<const char*, 7> kPictureKinds = {"BMP", "JPEG", "PNG", "GIF", "ICO", "WMF", "EMF"};

// What a file holds of a picture whose bytes were not kept, in place of them: eight bytes no
// picture of any kind starts with, then its length (64 bits, least significant byte first). A
// reader that does not know the mark takes it for a damaged picture of that kind: the
// placeholder still. Written within this process only (a copy, never a file saved), a reference
// to where the bytes stand follows (TrpPictureSource::Reference).
constexpr char kOmittedMark[8] = {'\0', '\0', '\0', '\0', 'o', 'm', 'i', 't'};
constexpr qsizetype kOmittedMarkBytes = sizeof kOmittedMark + 8;

std::span<const uint8_t> ByteSpan(QByteArrayView bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size())};
}

void AppendOmittedMark(QByteArray& bytes, qint64 length, const std::shared_ptr<const TrpPictureSource>& source)
{
    bytes.append(kOmittedMark, sizeof kOmittedMark);
    std::vector<uint8_t> number;
    platform::AppendLittleEndian<uint64_t>(number, static_cast<uint64_t>(length));
    bytes.append(reinterpret_cast<const char*>(number.data()), static_cast<qsizetype>(number.size()));
    if (source != nullptr)
        bytes.append(TrpPictureSource::Reference(source));
}

// The length the mark holds, 0 for bytes that are not the mark (a picture's own); `source` takes
// the source a reference of this process names.
qint64 OmittedMarkLength(QByteArrayView bytes, std::shared_ptr<const TrpPictureSource>& source)
{
    source.reset();
    const bool withReference = bytes.size() == kOmittedMarkBytes + TrpPictureSource::kReferenceBytes;
    if ((bytes.size() != kOmittedMarkBytes && !withReference)
        || !bytes.startsWith(QByteArrayView(kOmittedMark, sizeof kOmittedMark)))
        return 0;
    const auto length = platform::ReadLittleEndian<uint64_t>(ByteSpan(bytes), sizeof kOmittedMark);
    if (length > static_cast<uint64_t>(std::numeric_limits<qint64>::max()))
        return 0;
    if (withReference) {
        source = TrpPictureSource::FromReference(bytes.sliced(kOmittedMarkBytes));
        if (source != nullptr && source->Length() != static_cast<qint64>(length))
            source.reset();
    }
    return static_cast<qint64>(length);
}

} // namespace

const ScriptClassInfo& TrpPicture::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpPicture"), nullptr};
    return info;
}

bool TrpPicture::IsKnownKind(QStringView kind)
{
    for (const char* known : kPictureKinds) {
        if (kind == QLatin1String(known))
            return true;
    }
    return false;
}

void TrpPicture::SetData(const QString& kind, const QByteArray& data)
{
    if (!IsKnownKind(kind))
        RaiseInvalidPropertyValue(u"Picture", kind);
    // A picture that cannot be drawn (a damaged metafile, one past the limits) is kept as it
    // is: whoever draws it draws the placeholder and says why once its painting is over.
    kind_ = kind;
    data_ = data;
    digest_.reset();
    omittedBytes_ = 0;
    source_.reset();
    Changed();
}

void TrpPicture::SetOmitted(const QString& kind, qint64 bytes, std::shared_ptr<const TrpPictureSource> source)
{
    if (!IsKnownKind(kind))
        RaiseInvalidPropertyValue(u"Picture", kind);
    kind_ = kind;
    data_.clear();
    digest_.reset();
    omittedBytes_ = bytes;
    source_ = source != nullptr && source->Length() == bytes ? std::move(source) : nullptr;
    Changed();
}

void TrpPicture::Clear()
{
    kind_.clear();
    data_.clear();
    digest_.reset();
    omittedBytes_ = 0;
    source_.reset();
    Changed();
}

TrpPicture::Saving TrpPicture::WhatSaveWrites(bool readSource) const
{
    if (omittedBytes_ == 0)
        return Saving::Whole;
    if (source_ == nullptr)
        return Saving::AsRead;
    return (readSource ? source_->Unchanged() : source_->Available()) ? Saving::Whole : Saving::LeftOut;
}

void TrpPicture::Assign(const TrpPicture& source)
{
    if (&source == this)
        return;
    kind_ = source.kind_;
    data_ = source.data_;
    omittedBytes_ = source.omittedBytes_;
    source_ = source.source_;
    // The copy shares the digest, computed once for both.
    if (source.digest_ == nullptr)
        source.digest_ = std::make_shared<QByteArray>();
    digest_ = source.digest_;
    Changed();
}

QByteArray TrpPicture::Digest() const
{
    if (IsEmpty())
        return QByteArray();
    if (digest_ == nullptr)
        digest_ = std::make_shared<QByteArray>();
    if (digest_->isEmpty())
        *digest_ = QCryptographicHash::hash(data_, QCryptographicHash::Md5);
    return *digest_;
}

void TrpPicture::Changed()
{
    ++generation_;
    sizeKnown_ = false;
    if (OnChange)
        OnChange();
}

void TrpPicture::ReadSize() const
{
    if (sizeKnown_)
        return;
    sizeKnown_ = true;
    width_ = 0;
    height_ = 0;
    if (IsEmpty())
        return;
    if (IsMetafileKind(kind_)) {
        const QSize size = MetafileSize(kind_, data_);
        width_ = size.width();
        height_ = size.height();
        return;
    }
    if (omittedBytes_ > 0) {
        // A raster picture not held has the size its header gives where its bytes stand.
        const QSize size = source_ != nullptr && source_->Available() ? RasterPictureSize(kind_, *source_) : QSize();
        if (size.isValid()) {
            width_ = size.width();
            height_ = size.height();
        }
        return;
    }
    // A damaged picture's size stays unknown, and its placeholder says why, not the reader.
    QByteArray bytes = data_;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const ImageReaderMessages quiet;
    QImageReader reader(&buffer);
    const QSize size = IsPngStream(data_) ? PngSize(data_) : reader.size();
    if (size.isValid()) {
        width_ = size.width();
        height_ = size.height();
    }
}

int32_t TrpPicture::Width() const
{
    ReadSize();
    return width_;
}

int32_t TrpPicture::Height() const
{
    ReadSize();
    return height_;
}

void TrpPicture::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    RegisteredClass& c = registry.Register(Class());
    // "Data": one length byte, the kind name, then the image file's bytes, or for a picture
    // whose bytes were not kept the omission mark and its length.
    c.WriteDefined = [](const ScriptObject& o, TrpValueWriter& writer) {
        const auto& picture = static_cast<const TrpPicture&>(o);
        if (picture.IsEmpty())
            return;
        if (TrpPictureStash* stash = TrpPictureStash::Current()) {
            writer.WritePropName(u"Data");
            writer.WriteBinary(stash->Keep(picture));
            return;
        }
        const QByteArray kind = picture.Kind().toLatin1();
        QByteArray bytes;
        bytes.reserve(1 + kind.size() + std::max<qsizetype>(picture.Data().size(), kOmittedMarkBytes + TrpPictureSource::kReferenceBytes));
        bytes.append(static_cast<char>(kind.size()));
        bytes.append(kind);
        writer.WritePropName(u"Data");
        if (picture.OmittedBytes() == 0) {
            bytes.append(picture.Data());
            writer.WriteBinary(bytes);
            return;
        }
        // A picture the report does not hold: saved, its bytes copied through from where they
        // stand; copied within this process, its mark and where the bytes stand.
        const auto& source = picture.Source();
        if (TrpPictureCopyThrough::InUse()) {
            if (source != nullptr && source->Available() && writer.WriteBinarySpliced(bytes, source))
                return;
            // Its file changed since the user was asked (or nobody was): not left out unasked.
            if (source != nullptr && !source->Available() && !TrpPictureCopyThrough::LeavesOutChanged())
                throw EPictureSourceChanged(source->FileName(), picture.OmittedBytes());
            AppendOmittedMark(bytes, picture.OmittedBytes(), nullptr);
        } else {
            AppendOmittedMark(bytes, picture.OmittedBytes(), source);
        }
        writer.WriteBinary(bytes);
    };
    c.ReadDefined = [](ScriptObject& o, const QString& name, TrpValueReader& reader) {
        if (name != u"Data")
            return false;
        auto& picture = static_cast<TrpPicture&>(o);
        // Only the start of a value longer than a file may carry was kept as it was read: the
        // picture's kind and how long it is, and where its bytes stand in the file.
        qint64 length = 0;
        qsizetype at = 0;
        QByteArray bytes = reader.ReadBinaryStart(length, &at);
        if (length == 0) {
            picture.Clear();
            return true;
        }
        if (const TrpPictureStash* stash = TrpPictureStash::Current(); stash != nullptr && stash->Restore(bytes, picture))
            return true;
        const int kindLength = static_cast<uint8_t>(bytes[0]);
        if (kindLength + 1 > bytes.size())
            RaiseInvalidPropertyValue(u"Picture.Data", QString::number(kindLength));
        const QString kind = QString::fromLatin1(bytes.mid(1, kindLength));
        // Longer than a report holds (whether the reader kept it or not): the kind and the
        // length only, as for a picture that long from anywhere else.
        if (const qint64 pictureLength = length - 1 - kindLength; length > bytes.size() || pictureLength > kMaxHeldPictureBytes) {
            picture.SetOmitted(kind, pictureLength, reader.SourceOf(at + 1 + kindLength, pictureLength));
            return true;
        }
        // The picture's bytes where they are, the kind cut off in front: no second copy.
        bytes.remove(0, 1 + kindLength);
        std::shared_ptr<const TrpPictureSource> source;
        if (const qint64 omitted = OmittedMarkLength(bytes, source); omitted > 0)
            picture.SetOmitted(kind, omitted, std::move(source));
        else
            picture.SetData(kind, std::move(bytes));
        return true;
    };
}

// --- TrpPictureStash

namespace {

thread_local TrpPictureStash* tCurrentPictureStash = nullptr;

// A reference: a zero kind length (no picture's kind is empty), the stash's key, the entry.
constexpr qsizetype kStashKeyBytes = 16;
constexpr qsizetype kStashReferenceBytes = 1 + kStashKeyBytes + 4;

} // namespace

TrpPictureStash::TrpPictureStash()
{
    key_.resize(kStashKeyBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key_.data()), kStashKeyBytes / 4);
}

TrpPictureStash::~TrpPictureStash() = default;

TrpPictureStash::InUse::InUse(TrpPictureStash& stash) : previous_(tCurrentPictureStash)
{
    tCurrentPictureStash = &stash;
}

TrpPictureStash::InUse::~InUse()
{
    tCurrentPictureStash = previous_;
}

TrpPictureStash* TrpPictureStash::Current()
{
    return tCurrentPictureStash;
}

QByteArray TrpPictureStash::Keep(const TrpPicture& picture)
{
    // Pictures sharing their bytes (copies made by Assign, as an inherited object's) share
    // their entry, so a reference compares equal where the pictures do. Entries are found by
    // what they share, not by walking them: a band of many pictures of their own is written in
    // time that grows with them.
    const EntryKey key{picture.Kind(), picture.OmittedBytes(), picture.Data().size(), picture.Data().constData(),
                       picture.Source().get()};
    const auto [found, added] = index_.try_emplace(key, static_cast<quint32>(entries_.size()));
    const quint32 index = found->second;
    if (added) {
        entries_.push_back(std::make_unique<TrpPicture>());
        entries_.back()->Assign(picture);
    }
    QByteArray reference;
    reference.reserve(kStashReferenceBytes);
    reference.append('\0');
    reference.append(key_);
    std::vector<uint8_t> number;
    platform::AppendLittleEndian<quint32>(number, index);
    reference.append(reinterpret_cast<const char*>(number.data()), static_cast<qsizetype>(number.size()));
    return reference;
}

bool TrpPictureStash::Restore(const QByteArray& bytes, TrpPicture& picture) const
{
    if (bytes.size() != kStashReferenceBytes || bytes[0] != '\0' || QByteArrayView(bytes).sliced(1, kStashKeyBytes) != key_)
        return false;
    const auto index = platform::ReadLittleEndian<quint32>(ByteSpan(bytes), 1 + kStashKeyBytes);
    if (index >= entries_.size())
        return false;
    picture.Assign(*entries_[index]);
    return true;
}

// --- TrpView

const ScriptClassInfo& TrpView::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpView"), &TrpReportComponent::Class()};
    return info;
}

TrpView::TrpView()
{
    SetComponentStyle(rpComponentStyle() | SetBit(csDefaultDiff));
}

TrpView::TrpView(TrpComponent* owner) : TrpView()
{
    AttachTo(owner);
}

TrpDataSet* TrpView::DataSet() const
{
    return dynamic_cast<TrpDataSet*>(dataSet_.data());
}

void TrpView::SetDataSet(TrpDataSet* dataSet)
{
    dataSet_ = dataSet;
    dataSetName_ = dataSet != nullptr ? dataSet->UserName() : QString();
}

QString TrpView::DataSetName() const
{
    const TrpDataSet* bound = DataSet();
    return bound != nullptr ? bound->UserName() : dataSetName_;
}

void TrpView::SetDataSetName(const QString& name)
{
    dataSetName_ = name;
    dataSet_ = FindDataSet(nullptr, name);
}

bool TrpView::IsDataField() const
{
    return DataSet() != nullptr && !DataField.isEmpty();
}


void TrpView::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpReportComponent::RegisterClass(registry);
    TrpFrame::RegisterClass(registry);
    BrushStyleEnum(registry);
    registry.AddEnum(QStringLiteral("TrpShiftMode"),
                     {QStringLiteral("smDontShift"), QStringLiteral("smAlways"), QStringLiteral("smWhenOverlapped")});
    using V = TrpView;
    RegisteredClass& c = registry.Register(Class());
    c.AcceptsChild = [](const ScriptObject&, const ScriptClassInfo&) { return false; };
    rpreg::Enum<V, TrpAlign>(c, "Align", *registry.FindEnum(u"TrpAlign"), &V::Align, baNone);
    rpreg::Bool<V>(c, "Printable", &V::Printable, true);
    rpreg::Enum<V, TrpShiftMode>(c, "ShiftMode", *registry.FindEnum(u"TrpShiftMode"), &V::ShiftMode, smAlways);
    for (TrpCommonProperty p :
         {TrpCommonProperty::Left, TrpCommonProperty::Top, TrpCommonProperty::Width, TrpCommonProperty::Height,
          TrpCommonProperty::GroupIndex, TrpCommonProperty::Restrictions, TrpCommonProperty::Visible,
          TrpCommonProperty::OnAfterData, TrpCommonProperty::OnAfterPrint, TrpCommonProperty::OnBeforePrint,
          TrpCommonProperty::OnPreviewClick, TrpCommonProperty::OnPreviewDblClick})
        PublishComponentProperty(c, p);
    rpreg::Str<V>(c, "Hint", &V::Hint);
    rpreg::Bool<V>(c, "ShowHint", &V::ShowHint, false).Default = Variant();
}

void PublishViewProperty(RegisteredClass& c, TrpViewProperty property)
{
    using V = TrpView;
    PropertyRegistry& registry = PropertyRegistry::Global();
    switch (property) {
    case TrpViewProperty::BrushStyle:
        rpreg::Enum<V, TBrushStyle>(c, "BrushStyle", BrushStyleEnum(registry), &V::BrushStyle, bsSolid);
        return;
    case TrpViewProperty::Color:
        rpreg::Int<V>(c, "Color", &V::Color, clNone, "TColor");
        return;
    case TrpViewProperty::Cursor:
        rpreg::Int<V>(c, "Cursor", &V::Cursor, 0, "TCursor");
        return;
    case TrpViewProperty::DataField:
        rpreg::Str<V>(c, "DataField", &V::DataField);
        return;
    case TrpViewProperty::DataSet:
        rpreg::Reference<V, TrpDataSet>(c, "DataSet", &V::DataSet, &V::SetDataSet);
        return;
    case TrpViewProperty::DataSetName:
        rpreg::Str<V>(c, "DataSetName", &V::DataSetName, &V::SetDataSetName);
        return;
    case TrpViewProperty::Frame:
        rpreg::Nested<V, TrpFrame>(c, "Frame", &V::Frame, &V::SetFrame);
        return;
    case TrpViewProperty::TagStr:
        rpreg::Str<V>(c, "TagStr", &V::TagStr);
        return;
    case TrpViewProperty::URL:
        rpreg::Str<V>(c, "URL", &V::URL);
        return;
    }
}

// --- TrpStretcheable

const ScriptClassInfo& TrpStretcheable::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpStretcheable"), &TrpView::Class()};
    return info;
}

void TrpStretcheable::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpView::RegisterClass(registry);
    const EnumTypeInfo& modes = registry.AddEnum(
        QStringLiteral("TrpStretchMode"),
        {QStringLiteral("smDontStretch"), QStringLiteral("smActualHeight"), QStringLiteral("smMaxHeight")});
    using S = TrpStretcheable;
    RegisteredClass& c = registry.Register(Class());
    rpreg::Enum<S, TrpStretchMode>(c, "StretchMode", modes, &S::StretchMode, smDontStretch);
}

// --- TrpShapeView

const ScriptClassInfo& TrpShapeView::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpShapeView"), &TrpView::Class()};
    return info;
}

TrpShapeView::TrpShapeView()
{
    SetComponentStyle(rpComponentStyle() & ~SetBit(csDefaultDiff));
}

void TrpShapeView::DesignCreate(uint16_t flags)
{
    if (flags <= skDiagonal2)
        Shape = static_cast<TrpShapeKind>(flags);
}

QString TrpShapeView::GetDescription() const
{
    return GetResourcesInstance().Get(u"obShape");
}

void TrpShapeView::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpView::RegisterClass(registry);
    const EnumTypeInfo& kinds = registry.AddEnum(
        QStringLiteral("TrpShapeKind"),
        {QStringLiteral("skRectangle"), QStringLiteral("skRoundRectangle"), QStringLiteral("skEllipse"),
         QStringLiteral("skTriangle"), QStringLiteral("skDiamond"), QStringLiteral("skDiagonal1"),
         QStringLiteral("skDiagonal2")});
    using S = TrpShapeView;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpShapeView>(); });
    PublishViewProperty(c, TrpViewProperty::BrushStyle);
    PublishViewProperty(c, TrpViewProperty::Color);
    PublishViewProperty(c, TrpViewProperty::Cursor);
    rpreg::Int<S>(c, "Curve", &S::Curve, 0);
    PublishViewProperty(c, TrpViewProperty::Frame);
    rpreg::Enum<S, TrpShapeKind>(c, "Shape", kinds, &S::Shape, skRectangle);
    PublishViewProperty(c, TrpViewProperty::TagStr);
    PublishViewProperty(c, TrpViewProperty::URL);
}

// --- lines

const ScriptClassInfo& TrpCustomLineView::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpCustomLineView"), &TrpStretcheable::Class()};
    return info;
}

TrpCustomLineView::TrpCustomLineView()
{
    SetComponentStyle(rpComponentStyle() & ~SetBit(csDefaultDiff));
}

void TrpCustomLineView::DesignCreate(uint16_t flags)
{
    Diagonal = flags != 0;
    ArrowEnd = flags == 2 || flags == 4;
    ArrowStart = flags == 3 || flags == 4;
}

// Arrow heads beyond this many pixels are refused.
inline constexpr int32_t kMaxArrowSize = 10000;

void TrpCustomLineView::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpStretcheable::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpCustomLineView>(); });
    PublishViewProperty(c, TrpViewProperty::TagStr);
}

const ScriptClassInfo& TrpLineView::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpLineView"), &TrpCustomLineView::Class()};
    return info;
}

QString TrpLineView::GetDescription() const
{
    return GetResourcesInstance().Get(u"obLine");
}

void TrpLineView::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpCustomLineView::RegisterClass(registry);
    using L = TrpCustomLineView;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpLineView>(); });
    rpreg::Bool<L>(c, "ArrowEnd", &L::ArrowEnd, false);
    c.AddInteger(QStringLiteral("ArrowLength"), GetterOf<L>([](const L& o) { return Variant(o.ArrowLength); }),
                 SetterOf<L>([](L& o, const Variant& v) {
                     o.ArrowLength = rpreg::Bounded(QStringLiteral("ArrowLength"), v, 0, kMaxArrowSize);
                 }),
                 20);
    rpreg::Bool<L>(c, "ArrowSolid", &L::ArrowSolid, false);
    rpreg::Bool<L>(c, "ArrowStart", &L::ArrowStart, false);
    c.AddInteger(QStringLiteral("ArrowWidth"), GetterOf<L>([](const L& o) { return Variant(o.ArrowWidth); }),
                 SetterOf<L>([](L& o, const Variant& v) {
                     o.ArrowWidth = rpreg::Bounded(QStringLiteral("ArrowWidth"), v, 0, kMaxArrowSize);
                 }),
                 5);
    PublishViewProperty(c, TrpViewProperty::Frame);
    rpreg::Bool<L>(c, "Diagonal", &L::Diagonal, false);
}

// --- TrpPictureView

const ScriptClassInfo& TrpPictureView::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpPictureView"), &TrpView::Class()};
    return info;
}

TrpPictureView::TrpPictureView()
{
    SetComponentStyle(rpComponentStyle() & ~SetBit(csDefaultDiff));
    picture_.OnChange = [this] { PictureChange(); };
    Color = clWhite;
}

void TrpPictureView::PictureChange()
{
    SetAutoSize(autoSize_);
    PictureChanged = true;
    MissingPictureReason.clear();
}

void TrpPictureView::SetAutoSize(bool value)
{
    autoSize_ = value;
    if (value && !picture_.IsEmpty() && picture_.Width() > 0 && picture_.Height() > 0) {
        // Directly, without the design restrictions of the setters.
        const TrpRestrictions restrictions = Restrictions();
        SetRestrictions(0);
        SetWidth(picture_.Width());
        SetHeight(picture_.Height());
        SetRestrictions(restrictions);
    }
}

void TrpPictureView::SetTransparent(bool value)
{
    transparent_ = value;
    Color = value ? clNone : clWhite;
}

QString TrpPictureView::GetDescription() const
{
    return GetResourcesInstance().Get(u"obPicture");
}

void TrpPictureView::RegisterClass(PropertyRegistry& registry)
{
    if (registry.Contains(Class()))
        return;
    TrpView::RegisterClass(registry);
    TrpPicture::RegisterClass(registry);
    using P = TrpPictureView;
    RegisteredClass& c = registry.Register(Class(), [] { return std::make_unique<TrpPictureView>(); });
    PublishViewProperty(c, TrpViewProperty::Cursor);
    rpreg::Bool<P>(c, "AutoSize", &P::AutoSize, &P::SetAutoSize, false);
    rpreg::Bool<P>(c, "Center", &P::Center, false);
    PublishViewProperty(c, TrpViewProperty::DataField);
    PublishViewProperty(c, TrpViewProperty::DataSet);
    PublishViewProperty(c, TrpViewProperty::DataSetName);
    PublishViewProperty(c, TrpViewProperty::Frame);
    rpreg::Str<P>(c, "FileLink", &P::FileLink);
    rpreg::Int<P>(c, "ImageIndex", &P::ImageIndex, std::nullopt).Stored = [](const ScriptObject& o) {
        return static_cast<const P&>(o).IsImageIndexStored;
    };
    rpreg::Bool<P>(c, "KeepAspectRatio", &P::KeepAspectRatio, true);
    PropertyInfo& picture = rpreg::Nested<P, TrpPicture>(c, "Picture", &P::Picture, &P::SetPicture);
    picture.TypeName = QStringLiteral("TPicture");
    picture.Stored = [](const ScriptObject& o) { return static_cast<const P&>(o).IsPictureStored; };
    rpreg::Bool<P>(c, "Stretched", &P::Stretched, true);
    PublishViewProperty(c, TrpViewProperty::TagStr);
    PublishViewProperty(c, TrpViewProperty::URL);
    rpreg::Bool<P>(c, "HightQuality", &P::HightQuality, false).Default = Variant();
    rpreg::Bool<P>(c, "Transparent", &P::Transparent, &P::SetTransparent, false).Default = Variant();
    rpreg::Int<P>(c, "TransparentColor", &P::TransparentColor, std::nullopt, "TColor");
}
