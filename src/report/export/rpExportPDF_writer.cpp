// The PDF document writer: the file in one pass, objects numbered as they are met, the
// cross-reference offsets patched in memory only.

#include "rpExportPDF.h"

#include "rpExportDialogs.h"
#include "rpmd5.h"

#include "report/core/FormatSettings.h"
#include "report/core/NumberText.h"
#include "report/core/OutputFiles.h"
#include "report/core/PdfPageUnit.h"
#include "report/core/Formats.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpCompression.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace {

// Every Line ends in these two bytes, which makes each cross-reference entry exactly 20 bytes
// long.
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Pads to ten digits for the cross-reference table: 1234 becomes "0000001234".
QByteArray Offset10(int64_t offset)
{
    return QByteArray::number(offset).rightJustified(10, '0');
}

} // namespace

std::mutex& PDFExportLock()
{
    static std::mutex* lock = new std::mutex; // outlives every static object
    return *lock;
}

const ScriptClassInfo& TrpPDFExport::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpPDFExport"), &TrpCustomExportFilter::Class()};
    return info;
}

TrpPDFExport::TrpPDFExport(QObject* owner) : TrpCustomExportFilter(owner)
{
    Creator = QCoreApplication::applicationName();
    FilterDesc = GetResourcesInstance().Get(u"8707");
    DefaultExt = GetResourcesInstance().Get(u"8708");
}

// Sets the same three fields as the other constructor; only the base constructor it calls differs.
TrpPDFExport::TrpPDFExport(TrpNoRegister tag) : TrpCustomExportFilter(tag)
{
    Creator = QCoreApplication::applicationName();
    FilterDesc = GetResourcesInstance().Get(u"8707");
    DefaultExt = GetResourcesInstance().Get(u"8708");
}

TrpPDFExport::~TrpPDFExport()
{
    Clear();
}

QString TrpPDFExport::GetDescription() const
{
    return GetResourcesInstance().Get(u"PDFexport");
}

// Empties every per-document table and the page counter. Start calls it before writing and
// Finish's guard calls it after, so nothing of one document reaches the next.
void TrpPDFExport::Clear()
{
    FFonts.clear();
    FPageFonts.clear();
    subsetTags_.clear();
    FXRef.clear();
    FPagesRef.clear();
    FWritten.clear();
    writtenIndex_.clear();
    FOutline.clear();
    FPageAnnots.clear();
    FAnnots.clear();
    FXObjects.clear();
    FUsedXObjects.clear();
    FPictureViews.clear();
    FCombinedReaches.clear();
    FPageViews.clear();
    FPageBackground.reset();
    FPicTotalSize = 0;
    pagesWritten_ = 0;
}

// Records the current write position as the offset of a new object and returns that object's
// number, counting from one. The first call, made in Start, gives 1, which is kept for the page
// tree written last.
int TrpPDFExport::UpdateXRef()
{
    FXRef.push_back(position_);
    return static_cast<int>(FXRef.size());
}

// A short write goes to RaiseWriteFailure. position_ counts the bytes written and is what
// UpdateXRef records as offsets, so every byte of the file has to pass through here.
void TrpPDFExport::Write(const QByteArray& bytes)
{
    if (pdf_->write(bytes) != bytes.size())
        RaiseWriteFailure(*pdf_);
    position_ += bytes.size();
}

void TrpPDFExport::Line(const QByteArray& text)
{
    Write(text + kCrLf);
}

// Writes a hex text string in UTF-16BE behind the FEFF mark, four upper-case digits per unit: "Aé"
// becomes <FEFF004100E9>.
QByteArray TrpPDFExport::TextString(const QString& text)
{
    QByteArray result = "<FEFF";
    for (const QChar c : text)
        result += QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
    return result + '>';
}

// Title falls back to the report's name. With a Stream set, no dialog is shown and the current
// choices stand; otherwise Outline starts from the preview's outline setting, or on when there is
// no report.
int TrpPDFExport::ShowModal()
{
    if (Title.isEmpty() && Report != nullptr)
        Title = Report->ReportOptions().Name;
    if (Stream != nullptr)
        return mrOk;
    Outline = Report == nullptr || Report->PreviewOptions().OutlineVisible;
    return RunExportDialog(*this);
}

// The base's restore runs first, and then Title goes back to the value it had when this was
// called.
std::function<void()> TrpPDFExport::KeepExportChoices()
{
    return [this, file = TrpCustomExportFilter::KeepExportChoices(), kept = Title] {
        file();
        Title = kept;
    };
}

