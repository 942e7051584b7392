// The RTF export's filter: options, the run over the export matrix, the colour and font
// tables, text encoding and rich-text cells. The document itself: rpExportRTF_write.cpp.

#include "rpExportRTF.h"

#include "ExportTexts.h"
#include "rpExportDialogs.h"
#include "rpExportMatrix.h"
#include "rpGML.h"

#include "report/core/Colors.h"
#include "report/core/OutputFiles.h"
#include "report/core/PropertyRegistry.h"
#include "report/core/ScopeGuard.h"
#include "report/core/Services.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"

#include "platform/Exceptions.h"

#include <QFileInfo>
#include <QUrl>

#include <memory>
#include <unordered_map>

const ScriptClassInfo& TrpRTFExport::Class()
{
    static const ScriptClassInfo info{QStringLiteral("TrpRTFExport"), &TrpCustomExportFilter::Class()};
    return info;
}

TrpRTFExport::TrpRTFExport(QObject* owner) : TrpCustomExportFilter(owner)
{
    ShowDialog = true;
    FilterDesc = GetResourcesInstance().Get(u"8504");
    DefaultExt = GetResourcesInstance().Get(u"8505");
}

TrpRTFExport::TrpRTFExport(TrpNoRegister tag) : TrpCustomExportFilter(tag)
{
    ShowDialog = true;
    FilterDesc = GetResourcesInstance().Get(u"8504");
    DefaultExt = GetResourcesInstance().Get(u"8505");
}

TrpRTFExport::~TrpRTFExport() = default;

QString TrpRTFExport::GetDescription() const
{
    return GetResourcesInstance().Get(u"RTFexport");
}

// With a Stream set, no dialog is shown.
int TrpRTFExport::ShowModal()
{
    if (Stream != nullptr)
        return mrOk;
    return RunExportDialog(*this);
}

bool TrpRTFExport::Start()
{
    // Each page's header and footer go with the page's own section: without page breaks there
    // is one section, and no page to give them to. Refused before any file is made.
    if (HeaderFooterMode == hfPrint && !ExportPageBreaks)
        throw EReportError(GetResourcesInstance().Get(u"enRTFHeadersNeedPageBreaks").toStdString());
    // GIF is refused here as well as by the PictureType setter.
    if (PictureType == gpGIF)
        throw EReportError(GetResourcesInstance().Get(u"enRTFPictureType").toStdString());
    if (SlaveExport)
        FileName = CreateSlaveExportFile(Report, QStringLiteral(".rtf"));
    if (FileName.isEmpty() && Stream == nullptr)
        return false;
    if (Stream == nullptr)
        FileName = ExportFileInDefaultPath(*this);
    // FCurrentPage counts from 0, and StartPage makes the first page 1.
    FFirstPage = true;
    FCurrentPage = 0;
    // A new matrix is built for each export, given the report's temp directory when there is a
    // report; Finish releases it.
    FMatrix = std::make_unique<TrpIEMatrix>(UseFileCache, Report != nullptr ? Report->EngineOptions().TempDir : QString());
    FMatrix->Report = Report;
    FMatrix->PictureFaults = &PictureFaults;
    FMatrix->ShowProgress = ShowProgress;
    FMatrix->Inaccuracy = Wysiwyg ? 0.5 : 10;
    FMatrix->RotatedAsImage = true;
    FMatrix->RichText = true;
    FMatrix->AreaFill = true;
    FMatrix->CropAreaFill = true;
    // Neighbouring cells draw a shared border once (the reader draws one line either way).
    FMatrix->FramesOptimization = true;
    FMatrix->PlainRich = false;
    FMatrix->DeleteHTMLTags = false;
    FMatrix->BackgroundImage = false;
    FMatrix->Background = false;
    FMatrix->Printable = ExportNotPrintable;
    // EMF pictures are used for every picture type but BMP.
    FMatrix->EMFPictures = PictureType != gpBMP;
    // The tables start empty for each document.
    ClearTables();
    return true;
}

