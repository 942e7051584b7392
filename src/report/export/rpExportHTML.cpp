// The HTML export: options, the run (start, pages, objects, finish), folders and links, and the
// text helpers. The page document, the navigator and the frameset are written in
// rpExportHTML_write.cpp.

#include "rpExportHTML.h"

#include "rpExportDialogs.h"
#include "rpExportMatrix.h"

#include "report/core/PropertyRegistry.h"
#include "report/core/Rounding.h"
#include "report/core/Services.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpRes.h"
#include "report/model/rpStreams.h"
#include "report/model/rpUtils.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// A page background larger than this (either side, pixels) is not drawn: a hostile page size
// must not allocate gigabytes.
constexpr int32_t kMaxBackgroundSide = 20000;

// The name with its extension (from the last "." after the last "/") replaced by `extension`,
// or `extension` appended when it has none.
QString ChangeFileExt(const QString& name, const QString& extension)
{
    // The dot counts only after the last slash, so "dir.v1/report" has no extension and gets
    // `extension` appended; "a/rep.html" with "." gives "a/rep.". With neither character both
    // indexes are -1, and the name is appended to.
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > slash)
        return name.left(dot) + extension;
    return name + extension;
}

// The folder part of a path including its final "/", empty when it has none.
QString FolderPart(const QString& path)
{
    // "a/b/c.html" gives "a/b/"; "c.html" gives an empty string.
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString FilePart(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the whole path is returned.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

const ScriptClassInfo& TrpHTMLExport::Class()
{
    // The class info names the base filter's info as its parent, so the script registry sees the
    // inherited properties too.
    static const ScriptClassInfo info{QStringLiteral("TrpHTMLExport"), &TrpCustomExportFilter::Class()};
    return info;
}

QStringList TrpHTMLExport::DefaultDocumentBegin()
{
    // Used both as the starting value and as the default RegisterClass compares against, so an
    // unchanged header is not stored.
    return {QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"),
            QStringLiteral("<html><head>"),
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"),
            QStringLiteral("<meta name=\"Generator\" content=\"RedaVedera 4.0\">")};
}

TrpHTMLExport::TrpHTMLExport(QObject* owner) : TrpCustomExportFilter(owner)
{
    FilterDesc = GetResourcesInstance().Get(u"8210");
    DefaultExt = GetResourcesInstance().Get(u"8211");
    // Both constructors set the same document lines that RegisterClass declares as defaults.
    HTMLDocumentBegin = DefaultDocumentBegin();
    HTMLDocumentEnd = QStringList{QStringLiteral("</body></html>")};
}

TrpHTMLExport::TrpHTMLExport(TrpNoRegister tag) : TrpCustomExportFilter(tag)
{
    FilterDesc = GetResourcesInstance().Get(u"8210");
    DefaultExt = GetResourcesInstance().Get(u"8211");
    HTMLDocumentBegin = DefaultDocumentBegin();
    HTMLDocumentEnd = QStringList{QStringLiteral("</body></html>")};
}

TrpHTMLExport::~TrpHTMLExport() = default;

QString TrpHTMLExport::GetDescription() const
{
    return GetResourcesInstance().Get(u"HTMLexport");
}

int TrpHTMLExport::ShowModal()
{
    // Writing to a stream is done with the options as they are, without a window.
    if (Stream != nullptr)
        return mrOk;
    return RunExportDialog(*this);
}

// --- the run

bool TrpHTMLExport::Start()
{
    // A slave export always writes one self-contained file in a new temporary file: no navigator,
    // no page files, no background, pictures beside it and nothing opened afterwards.
    if (SlaveExport) {
        OpenAfterExport = false;
        ExportPictures = true;
        PicsInSameFolder = true;
        Navigator = false;
        Multipage = false;
        Background = false;
        FileName = CreateSlaveExportFile(Report, QStringLiteral(".html"));
    }
    // Neither a file name nor a stream: the run does not start.
    if (FileName.isEmpty() && Stream == nullptr)
        return false;
    // Only a file output is placed in DefaultPath.
    if (Stream == nullptr)
        FileName = ExportFileInDefaultPath(*this);
    // Every counter and cache of a previous run is reset, so picture numbers start again at 0 and
    // no digest points at a file of an older run's folder.
    FCurrentPage = 0;
    FPicturesCount = 0;
    backgroundCount_ = 0;
    backgrounds_.clear();
    pictureFiles_.clear();
    cancelled_ = false;
    FMatrix = std::make_unique<TrpIEMatrix>(UseFileCache, Report != nullptr ? Report->EngineOptions().TempDir : QString());
    FMatrix->PictureFaults = &PictureFaults;
    // In a multipage run the matrix shows no progress of its own.
    ApplyHTMLMatrixOptions(*FMatrix, Report, Multipage ? false : ShowProgress, Background, ExportNotPrintable,
                           EmptyLines);
    // A stream holds one document and no files beside it, so page files, pictures and the
    // navigator are turned off.
    if (Stream != nullptr) {
        Multipage = false;
        ExportPictures = false;
        Navigator = false;
    }
    // Files lists every file this run writes; Finish opens only a document found in it.
    if (Files() == nullptr)
        SetFiles(std::make_unique<QStringList>());
    Files()->clear();
    // Must come after the slave and stream overrides and after the DefaultPath change, since the
    // folders follow FileName, PicsInSameFolder, Multipage, Navigator and AbsLinks.
    ComputeFolders();
    NumberExportedPages();
    return true;
}

void TrpHTMLExport::NumberExportedPages()
{
    // The pages are numbered as they are written (anchors "PageNn", page files "n.html"): with a
    // page range, page 3 of the report may be the second written, or not written at all. The
    // range is known before the first page is written, so a page file's links to pages further
    // on are right too.
    exportedPages_.clear();
    TrpCustomPreviewPages* pages = Report != nullptr ? Report->PreviewPages() : nullptr;
    // An empty or all-blank PageNumbers leaves exportedPages_ empty, which means every page keeps
    // its report number.
    if (pages == nullptr || QString(PageNumbers).remove(u' ').isEmpty())
        return;
    const int32_t count = pages->Count();
    QList<int> chosen;
    ParsePageNumbers(PageNumbers, chosen, count);
    // With 5 pages and PageNumbers "2,4", chosen holds 2 and 4 and exportedPages_ becomes {0, 1,
    // 0, 2, 0}.
    exportedPages_.assign(static_cast<size_t>(std::max(count, 0)), 0);
    int32_t written = 0;
    for (int32_t page = 0; page < count; ++page)
        if (chosen.contains(page + 1))
            exportedPages_[static_cast<size_t>(page)] = ++written;
}

void TrpHTMLExport::ComputeFolders()
{
    // On this system paths use "/"; a name written with backslashes is taken as it is.
    const QString file = FileName;
    // For "out/rep.html" name is "rep.html", folder "out/" and namePrefix_ "rep.".
    const QString name = FilePart(file);
    const QString folder = FolderPart(file);
    namePrefix_ = ChangeFileExt(name, QStringLiteral("."));
    if (PicsInSameFolder) {
        // With PicsInSameFolder the files go beside the export file: "out/rep." as the pictures
        // folder, so pictures are named "out/rep.img0.png", and pages link to them as "rep.".
        picturesFolder_ = AbsLinks ? folder + ChangeFileExt(name, QStringLiteral(".")) : ChangeFileExt(file, QStringLiteral("."));
        pageLinkPrefix_ = ChangeFileExt(name, QStringLiteral("."));
        framesetLinkPrefix_ = pageLinkPrefix_;
    } else {
        // Otherwise the files go in "out/rep.files/".
        picturesFolder_ = (AbsLinks ? folder + ChangeFileExt(name, QStringLiteral(".files"))
                                    : ChangeFileExt(file, QStringLiteral(".files")))
                          + u'/';
        // Multipage pages and a navigator's main.html already lie in that folder and link without
        // a prefix; a single file beside it links as "rep.files/", or by the folder's absolute
        // path with AbsLinks.
        if (Multipage)
            pageLinkPrefix_.clear();
        else if (AbsLinks)
            pageLinkPrefix_ = QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath() + u'/'
                              + ChangeFileExt(name, QStringLiteral(".files")) + u'/';
        else if (Navigator)
            pageLinkPrefix_.clear();
        else
            pageLinkPrefix_ = ChangeFileExt(name, QStringLiteral(".files")) + u'/';
        // The frameset lies beside the folder, so it always links into "rep.files/".
        framesetLinkPrefix_ = ChangeFileExt(name, QStringLiteral(".files")) + u'/';
    }
}

void TrpHTMLExport::StartPage(TrpReportPage* page, int32_t index)
{
    TrpCustomExportFilter::StartPage(page, index);
    // Counts the pages started in this run; a multipage run names its page files by it, "1.html",
    // "2.html", and so on.
    ++FCurrentPage;
    // Cleared so a page without a background object does not reuse the previous page's picture.
    FBackImageExist = false;
    FBackImage = QImage();
}

void TrpHTMLExport::ExportObject(TrpComponent* object)
{
    auto* view = dynamic_cast<TrpView*>(object);
    // Skips anything that is not a view, any call outside a run (no matrix), and non-printable
    // views unless ExportNotPrintable is set.
    if (view == nullptr || FMatrix == nullptr || !(view->Printable || ExportNotPrintable))
        return;
    if (view->Name() == QStringLiteral("_pagebackground") && ExportPictures && Background) {
        FBackImageExist = true;
        // A page larger than the picture's bound is drawn whole at a smaller scale (the table
        // stretches the picture over the page): cut at the bound, the picture showed the
        // page's first part stretched over all of it, and nothing was said.
        const double side = std::max(view->Width(), view->Height());
        // A 40000 × 10000 page gets scale 0.5 and a 20000 × 5000 picture; the clamp keeps rounding
        // within the bound.
        const double scale = side > kMaxBackgroundSide ? kMaxBackgroundSide / side : 1.0;
        const int32_t width = RoundHalfEvenClamped(view->Width() * scale, 0, kMaxBackgroundSide);
        const int32_t height = RoundHalfEvenClamped(view->Height() * scale, 0, kMaxBackgroundSide);
        FBackImage = QImage(width, height, QImage::Format_RGB32);
        // A picture that could not be allocated is left undrawn.
        if (!FBackImage.isNull()) {
            FBackImage.fill(Qt::white);
            QPainter painter(&FBackImage);
            // The offsets move the view's page position to the picture's origin.
            view->Draw(painter, scale, scale, -view->AbsLeft() * scale, -view->AbsTop() * scale, DrawContext());
        }
    }
    // Memos and lines always enter the matrix; other views, the background view among them, only
    // with ExportPictures.
    if (dynamic_cast<TrpCustomMemoView*>(view) != nullptr || dynamic_cast<TrpCustomLineView*>(view) != nullptr
        || ExportPictures)
        FMatrix->AddObject(*view);
}

void TrpHTMLExport::FinishPage(TrpReportPage* page, int32_t index)
{
    // The base filter's step comes first.
    TrpCustomExportFilter::FinishPage(page, index);
    if (FMatrix == nullptr)
        return;
    // In a single-file run the page's geometry and background pile up in the matrix and are
    // written by Finish; backgrounds_ keeps one entry per page, in matrix order.
    if (!Multipage) {
        if (page != nullptr) {
            FMatrix->AddPage(page->Orientation(), page->Width(), page->Height(), page->LeftMargin, page->TopMargin,
                             page->RightMargin, page->BottomMargin, page->MirrorMargins, index);
            backgrounds_.push_back(FBackImageExist ? FBackImage : QImage());
        }
        return;
    }
    // In a multipage run each page is prepared and written at once as its own file, and the matrix
    // is emptied again, so backgrounds_ holds only this page's entry.
    backgrounds_.assign(1, FBackImageExist ? FBackImage : QImage());
    try {
        FMatrix->Prepare();
        WriteExportFile(picturesFolder_ + QString::number(FCurrentPage) + QStringLiteral(".html"),
                      [this](QIODevice& out) { WritePage(out, nullptr); });
    } catch (const platform::Exception& failure) {
        FMatrix->Clear();
        Fail(QString::fromStdString(failure.Message()));
        return;
    }
    FMatrix->Clear();
}

namespace {

// Thrown out of a file's writer when the user cancelled: the file is not put in place.
struct WritingCancelled {};

} // namespace

void TrpHTMLExport::Finish()
{
    // Does nothing without a run, including a second call after the matrix was released.
    if (FMatrix == nullptr)
        return;
    bool cancelled = false;
    if (!Multipage) {
        TrpExportProgress progress(ShowProgress ? Report : nullptr);
        // The window can be cancelled; its range ends at the last page index the matrix holds.
        progress.Execute(std::max(0, FMatrix->GetPagesCount() - 1), GetResourcesInstance().Get(u"ProgressWait"), true);
        try {
            FMatrix->Prepare();
            // A cancel during Prepare writes nothing.
            cancelled = progress.Terminated();
            if (!cancelled) {
                if (Stream != nullptr) {
                    WritePage(*Stream, &progress);
                    // Takes the cancel flag WritePage leaves behind.
                    cancelled = cancelled_;
                } else {
                    // With a navigator, the pages document becomes main.html in the files folder,
                    // and the export file itself becomes the frameset.
                    const QString target = Navigator ? picturesFolder_ + QStringLiteral("main.html") : FileName;
                    try {
                        // Throwing out of the writer keeps the half-written file from being put in
                        // place, so a file already of that name keeps its content; WriteExportFile
                        // catches only platform exceptions, so this one reaches the next catch.
                        WriteExportFile(target, [this, &progress](QIODevice& out) {
                            WritePage(out, &progress);
                            if (cancelled_)
                                throw WritingCancelled{};
                        });
                    } catch (const WritingCancelled&) {
                        cancelled = true;
                    }
                }
            }
        } catch (const platform::Exception& failure) {
            progress.Stop();
            FMatrix->Clear();
            Fail(QString::fromStdString(failure.Message()));
        }
        progress.Stop();
        if (FMatrix != nullptr)
            FMatrix->Clear();
    }
    // The navigator and the frameset are written last, in multipage runs too, and never after a
    // cancel.
    if (!cancelled && Navigator && Stream == nullptr) {
        const QString navigator = picturesFolder_ + QStringLiteral("nav.html");
        WriteExportFile(navigator, [this](QIODevice& out) { WriteNavigator(out); });
        WriteExportFile(FileName, [this](QIODevice& out) { WriteFrameset(out); });
    }
    // Ends the run: Matrix() is null afterwards, and the export calls do nothing until the next
    // Start.
    FMatrix.reset();
    if (!cancelled && OpenAfterExport && Stream == nullptr) {
        // Only a document this run wrote: after a failure, already told, there is nothing new
        // to show (an older file of that name, or none).
        const QString target = Multipage && !Navigator ? picturesFolder_ + QStringLiteral("1.html") : FileName;
        // Files holds only files this run wrote, so a failed write leaves nothing to open.
        if (Files() != nullptr && Files()->contains(target))
            ReportServices::Ui().OpenUrl(QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath()));
    }
}

// --- files

void TrpHTMLExport::Fail(const QString& message)
{
    // Without a report the failure is thrown to the caller; with one it goes through the report's
    // error handling.
    if (Report == nullptr)
        throw platform::Exception(message.toStdString());
    HandleReportError(*Report, message);
}

void TrpHTMLExport::MakeFolderFor(const QString& fileName)
{
    // The folder the file goes in, made when missing; a folder that cannot be made is said as
    // the file's refusal, with the system's reason.
    std::error_code error;
    // The error code form reports a folder that cannot be made without throwing; the path is
    // passed in the local file system's encoding.
    std::filesystem::create_directories(QFile::encodeName(QFileInfo(fileName).absolutePath()).toStdString(), error);
    if (error)
        RaiseNotWritten(fileName, error.value());
}

bool TrpHTMLExport::WriteExportFile(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    try {
        MakeFolderFor(fileName);
        // The file is written whole or not at all.
        SaveFileAtomically(fileName, write);
    } catch (const platform::Exception& failure) {
        Fail(QString::fromStdString(failure.Message()));
        return false;
    }
    // A file written twice is listed once.
    if (Files() != nullptr && !Files()->contains(fileName))
        Files()->append(fileName);
    return true;
}

bool TrpHTMLExport::SavePictureBytes(const QByteArray& bytes, const QString& fileName)
{
    return WriteExportFile(fileName, [&bytes](QIODevice& file) { WriteAllBytes(file, bytes); });
}

QString TrpHTMLExport::StoredPicture(const QImage& image, const QString& stem)
{
    // A browser shows PNG, JPEG, GIF and BMP; a metafile type writes the metafile beside the
    // PNG the page shows.
    const bool metafile = PictureType == gpEMF || PictureType == gpWMF;
    // A metafile type shows a PNG on the page.
    const TrpPictureType shown = metafile ? gpPNG : PictureType;
    // Pictures are encoded in memory first, so the digest is known before anything is written.
    const auto encoded = [&image](TrpPictureType type) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SaveGraphicAs(image, buffer, type);
        return bytes;
    };
    QByteArray bytes;
    try {
        bytes = encoded(shown);
    } catch (const platform::Exception& failure) {
        Fail(QString::fromStdString(failure.Message()));
        return {};
    }
    // A picture shown on many rows (a logo, a mark) is one file.
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) + stem.toUtf8();
    if (const auto known = pictureFiles_.constFind(digest); known != pictureFiles_.constEnd())
        return *known;
    // "img" pictures count with FPicturesCount; every other stem shares backgroundCount_.
    int32_t& counter = stem == QStringLiteral("img") ? FPicturesCount : backgroundCount_;
    // The first background keeps the name it always had, "backgrnd.png".
    const QString number = stem == QStringLiteral("img") || counter > 0 ? QString::number(counter) : QString();
    // Counted before the write, so a failed write still uses up its number.
    ++counter;
    const QString base = stem + number + u'.';
    // A failed write is not recorded, so the same picture is tried again when next met.
    if (!SavePictureBytes(bytes, picturesFolder_ + base + PictureExtension(shown)))
        return {};
    if (metafile) {
        try {
            if (!SavePictureBytes(encoded(PictureType), picturesFolder_ + base + PictureExtension(PictureType)))
                return {};
            // The user chose a kind no browser shows: said once, after the export.
            PictureFaults.Add(ResourceText(u"enHTMLMetafileBeside", {Variant(PictureExtension(PictureType).toUpper())}));
        } catch (const platform::Exception& failure) {
            Fail(QString::fromStdString(failure.Message()));
            return {};
        }
    }
    const QString name = base + PictureExtension(shown);
    // Recorded only once every file of the picture has been written.
    pictureFiles_.insert(digest, name);
    return name;
}