// Protection is on when either password is given or any of the four permissions is withheld. Only
// no passwords together with all four permissions leave the file unencrypted.
bool TrpPDFExport::Protected() const
{
    return !OwnerPassword.isEmpty() || !UserPassword.isEmpty() || (ProtectionFlags & 15u) != 15u;
}

void TrpPDFExport::CheckQuality(int32_t quality)
{
    if (quality < kQualityMin || quality > kQualityMax)
        throw EReportError(ResourceText(u"enPDFQuality", {Variant(kQualityMin), Variant(kQualityMax), Variant(quality)})
                               .toStdString());
}

bool TrpPDFExport::Start()
{
    // Refused before any file is made: a viewer could never take such a password.
    CheckPassword(UserPassword);
    CheckPassword(OwnerPassword);
    CheckOwnerPassword(UserPassword, OwnerPassword, ProtectionFlags);
    CheckQuality(Quality);
    if (SlaveExport)
        FileName = CreateSlaveExportFile(Report, QStringLiteral(".pdf"));
    if (FileName.isEmpty() && Stream == nullptr)
        return false;
    if (Stream == nullptr)
        FileName = ExportFileInDefaultPath(*this);
    // The writer from an earlier run is dropped uncommitted before a new output is chosen.
    file_.reset();
    if (Stream != nullptr) {
        pdf_ = Stream;
    } else {
        file_ = std::make_unique<CheckedSaveFile>(FileName);
        pdf_ = file_.get();
    }
    // Offsets count from the first byte this export writes, and Clear drops whatever the last
    // document left.
    position_ = 0;
    Clear();
    const QString guid =
        GuidText ? GuidText() : QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    // The file ID is the MD5 of a GUID's text, or of GuidText's result when that hook is set. It
    // enters the file key, so it must be set before PrepareSecurityKeys.
    FFileID = MD5Text(guid.toLatin1());
    FProtection = Protected();
    // This also recomputes FEncBits, which the file key hashes.
    SetProtectionFlags(ProtectionFlags);
    // Permissions hold only under an owner password other than the user's: without one, the
    // document gets one of the export's own making, which nobody is told, so that no password
    // a reader may be given opens it with every permission.
    FOwnerPassword = OwnerPassword;
    if (FProtection && OwnerPassword.isEmpty())
        FOwnerPassword = MadeOwnerPassword ? MadeOwnerPassword() : RandomOwnerPassword();
    if (FProtection) {
        // Under protection, font embedding follows EmbedFontsIfProtected in place of the
        // EmbeddedFonts choice.
        EmbeddedFonts = EmbedFontsIfProtected;
        PrepareSecurityKeys();
    }
    FLastColor = -1;
    Line("%PDF-1.5");
    // Object 1 is claimed now, before any page, for the page tree that every page names as
    // /Parent. Its offset is patched in Finish.
    FPagesNumber = UpdateXRef();
    return true;
}

void TrpPDFExport::StartPage(TrpReportPage* page, int32_t index)
{
    // FinishPage files the written page under this index, for the outline and links.
    pageIndex_ = index;
    // The pictures written stay for the pages to come; a page lists those it uses.
    FUsedXObjects.clear();
    FPageViews.clear();
    FPageBackground.reset();
    FPageFillColor = clNone;
    // The page size is scaled by 0.75 into the units the content stream draws in, and FUserUnit is
    // chosen from those sizes. Dividing by 0.75 goes back to report pixels.
    FWidth = page->Width() * 0.75;
    FHeight = page->Height() * 0.75;
    FUserUnit = PdfPageUnit(FWidth, FHeight);
    OutStream.clear();
    if (page->Color() != clNone) {
        // k turns millimetres into points, at 72 points to the inch: a 10 mm margin is about 28.35
        // points.
        constexpr double k = 72 / 25.4;
        const double x1 = page->LeftMargin * k;
        const double y1 = page->BottomMargin * k;
        const double x2 = FWidth - page->RightMargin * k;
        const double y2 = FHeight - page->TopMargin * k;
        const QByteArray color = PageColorText(page->Color());
        // Uses a zero line width and the page colour for both stroke and fill. The four corners
        // inside the margins make a rectangle that B closes, fills and strokes.
        OutStream += "0.00 w\r\n" + color + " RG\r\n" + color + " rg\r\n";
        OutStream += Fixed(x1) + ' ' + Fixed(y1) + " m\r\n";
        OutStream += Fixed(x2) + ' ' + Fixed(y1) + " l\r\n";
        OutStream += Fixed(x2) + ' ' + Fixed(y2) + " l\r\n";
        OutStream += Fixed(x1) + ' ' + Fixed(y2) + " l\r\nB\r\n";
        // The same fill in report pixels, for what lies under a picture.
        FPageFill = QRectF(QPointF(x1 / 0.75, (FHeight - y2) / 0.75), QPointF(x2 / 0.75, (FHeight - y1) / 0.75));
        FPageFillColor = page->Color();
    }
}