void TrpRTFExport::StartPage(TrpReportPage*, int32_t)
{
    ++FCurrentPage;
    FFirstPage = false;
}

void TrpRTFExport::ExportObject(TrpComponent* object)
{
    // Page header and footer bands go to the matrix as the page's header and footer, not as cells.
    // Other views are taken when printable or when ExportNotPrintable is set: memo views always,
    // any other view only with ExportPictures.
    if (FMatrix == nullptr || object == nullptr)
        return;
    if (dynamic_cast<TrpPageHeader*>(object) != nullptr) {
        FMatrix->SetPageHeader(object);
        return;
    }
    if (dynamic_cast<TrpPageFooter*>(object) != nullptr) {
        FMatrix->SetPageFooter(object);
        return;
    }
    auto* view = dynamic_cast<TrpView*>(object);
    if (view == nullptr || !(view->Printable || ExportNotPrintable))
        return;
    if (dynamic_cast<TrpCustomMemoView*>(view) != nullptr || ExportPictures)
        FMatrix->AddObject(*view);
}

void TrpRTFExport::FinishPage(TrpReportPage* page, int32_t index)
{
    if (FMatrix == nullptr || page == nullptr)
        return;
    // The page's size and margins go in with its index, after all of its objects have been added.
    FMatrix->AddPage(page->Orientation(), page->Width(), page->Height(), page->LeftMargin, page->TopMargin,
                     page->RightMargin, page->BottomMargin, page->MirrorMargins, index);
}

void TrpRTFExport::Finish()
{
    // There is nothing to do unless Start built the matrix.
    if (FMatrix == nullptr)
        return;
    bool written = false;
    try {
        // The document's state goes however the export ends, before a failure is shown; a
        // failure leaves an older file of the name as it was.
        const ScopeGuard release([this] {
            file_.reset();
            out_ = nullptr;
            FMatrix.reset();
            FProgress.reset();
        });
        // Dismissed only after the document has been written and then committed or discarded.
        auto cancel = ScopeGuard([this] { file_.reset(); });
        // Prepare runs before the output is opened, so a failure there creates no file.
        FMatrix->Prepare();
        if (ShowProgress)
            FProgress = std::make_unique<TrpExportProgress>(Report);
        if (Stream != nullptr) {
            out_ = Stream;
        } else {
            // A failed export leaves an older file of the name as it was.
            file_ = std::make_unique<CheckedSaveFile>(FileName);
            out_ = file_.get();
        }
        WriteDocument();
        if (FProgress != nullptr && FProgress->Terminated()) {
            // Cancelled in the progress window: a document cut off at that row neither takes
            // an older file's place nor is opened.
            file_.reset();
        } else {
            if (file_ != nullptr)
                file_->Commit();
            written = true;
        }
        cancel.Dismiss();
    } catch (const platform::Exception& failure) {
        // With a report, the failure goes to its error handler and Finish carries on to clear the
        // tables; without one, it is thrown on.
        if (Report == nullptr)
            throw;
        HandleReportError(*Report, QString::fromStdString(failure.Message()));
    }
    ClearTables();
    // Only a written and committed file is opened, never a Stream.
    if (written && OpenAfterExport && Stream == nullptr)
        ReportServices::Ui().OpenUrl(QUrl::fromLocalFile(QFileInfo(FileName).absoluteFilePath()));
}

// --- tables

int TrpRTFExport::GetColorIndex(int32_t color)
{
    // Builds the colour's table entry and looks it up or enters it: pure red gives
    // "\red255\green0\blue0;".
    const uint32_t rgb = ColorToRgb(color);
    const QString entry = QStringLiteral("\\red%1\\green%2\\blue%3;")
                              .arg((rgb >> 16) & 0xFF)
                              .arg((rgb >> 8) & 0xFF)
                              .arg(rgb & 0xFF);
    return EnterColor(entry);
}