QString TrpHTMLExport::ReportTitle() const
{
    if (Report != nullptr && !Report->ReportOptions().Name.isEmpty())
        return Report->ReportOptions().Name;
    // "out/rep.v2.html" gives "rep.v2": only the last suffix is dropped.
    return QFileInfo(FilePart(FileName)).completeBaseName();
}

// --- text helpers

QString TrpHTMLExport::Escape(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The quotation mark is escaped too, so the result also fits inside an attribute value.
        case u'"': result += QStringLiteral("&quot;"); break;
        case u'&': result += QStringLiteral("&amp;"); break;
        case u'<': result += QStringLiteral("&lt;"); break;
        case u'>': result += QStringLiteral("&gt;"); break;
        default:
            // An HTML document holds no control character but tab, line feed and carriage
            // return, not even as a character reference: the others are left out.
            if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                break;
            result += c;
        }
    }
    return result;
}

QString TrpHTMLExport::TextToHTML(const QString& text)
{
    // Lines end at CR LF, at a lone CR and at a lone LF alike.
    QStringList lines;
    {
        QString line;
        // "a\r\nb\rc\n" splits into "a", "b", "c" and a final empty line, which gives
        // "a<br>b<br>c<br>".
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\r' || c == u'\n') {
                lines << line;
                line.clear();
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
            } else {
                line += c;
            }
        }
        lines << line;
    }
    TrpHTMLTagsList parser;
    parser.SetAllowTags(true);
    parser.SetDefaults(0, 10, 0);
    QString result;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (n > 0)
            result += QStringLiteral("<br>");
        QString line = lines[n];
        // Taken before expanding, since the parser changes the line.
        const bool empty = line.isEmpty();
        // The parser strips the tags from the line and returns one entry per remaining character;
        // a character past the end of the list counts as plain text.
        const TrpHTMLTags tags = parser.ExpandHTMLTags(line);
        // A line that is empty becomes one blank in the parser; here it stays empty.
        if (empty)
            continue;
        const auto runStart = [&](int i) { return i < tags.Count() ? &tags[i] : nullptr; };
        // A character's place: 1 superscript, -1 subscript, 0 on the line.
        const auto shift = [](const TrpHTMLTag* tag) { return tag == nullptr || !tag->Small ? 0 : tag->AddY != 0 ? -1 : 1; };
        int i = 0;
        while (i < line.size()) {
            const TrpHTMLTag* first = runStart(i);
            const uint32_t style = first != nullptr ? first->Style : 0;
            const TColor color = first != nullptr ? first->Color : 0;
            const int place = shift(first);
            int j = i + 1;
            // A run grows while style, colour and place all stay the same: "a<b>bc</b>" gives the
            // runs "a" and "bc".
            while (j < line.size()) {
                const TrpHTMLTag* tag = runStart(j);
                if ((tag != nullptr ? tag->Style : 0) != style || (tag != nullptr ? tag->Color : 0) != color ||
                    shift(tag) != place)
                    break;
                ++j;
            }
            // Each run is escaped after the tags are expanded.
            QString run = Escape(line.mid(i, j - i));
            // The tags nest with sup or sub innermost, then b, i, u, s, and the colour span
            // outermost: bold italic "x" becomes "<i><b>x</b></i>".
            if (place > 0)
                run = QStringLiteral("<sup>") + run + QStringLiteral("</sup>");
            else if (place < 0)
                run = QStringLiteral("<sub>") + run + QStringLiteral("</sub>");
            if (style & kTextStyleBold)
                run = QStringLiteral("<b>") + run + QStringLiteral("</b>");
            if (style & kTextStyleItalic)
                run = QStringLiteral("<i>") + run + QStringLiteral("</i>");
            if (style & kTextStyleUnderline)
                run = QStringLiteral("<u>") + run + QStringLiteral("</u>");
            if (style & kTextStyleStrikeOut)
                run = QStringLiteral("<s>") + run + QStringLiteral("</s>");
            // A colour value of 0 gets no span.
            if (color != 0) {
                const uint32_t rgb = ColorToRgb(color);
                // The RGB value is written in lower-case hex padded to six digits: 0xFF gives
                // "#0000ff".
                run = QStringLiteral("<span style=\"color:#") + QString::number(rgb, 16).rightJustified(6, u'0')
                      + QStringLiteral("\">") + run + QStringLiteral("</span>");
            }
            result += run;
            i = j;
        }
    }
    return result;
}