// Writes each channel as a fraction with two decimals, truncated. 0 and 255 are exact; 128 gives
// (128·100)>>8 = 50, that is "0.50", and 1 gives "0.00".
QByteArray TrpPDFExport::PageColorText(int32_t color)
{
    const uint32_t rgb = ColorToRgb(color);
    const auto part = [](uint32_t c) -> QByteArray {
        if (c == 0)
            return "0";
        if (c == 255)
            return "1";
        return "0." + QByteArray::number((c * 100) >> 8).rightJustified(2, '0');
    };
    return part((rgb >> 16) & 0xFF) + ' ' + part((rgb >> 8) & 0xFF) + ' ' + part(rgb & 0xFF);
}

// Writes the content stream first as object c. Then any font met for the first time on this page
// takes its number. Last comes the page object p, which points at c, the fonts and the pictures.
void TrpPDFExport::FinishPage(TrpReportPage*, int32_t)
{
    // The page's views go back to its cache: nothing of them is kept.
    FPageViews.clear();
    FPageBackground.reset();
    const int c = UpdateXRef();
    Write(Header(c) + kCrLf + "<< ");
    QByteArray data = OutStream;
    OutStream.clear();
    // A page past what readers take is drawn in points as any other and scaled into its unit
    // here, once.
    if (FUserUnit != 1) {
        // A unit of 2 gives a scale of 0.500000, so coordinates drawn in points land inside the
        // smaller box.
        const QByteArray scale = FloatToFixedText(1.0 / FUserUnit, 6, u'.').toLatin1();
        data = "q\r\n" + scale + " 0 0 " + scale + " 0 0 cm\r\n" + data + "Q\r\n";
    }
    if (Compressed) {
        // The data is deflated before it is encrypted, since a reader decrypts before it decodes.
        // /Length counts the bytes stored; /Length1 counts those before deflating.
        const QByteArray packed = Crypted(Deflate(data), c);
        Line("/Filter /FlateDecode /Length " + QByteArray::number(packed.size()) + " /Length1 " +
             QByteArray::number(data.size()) + " >>");
        data = packed;
    } else {
        data = Crypted(data, c);
        Line("/Length " + QByteArray::number(data.size()) + " >>");
    }
    Line("stream");
    Write(data);
    // The line end before endstream always, outside the length.
    Write(kCrLf);
    Line("endstream");
    Line("endobj");
    for (TrpPDFFont* font : FPageFonts)
        if (!font->Saved) {
            // Only the number is taken here; WriteFontObjects writes the font's objects in Finish.
            font->Reference = UpdateXRef();
            font->Saved = true;
        }
    const int p = UpdateXRef();
    FPagesRef.push_back(p);
    ++pagesWritten_;
    // Outline items and links find their page here: the pages written, whatever the page
    // list or a stop left out.
    writtenIndex_.emplace(pageIndex_, FWritten.size());
    FWritten.push_back(WrittenPage{pageIndex_, p, FHeight, FUserUnit});
    Line(Header(p));
    Line("<<");
    Line("/Type /Page");
    Line("/Parent 1 0 R");
    // Width and height are divided by the unit, which /UserUnit multiplies back: 2000 points with
    // a unit of 2 are written as 1000.
    Line("/MediaBox [0 0 " + Fixed(FWidth / FUserUnit) + ' ' + Fixed(FHeight / FUserUnit) + " ]");
    if (FUserUnit != 1)
        Line("/UserUnit " + QByteArray::number(FUserUnit));
    // The annotations gathered while the page was drawn are listed here and then dropped, so none
    // carries over to the next page.
    if (!FPageAnnots.isEmpty()) {
        Line("/Annots [");
        Write(FPageAnnots);
        Line("]");
        FPageAnnots.clear();
    }
    Line("/Resources <<");
    QByteArray fonts = "/Font << ";
    for (TrpPDFFont* font : FPageFonts)
        fonts += font->Name.toLatin1() + ' ' + Ref(font->Reference) + ' ';
    Line(fonts + ">>");
    if (!FUsedXObjects.empty()) {
        QByteArray pictures = "/XObject << ";
        // A picture's name is its index in FXObjects, which lasts the whole document, so one
        // picture keeps one name and one object on every page that uses it.
        for (const size_t i : FUsedXObjects)
            pictures += "/Im" + QByteArray::number(static_cast<qsizetype>(i)) + ' ' + Ref(FXObjects[i].Number) + ' ';
        Line(pictures + ">>");
        FUsedXObjects.clear();
    }
    Line("/ProcSet [/PDF /Text /ImageC ]");
    Line(">>");
    Line("/Contents " + Ref(c));
    Line(">>");
    Line("endobj");
}