// Each entry is kept once, with numbers counting from 1 in the order entered; a repeated colour
// returns its first number.
int TrpRTFExport::EnterColor(const QString& entry)
{
    const auto known = colorNumbers_.constFind(entry);
    if (known != colorNumbers_.constEnd())
        return known.value();
    FColorTable << entry;
    const int number = static_cast<int>(FColorTable.size());
    colorNumbers_.insert(entry, number);
    return number;
}

// Fonts are keyed by name only, so a font met again with another charset keeps the charset of its
// first entry. Numbers count from 0.
int TrpRTFExport::GetFontIndex(const QString& name, int32_t charset)
{
    const auto known = fontNumbers_.constFind(name);
    if (known != fontNumbers_.constEnd())
        return known.value();
    FFontTable << name;
    FCharsetTable << QString::number(charset);
    const int number = static_cast<int>(FFontTable.size() - 1);
    fontNumbers_.insert(name, number);
    return number;
}

void TrpRTFExport::ClearTables()
{
    FColorTable.clear();
    colorNumbers_.clear();
    FFontTable.clear();
    fontNumbers_.clear();
    FCharsetTable.clear();
    FDataList.clear();
}

void TrpRTFExport::PrepareTables()
{
    // Walks every object before anything is written, since both tables are written ahead of the
    // cells. Each object's Counter is reset to -1 on the way.
    for (int32_t i = 0; i < FMatrix->GetObjectsCount(); ++i) {
        TrpIEMObject* obj = FMatrix->GetObjectById(i);
        obj->Counter = -1;
        const TrpIEMStyle* style = obj->Style;
        if (style == nullptr)
            continue;
        GetColorIndex(style->Color);
        GetColorIndex(style->FrameColor);
        // Rich text is remapped here rather than while writing, because the remap enters its fonts
        // and colours into the tables, which must be complete first.
        if (obj->IsRichText) {
            const QString remapped = RemapRichText(StringToAnsi(obj->Memo.join(QStringLiteral("\r\n"))));
            // Memo now holds the remapped text as its single entry.
            obj->Memo = QStringList{remapped};
        } else if (obj->IsText) {
            GetColorIndex(style->Font.Color());
            GetFontIndex(style->Font.Name(), style->Charset);
            // The colours of a tagged text's runs are numbers of the table too, which is
            // written before any cell.
            if (obj->HTMLTags) {
                QString escaped = RTFEscapeText(obj->Memo.join(QStringLiteral("\r\n")));
                const TrpHTMLTags runs = TagRuns(escaped, style->Font);
                // Only the runs' colours are kept from this parse; the escaped text and the runs
                // themselves are discarded.
                for (int r = 0; r < runs.Count(); ++r)
                    GetColorIndex(runs[r].Color);
            }
        }
    }
}

// --- text

QString TrpRTFExport::RTFEscapeText(const QString& text)
{
    // Escapes braces and backslash. A line end, with CR LF counted as one, becomes "\line"
    // followed by the raw end: "a\r\nb" gives "a\line\r\nb".
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'{': out += QStringLiteral("\\{"); break;
        case u'}': out += QStringLiteral("\\}"); break;
        case u'\r':
        case u'\n': {
            // A reader takes raw line ends for nothing: each break inside the text is a
            // "\line", whichever of CR LF, CR and LF it is.
            const qsizetype length = c == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
            // A line end with nothing after it gets no "\line", so a text that ends in a break
            // adds no empty line.
            if (i + length < n)
                out += QStringLiteral("\\line");
            out += text.mid(i, length);
            i += length - 1;
            break;
        }
        default: out += c;
        }
    }
    return out;
}

QString TrpRTFExport::RTFUnicodeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int code = c.unicode();
        if (code < 128) {
            out += c;
            continue;
        }
        // The parameter of "\u" is a signed 16-bit number.
        out += QStringLiteral("\\u") + QString::number(code > 32767 ? code - 65536 : code) + QStringLiteral("\\'3f");
    }
    return out;
}

QString TrpRTFExport::RTFEncodeText(const QString& text)
{
    return RTFUnicodeText(RTFEscapeText(text));
}