QString TrpHTMLExport::EncodeReportName(const QString& name)
{
    QString result;
    // Encoded byte by byte of the UTF-8 form: "Ä b" gives "%C3%84%20b".
    for (const char byte : name.toUtf8()) {
        const auto b = static_cast<unsigned char>(byte);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'))
            result += QChar(b);
        else
            result += u'%' + QString::number(b, 16).toUpper().rightJustified(2, u'0');
    }
    return result;
}

QString TrpHTMLExport::PathLink(const QString& path)
{
    QString link = path;
    link.replace(u'\\', u'/');
    // The exclude list keeps the path separators and URL sub-delimiters as they are; "C:\My
    // Reports\a#1.html" gives "C:/My%20Reports/a%231.html".
    return QString::fromLatin1(QUrl::toPercentEncoding(link, "/:!$&'()*+,;=@~-._"));
}

// --- registration

void TrpHTMLExport::RegisterClass(PropertyRegistry& registry)
{
    // Registering twice does nothing; the base class is registered first so its properties exist
    // for this class.
    if (registry.Contains(Class()))
        return;
    TrpCustomExportFilter::RegisterClass(registry);
    RegisteredClass& c = registry.Register(Class(), [] {
        return std::unique_ptr<ScriptObject>(TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>().release());
    });
    // Each boolean property reads and writes its field through the member pointer, with `def` as
    // its declared default.
    const auto boolean = [&c](const QString& name, bool TrpHTMLExport::*field, bool def) {
        c.AddBoolean(
            name, [field](const ScriptObject& o) { return Variant(static_cast<const TrpHTMLExport&>(o).*field); },
            [field](ScriptObject& o, const Variant& v) { static_cast<TrpHTMLExport&>(o).*field = v.ToBoolean(); }, def);
    };
    // Lines are read joined with CR LF; on write, CR LF becomes LF, one trailing line end is
    // dropped and empty text gives an empty list, so "a\r\nb\r\n" gives {"a", "b"}.
    const auto lines = [&c](const QString& name, QStringList TrpHTMLExport::*field, QStringList def) {
        PropertyInfo& p = c.AddLines(
            name, PropertyKind::StringList, QStringLiteral("TStrings"),
            [field](const ScriptObject& o) { return (static_cast<const TrpHTMLExport&>(o).*field).join(QStringLiteral("\r\n")); },
            [field](ScriptObject& o, const QString& text) {
                QString t = text;
                t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                if (t.endsWith(u'\n'))
                    t.chop(1);
                static_cast<TrpHTMLExport&>(o).*field = t.isEmpty() ? QStringList() : t.split(u'\n');
            });
        // A list is stored only when it differs from its default.
        p.Stored = [field, def](const ScriptObject& o) { return static_cast<const TrpHTMLExport&>(o).*field != def; };
    };
    boolean(QStringLiteral("OpenAfterExport"), &TrpHTMLExport::OpenAfterExport, false);
    boolean(QStringLiteral("FixedWidth"), &TrpHTMLExport::FixedWidth, true);
    boolean(QStringLiteral("ExportPictures"), &TrpHTMLExport::ExportPictures, true);
    boolean(QStringLiteral("PicsInSameFolder"), &TrpHTMLExport::PicsInSameFolder, false);
    boolean(QStringLiteral("ExportStyles"), &TrpHTMLExport::ExportStyles, true);
    boolean(QStringLiteral("Navigator"), &TrpHTMLExport::Navigator, false);
    boolean(QStringLiteral("Multipage"), &TrpHTMLExport::Multipage, false);
    boolean(QStringLiteral("MozillaFrames"), &TrpHTMLExport::MozillaFrames, false);
    boolean(QStringLiteral("AbsLinks"), &TrpHTMLExport::AbsLinks, false);
    boolean(QStringLiteral("Background"), &TrpHTMLExport::Background, false);
    boolean(QStringLiteral("Centered"), &TrpHTMLExport::Centered, false);
    boolean(QStringLiteral("EmptyLines"), &TrpHTMLExport::EmptyLines, true);
    lines(QStringLiteral("HTMLDocumentBegin"), &TrpHTMLExport::HTMLDocumentBegin, DefaultDocumentBegin());
    lines(QStringLiteral("HTMLDocumentBody"), &TrpHTMLExport::HTMLDocumentBody, QStringList());
    lines(QStringLiteral("HTMLDocumentEnd"), &TrpHTMLExport::HTMLDocumentEnd, QStringList{QStringLiteral("</body></html>")});
    c.AddString(
        QStringLiteral("URLTarget"), [](const ScriptObject& o) { return Variant(static_cast<const TrpHTMLExport&>(o).URLTarget); },
        [](ScriptObject& o, const Variant& v) { static_cast<TrpHTMLExport&>(o).URLTarget = v.ToString(); });
    boolean(QStringLiteral("Print"), &TrpHTMLExport::Print, false);
    const EnumTypeInfo& pictureTypes = registry.AddEnum(
        QStringLiteral("TrpPictureType"), {QStringLiteral("gpPNG"), QStringLiteral("gpBMP"), QStringLiteral("gpEMF"),
                                           QStringLiteral("gpWMF"), QStringLiteral("gpJPG"), QStringLiteral("gpGIF")});
    c.AddEnum(
        QStringLiteral("PictureType"), pictureTypes,
        [](const ScriptObject& o) { return Variant(static_cast<int32_t>(static_cast<const TrpHTMLExport&>(o).PictureType)); },
        [](ScriptObject& o, const Variant& v) {
            const int32_t value = v.ToInt32();
            // Only values from gpPNG to gpGIF are taken; any other number raises the
            // invalid-property error and leaves the field as it was.
            if (value < gpPNG || value > gpGIF)
                throw platform::Exception(GetResourcesInstance().Get(u"prInvProp").toStdString());
            static_cast<TrpHTMLExport&>(o).PictureType = static_cast<TrpPictureType>(value);
        },
        gpPNG);
}