void TrpPDFExport::Finish()
{
    // There is nothing to finish unless Start opened an output.
    if (pdf_ == nullptr)
        return;
    // The file is moved out of file_ so the guards below decide its fate. It is dropped
    // uncommitted unless every line is written, and committed only after the guards have run.
    std::unique_ptr<CheckedSaveFile> file = std::move(file_);
    {
        // The document's tables go however writing ends; a failure leaves an older file of the
        // name as it was (the file not committed goes with its writer).
        auto cancel = ScopeGuard([&file] { file.reset(); });
        // Declared after cancel, so it runs first on leaving the scope. The tables and pdf_ are
        // cleared whether writing ends normally or throws.
        const ScopeGuard clear([this] {
            Clear();
            pdf_ = nullptr;
        });
        // Fonts not yet numbered on any written page still need a number before their objects are
        // written.
        for (const auto& font : FFonts)
            if (!font->Saved) {
                font->Reference = UpdateXRef();
                font->Saved = true;
            }
        for (const auto& font : FFonts)
            WriteFontObjects(*font);
        // Patches the offset of object 1, reserved in Start, now that the page tree is being
        // written here at the end of the file.
        FXRef[0] = position_;
        Line(Header(1));
        Line("<<");
        Line("/Type /Pages");
        QByteArray kids = "/Kids [";
        for (int p : FPagesRef)
            kids += QByteArray::number(p) + " 0 R ";
        Write(kids);
        Line("]");
        Line("/Count " + QByteArray::number(pagesWritten_));
        Line(">>");
        Line("endobj");

        const int info = UpdateXRef();
        Line(Header(info));
        Line("<<");
        // The info strings are encrypted under the info dictionary's own number.
        Line("/Title " + DocumentText(Title, info));
        Line("/Author " + DocumentText(Author, info));
        Line("/Subject " + DocumentText(Subject, info));
        Line("/Keywords " + DocumentText(Keywords, info));
        Line("/Creator " + DocumentText(Creator, info));
        Line("/Producer " + DocumentText(Producer, info));
        // The export's time, as the other exports write it (a filter driven without the export
        // road has none: the time it finishes).
        const double created = CreationTime > 0 ? CreationTime : ReportServices::Clock().Now();
        // "D:" followed by the time in a fixed pattern, formatted with the C settings so the
        // user's locale doesn't change the digits.
        const QByteArray date = "D:" + FormatDateTime(u"yyyymmddhhnnss", created, FormatSettings::C()).toLatin1();
        if (FProtection) {
            // Under protection the date is a string like the others and must be encrypted, so it
            // goes through DocumentText.
            Line("/CreationDate " + DocumentText(QString::fromLatin1(date), info));
            Line("/ModDate " + DocumentText(QString::fromLatin1(date), info));
        } else {
            Line("/CreationDate (" + date + ")");
            Line("/ModDate (" + date + ")");
        }
        Line(">>");
        Line("endobj");

        // WriteOutline returns 0 when it wrote no outline.
        const int outline = WriteOutline();
        WriteAnnots();

        const int root = UpdateXRef();
        Line(Header(root));
        Line("<<");
        Line("/Type /Catalog");
        Line("/Pages 1 0 R");
        // A page in a unit of its own is of PDF 1.6; the header said 1.5 before any page.
        if (std::any_of(FWritten.begin(), FWritten.end(), [](const WrittenPage& page) { return page.Unit != 1; }))
            Line("/Version /1.6");
        // An outline that came out empty (or all on pages not written) is no outline: object
        // 0 is the head of the free list, never an outline dictionary.
        Line(outline != 0 ? "/PageMode /UseOutlines" : "/PageMode /UseNone");
        if (outline != 0)
            Line("/Outlines " + Ref(outline));
        Line("/ViewerPreferences <<");
        if (!Title.isEmpty())
            Line("/DisplayDocTitle true");
        if (HideToolbar)
            Line("/HideToolbar true");
        if (HideMenubar)
            Line("/HideMenubar true");
        if (HideWindowUI)
            Line("/HideWindowUI true");
        if (FitWindow)
            Line("/FitWindow true");
        if (CenterWindow)
            Line("/CenterWindow true");
        if (!PrintScaling)
            Line("/PrintScaling /None");
        Line(">>");
        Line(">>");
        Line("endobj");

        // startxref gives the byte offset of the xref keyword itself, so the offset is taken
        // before that keyword is written.
        const int64_t startXRef = position_;
        Line("xref");
        // Entries run from object 0, the head of the free list, so the count is one more than the
        // objects written.
        Line("0 " + QByteArray::number(static_cast<qsizetype>(FXRef.size()) + 1));
        Line("0000000000 65535 f");
        for (int64_t offset : FXRef)
            Line(Offset10(offset) + " 00000 n");
        Line("trailer");
        Line("<<");
        Line("/Size " + QByteArray::number(static_cast<qsizetype>(FXRef.size()) + 1));
        Line("/Root " + Ref(root));
        Line("/Info " + Ref(info));
        // Both halves are the same FFileID, whose decoded bytes went into the file key.
        Line("/ID [<" + FFileID + "><" + FFileID + ">]");
        if (FProtection) {
            // O and U are raw bytes, escaped but not encrypted; the strings of the encryption
            // dictionary itself are left unencrypted.
            const auto entry = [](const std::array<uint8_t, 32>& bytes) {
                return EscapeString(QByteArray(reinterpret_cast<const char*>(bytes.data()), 32));
            };
            Line("/Encrypt <<");
            Line("/Filter /Standard");
            // V 2 with R 3 and Length 128 declares RC4 with the 16-byte key that
            // ComputeSecurityKeys makes.
            Line("/V 2");
            Line("/R 3");
            Line("/Length 128");
            Line("/P " + QByteArray::number(FEncBits));
            Line("/O (" + entry(FOPass) + ")");
            Line("/U (" + entry(FUPass) + ")");
            Line(">>");
        }
        Line(">>");
        Line("startxref");
        Line(QByteArray::number(startXRef));
        Line("%%EOF");
        // Reached only once every line is written; a throw before this leaves the file to cancel,
        // which drops it.
        cancel.Dismiss();
    }
    // A Stream output has no file, so there is nothing to commit and nothing to open.
    if (file != nullptr)
        file->Commit();
    if (OpenAfterExport && file != nullptr)
        ReportServices::Ui().OpenUrl(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()));
}