QString TrpRTFExport::RTFFontName(const QString& name)
{
    // Writes the name's ANSI bytes. Non-ASCII bytes, control bytes, backslash, braces and the
    // semicolon that ends a table entry go out as \'hh: "a;b" gives "a\'3bb".
    QString out;
    for (const char byte : StringToAnsi(name)) {
        const auto b = static_cast<uint8_t>(byte);
        if (b >= 128 || b < 32 || b == '\\' || b == '{' || b == '}' || b == ';')
            out += QStringLiteral("\\'") + QString::number(b, 16).rightJustified(2, u'0');
        else
            out += QChar(b);
    }
    return out;
}

QString TrpRTFExport::RemapRichText(const QByteArray& source)
{
    // Takes the content that follows the first \pard, drops every \pard, and renumbers the \f and
    // \cf words into this document's tables, entering any fonts and colours the tables lack. Any
    // failure becomes its message as the cell's text.
    try {
        TGmlRtf rtf(source);
        TGmlNode* pard = rtf.Root()->Find("pard");
        if (pard == nullptr || pard->Parent() == nullptr)
            throw platform::Exception(exporttexts::kRtfNoPard);
        TGmlNode* parent = pard->Parent();
        // The index is taken before removal. Once the \pard is gone, the node after it moves into
        // that index, so Select(first, -1) takes everything that followed it.
        const int first = pard->SelfSubIndex();
        TGmlNode::RemoveNodes(rtf.Root()->FindAll("pard"), true);
        // The group borrows the content: freeing it leaves the nodes to the document.
        TGmlRtfGroup group(&rtf);
        // When the \pard was the parent's last node, the group stays empty.
        if (first < parent->NodesCount())
            for (TGmlNode* node : parent->Select(first, -1))
                group.AddNode(node);

        // Each source number maps to the first table entry that has it; every control word is
        // looked up once, so a long text costs its length, not its length times the table.
        const auto renumber = [](const TGmlNodes& words, const std::unordered_map<int32_t, int32_t>& targets) {
            for (TGmlNode* node : words) {
                auto* control = dynamic_cast<TGmlRtfControl*>(node);
                if (control == nullptr || !control->HasValue())
                    continue;
                if (const auto found = targets.find(control->Value()); found != targets.end())
                    control->SetValue(found->second);
            }
        };
        std::unordered_map<int32_t, int32_t> fontTargets;
        for (int i = 0; i < rtf.FontsCount(); ++i) {
            const TGmlRtfFont* font = rtf.Font(i);
            // A font not in this document's table yet is entered, so the number is always one.
            const int target = GetFontIndex(AnsiToString(font->Name()), font->Charset());
            fontTargets.emplace(font->Index(), target);
        }
        renumber(group.FindAll("f"), fontTargets);
        std::unordered_map<int32_t, int32_t> colorTargets;
        for (int i = 0; i < rtf.ColorsCount(); ++i) {
            // Source colour numbers count from 1, the i-th table entry being \cf(i+1), and
            // EnterColor's numbers count from 1 too. If the source's second colour is already this
            // document's fourth, \cf2 becomes \cf4.
            colorTargets.emplace(i + 1, EnterColor(QString::fromLatin1(rtf.Color(i)->Serialize()) + u';'));
        }
        renumber(group.FindAll("cf"), colorTargets);
        QByteArray out;
        group.Serialize(out);
        return AnsiToString(out);
    } catch (const platform::Exception& failure) {
        // The message is text of the cell: escaped so that no brace or backslash in it breaks
        // the document.
        return u'{' + RTFEncodeText(QString::fromStdString(failure.Message())) + u'}';
    }
}

// --- registration