void TrpPDFExport::RegisterClass(PropertyRegistry& registry)
{
    // Registers the class once per registry: the base's properties first, then this class's, each
    // with a getter, a setter and a default.
    if (registry.Contains(Class()))
        return;
    TrpCustomExportFilter::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] {
        return std::unique_ptr<ScriptObject>(TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>().release());
    });
    const auto boolean = [&c](const QString& name, bool TrpPDFExport::*field, bool def) {
        c.AddBoolean(
            name, [field](const ScriptObject& o) { return Variant(static_cast<const TrpPDFExport&>(o).*field); },
            [field](ScriptObject& o, const Variant& v) { static_cast<TrpPDFExport&>(o).*field = v.ToBoolean(); }, def);
    };
    const auto text = [&c](const QString& name, QString TrpPDFExport::*field) {
        c.AddString(
            name, [field](const ScriptObject& o) { return Variant(static_cast<const TrpPDFExport&>(o).*field); },
            [field](ScriptObject& o, const Variant& v) { static_cast<TrpPDFExport&>(o).*field = v.ToString(); });
    };
    boolean(QStringLiteral("Compressed"), &TrpPDFExport::Compressed, true);
    boolean(QStringLiteral("EmbeddedFonts"), &TrpPDFExport::EmbeddedFonts, false);
    boolean(QStringLiteral("EmbedFontsIfProtected"), &TrpPDFExport::EmbedFontsIfProtected, true);
    boolean(QStringLiteral("OpenAfterExport"), &TrpPDFExport::OpenAfterExport, false);
    boolean(QStringLiteral("PrintOptimized"), &TrpPDFExport::PrintOptimized, false);
    boolean(QStringLiteral("Outline"), &TrpPDFExport::Outline, false);
    boolean(QStringLiteral("Background"), &TrpPDFExport::Background, false);
    boolean(QStringLiteral("HTMLTags"), &TrpPDFExport::HTMLTags, true);
    c.AddInteger(
        QStringLiteral("Quality"), [](const ScriptObject& o) { return Variant(static_cast<const TrpPDFExport&>(o).Quality); },
        [](ScriptObject& o, const Variant& v) {
            const int32_t quality = v.ToInt32();
            // The script setter checks the range just as Start does, so a bad quality fails when
            // it is assigned.
            CheckQuality(quality);
            static_cast<TrpPDFExport&>(o).Quality = quality;
        },
        95);
    text(QStringLiteral("Title"), &TrpPDFExport::Title);
    PropertyInfo& author = c.AddString(
        QStringLiteral("Author"), [](const ScriptObject& o) { return Variant(static_cast<const TrpPDFExport&>(o).Author); },
        [](ScriptObject& o, const Variant& v) { static_cast<TrpPDFExport&>(o).Author = v.ToString(); });
    author.Default = Variant(QStringLiteral("RedaVedera"));
    PropertyInfo& subject = c.AddString(
        QStringLiteral("Subject"),
        [](const ScriptObject& o) { return Variant(static_cast<const TrpPDFExport&>(o).Subject); },
        [](ScriptObject& o, const Variant& v) { static_cast<TrpPDFExport&>(o).Subject = v.ToString(); });
    subject.Default = Variant(QStringLiteral("RedaVedera PDF export"));
    text(QStringLiteral("Keywords"), &TrpPDFExport::Keywords);
    PropertyInfo& creator = c.AddString(
        QStringLiteral("Creator"),
        [](const ScriptObject& o) { return Variant(static_cast<const TrpPDFExport&>(o).Creator); },
        [](ScriptObject& o, const Variant& v) { static_cast<TrpPDFExport&>(o).Creator = v.ToString(); });
    // Creator is stored only when it differs from the application name that the constructor gives
    // it.
    creator.Stored = [](const ScriptObject& o) {
        return static_cast<const TrpPDFExport&>(o).Creator != QCoreApplication::applicationName();
    };
    text(QStringLiteral("Producer"), &TrpPDFExport::Producer);
    text(QStringLiteral("UserPassword"), &TrpPDFExport::UserPassword);
    text(QStringLiteral("OwnerPassword"), &TrpPDFExport::OwnerPassword);
    const EnumTypeInfo& bits = registry.AddEnum(
        QStringLiteral("TrpPDFEncBit"),
        {QStringLiteral("ePrint"), QStringLiteral("eModify"), QStringLiteral("eCopy"), QStringLiteral("eAnnot")});
    PropertyInfo& flags = c.AddSet(
        QStringLiteral("ProtectionFlags"), QStringLiteral("TrpPDFEncBits"), bits,
        [](const ScriptObject& o) {
            return Variant(static_cast<int32_t>(static_cast<const TrpPDFExport&>(o).ProtectionFlags));
        },
        [](ScriptObject& o, const Variant& v) {
            // The four permissions are the set's only members.
            const int32_t bits = v.ToInt32();
            // Only 0..15 are accepted. SetProtectionFlags then keeps FEncBits in step at once.
            if (bits < 0 || bits > 15)
                throw platform::Exception(GetResourcesInstance().Get(u"prInvProp").toStdString());
            static_cast<TrpPDFExport&>(o).SetProtectionFlags(static_cast<TrpPDFEncBits>(bits));
        });
    // 15 is all four permissions, so a new filter is unprotected unless a password is set.
    flags.Default = Variant(int32_t{15});
    boolean(QStringLiteral("HideToolbar"), &TrpPDFExport::HideToolbar, false);
    boolean(QStringLiteral("HideMenubar"), &TrpPDFExport::HideMenubar, false);
    boolean(QStringLiteral("HideWindowUI"), &TrpPDFExport::HideWindowUI, false);
    boolean(QStringLiteral("FitWindow"), &TrpPDFExport::FitWindow, false);
    boolean(QStringLiteral("CenterWindow"), &TrpPDFExport::CenterWindow, false);
    boolean(QStringLiteral("PrintScaling"), &TrpPDFExport::PrintScaling, false);
}