void TrpRTFExport::RegisterClass(PropertyRegistry& registry)
{
    // Registers the class once per registry, the base's properties first.
    if (registry.Contains(Class()))
        return;
    TrpCustomExportFilter::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] {
        return std::unique_ptr<ScriptObject>(TrpCustomExportFilter::CreateNoRegister<TrpRTFExport>().release());
    });
    const auto boolean = [&c](const QString& name, bool TrpRTFExport::*field, bool def) {
        c.AddBoolean(
            name, [field](const ScriptObject& o) { return Variant(static_cast<const TrpRTFExport&>(o).*field); },
            [field](ScriptObject& o, const Variant& v) { static_cast<TrpRTFExport&>(o).*field = v.ToBoolean(); }, def);
    };
    const EnumTypeInfo& pictureTypes = registry.AddEnum(
        QStringLiteral("TrpPictureType"), {QStringLiteral("gpPNG"), QStringLiteral("gpBMP"), QStringLiteral("gpEMF"),
                                           QStringLiteral("gpWMF"), QStringLiteral("gpJPG"), QStringLiteral("gpGIF")});
    c.AddEnum(
        QStringLiteral("PictureType"), pictureTypes,
        [](const ScriptObject& o) { return Variant(static_cast<int32_t>(static_cast<const TrpRTFExport&>(o).PictureType)); },
        [](ScriptObject& o, const Variant& v) {
            const int32_t value = v.ToInt32();
            // Values outside the six types are invalid, and GIF is refused with its own message,
            // as Start also refuses it.
            if (value < gpPNG || value > gpGIF)
                throw platform::Exception(GetResourcesInstance().Get(u"prInvProp").toStdString());
            // A word processor shows no GIF picture of an RTF document.
            if (value == gpGIF)
                throw platform::Exception(GetResourcesInstance().Get(u"enRTFPictureType").toStdString());
            static_cast<TrpRTFExport&>(o).PictureType = static_cast<TrpPictureType>(value);
        },
        gpPNG);
    boolean(QStringLiteral("ExportPageBreaks"), &TrpRTFExport::ExportPageBreaks, true);
    boolean(QStringLiteral("ExportPictures"), &TrpRTFExport::ExportPictures, true);
    boolean(QStringLiteral("OpenAfterExport"), &TrpRTFExport::OpenAfterExport, false);
    boolean(QStringLiteral("Wysiwyg"), &TrpRTFExport::Wysiwyg, true);
    // The base keeps it public only; this export publishes it, with its options window's
    // "Неразрывный" (continuous).
    c.AddBoolean(
        QStringLiteral("SuppressPageHeadersFooters"),
        [](const ScriptObject& o) { return Variant(static_cast<const TrpRTFExport&>(o).SuppressPageHeadersFooters); },
        [](ScriptObject& o, const Variant& v) { static_cast<TrpRTFExport&>(o).SuppressPageHeadersFooters = v.ToBoolean(); },
        false);
    PropertyInfo& creator = c.AddString(
        QStringLiteral("Creator"), [](const ScriptObject& o) { return Variant(static_cast<const TrpRTFExport&>(o).Creator); },
        [](ScriptObject& o, const Variant& v) { static_cast<TrpRTFExport&>(o).Creator = v.ToString(); });
    creator.Default = Variant(QStringLiteral("RedaVedera"));
    const EnumTypeInfo& modes = registry.AddEnum(QStringLiteral("TrpHeaderFooterMode"),
                                                 {QStringLiteral("hfText"), QStringLiteral("hfPrint"), QStringLiteral("hfNone")});
    c.AddEnum(
        QStringLiteral("HeaderFooterMode"), modes,
        [](const ScriptObject& o) {
            return Variant(static_cast<int32_t>(static_cast<const TrpRTFExport&>(o).HeaderFooterMode));
        },
        [](ScriptObject& o, const Variant& v) {
            const int32_t value = v.ToInt32();
            // Values outside the three modes are invalid.
            if (value < hfText || value > hfNone)
                throw platform::Exception(GetResourcesInstance().Get(u"prInvProp").toStdString());
            static_cast<TrpRTFExport&>(o).HeaderFooterMode = static_cast<TrpHeaderFooterMode>(value);
        },
        hfText);
    boolean(QStringLiteral("AutoSize"), &TrpRTFExport::AutoSize, false);
}
