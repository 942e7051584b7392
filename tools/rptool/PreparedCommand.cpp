/*
 * Implements the zp3 commands that open a prepared report file and work on its pages: save it
 * again, list page sizes, print memo text, dump the object tree, or render one page to PNG. Each
 * command reads its command line, loads the file through LoadPrepared into a new TrpReport, and
 * does its work inside FileStep, so a thrown failure becomes the exit status. WithPrepared wraps
 * that sequence for commands that take only operands. zp3-text and zp3-render parse their own
 * options, because --page can be checked against the page count only after loading. The store
 * indexes pages from zero; the command line numbers them from one.
 */
#include "PreparedCommand.h"
#include "CommandArguments.h"

#include "report/core/NumberText.h"
#include "report/engine/EngineRuntime.h"
#include "report/engine/rpPreviewPages.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawContext.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpStreams.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A report whose store holds the prepared report of a file.
struct Prepared {
    // Pages is set by LoadPreparedSilently from this report and is used only while Report is
    // alive.
    std::unique_ptr<TrpReport> Report;
    TrpPreviewPages* Pages = nullptr;
};

int LoadPrepared(Prepared& prepared, const QString& fileName)
{
    // The engine runtime is set up before any report is built; if that fails, its exit status
    // returns with no report made.
    if (const int failed = FileStep([] { EngineRuntime::init(); }))
        return failed;
    prepared.Report = std::make_unique<TrpReport>();
    return LoadPreparedSilently(*prepared.Report, fileName, prepared.Pages);
}

QString Fixed(double value)
{
    // Always two decimals with '.' as separator, so dumps do not change with the locale.
    return FloatToFixedText(value, 2, u'.');
}

QString General(double value)
{
    // Fifteen significant digits under C settings, so paper sizes print alike on every machine.
    return FloatToGeneralText(value, 15, FormatSettings::C());
}

// A memo's text with its line breaks as "\n", on one line.
QString OneLine(const QString& text)
{
    QString result = text;
    // The final CRLF is dropped first, so a memo ending in a line break gets no trailing "\n".
    if (result.endsWith(QStringLiteral("\r\n")))
        result.chop(2);
    // Backslashes are doubled before breaks are replaced, so a literal backslash-n in the text
    // prints as "\\n" and a real break as "\n".
    result.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    // CRLF is replaced before lone LF and CR, so one break gives one "\n" and not two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    result.replace(u'\n', QStringLiteral("\\n"));
    result.replace(u'\r', QStringLiteral("\\n"));
    return result;
}

// The memo's text as the export loop hands it on: the page count and copy name filled in.
QString ExpandedText(TrpCustomMemoView& memo, int32_t pageCount)
{
    // This changes the memo itself: the page total and copy number are set before macro
    // extraction, so the text returned reflects them.
    memo.TotalPages = pageCount;
    memo.CopyNo = 1;
    memo.ExtractMacros();
    return memo.Text();
}

// The nearest band an object lies on, none for a page's own objects.
const TrpComponent* BandOf(const TrpComponent* object)
{
    // The search starts at the parent, so for a band the result is the band enclosing it, not the
    // band itself.
    for (const TrpComponent* c = object->Parent(); c != nullptr; c = c->Parent()) {
        if (c->IsBand())
            return c;
    }
    return nullptr;
}

// Reads the command's `count` operands, the prepared report first, loads it and runs `step` on
// its pages (with the operands) as a file step: the exit status the command ends with.
int WithPrepared(const char* name, const QStringList& arguments, size_t count,
                 const std::function<void(TrpPreviewPages& pages, const QStringList& files)>& step)
{
    QStringList files;
    // A value here is the status the command line ends with, such as a wrong operand count;
    // otherwise files holds exactly count operands.
    if (const auto ended = ReadOperands(name, arguments, files, count))
        return *ended;
    Prepared prepared;
    if (const int failed = LoadPrepared(prepared, files[0]))
        return failed;
    // step gets every operand, so it can use files[1], as zp3-roundtrip does.
    return FileStep([&] { step(*prepared.Pages, files); });
}

} // namespace

int RunZp3RoundTrip(const QStringList& arguments)
{
    return WithPrepared("zp3-roundtrip", arguments, 2,
                        [](TrpPreviewPages& pages, const QStringList& files) { pages.SaveToFile(files[1]); });
}

int RunZp3Info(const QStringList& arguments)
{
    return WithPrepared("zp3-info", arguments, 1, [](TrpPreviewPages& pages, const QStringList&) {
        // Prints a "pages=N" header, then one tab-separated line per page: index, element name,
        // page size, and paper width x height.
        const int32_t count = pages.GetCount();
        PrintLine(stdout, QStringLiteral("pages=%1").arg(count));
        for (int32_t i = 0; i < count; ++i) {
            const QPoint size = pages.GetPageSize(i);
            const TrpReportPage* page = pages.PageLayout(i);
            PrintLine(stdout, QStringLiteral("%1\t%2\t%3x%4\t%5x%6")
                              .arg(i)
                              .arg(pages.PageElementName(i))
                              .arg(size.x())
                              .arg(size.y())
                              .arg(General(page->PaperWidth()), General(page->PaperHeight())));
        }
    });
}

int RunZp3Text(const QStringList& arguments)
{
    // The page is checked against the report once it is loaded.
    int32_t pageNumber = 0;
    QString band;
    // The option keeps --page at 1 or more; the upper bound is checked once the count is known.
    const daxcli::Option options[] = {daxcli::Number("--page", 1, INT32_MAX, pageNumber), daxcli::Text("--band", band)};
    QStringList files;
    daxcli::CommandLine read;
    if (const auto ended = ReadArguments("zp3-text", arguments, options, files, 1, 1, &read))
        return *ended;
    Prepared prepared;
    if (const int failed = LoadPrepared(prepared, files[0]))
        return failed;
    TrpPreviewPages& pages = *prepared.Pages;
    const int32_t count = pages.GetCount();
    int first = 1;
    int last = count;
    // With --page the range shrinks to one page: --page 3 of 5 gives first = last = 3, read at
    // index 2.
    if (read.Given("--page")) {
        if (pageNumber > count)
            return RefusePage(QString::number(pageNumber), count);
        first = last = pageNumber;
    }
    const bool oneBand = read.Given("--band");
    // A band the report has on none of its pages is no filter but a mistake: it would print
    // nothing and succeed. On the page asked for it may well have none (a footer of the last).
    if (oneBand) {
        bool found = false;
        if (const int failed = FileStep([&] {
                // The scan stops at the first page with a band of that name, matched without
                // regard to case.
                for (int32_t i = 0; i < count && !found; ++i)
                    for (const TrpComponent* object : pages.GetPage(i)->AllObjects())
                        if (object->IsBand() && object->Name().compare(band, Qt::CaseInsensitive) == 0) {
                            found = true;
                            break;
                        }
            }))
            return failed;
        if (!found) {
            PrintFailure(QStringLiteral("The report has no band %1.").arg(band));
            return kExitRefused;
        }
    }
    return FileStep([&] {
        // Numbers run from 1, so the page index is number - 1.
        for (int number = first; number <= last; ++number) {
            TrpReportPage* page = pages.GetPage(number - 1);
            for (TrpComponent* object : page->AllObjects()) {
                auto* memo = dynamic_cast<TrpCustomMemoView*>(object);
                if (memo == nullptr)
                    continue;
                if (oneBand) {
                    // When filtering, a memo placed on the page itself has no band and is skipped.
                    const TrpComponent* owner = BandOf(memo);
                    if (owner == nullptr || owner->Name().compare(band, Qt::CaseInsensitive) != 0)
                        continue;
                }
                // The full page count is passed, not the size of the range, so page-total macros
                // match the whole report.
                QString text = ExpandedText(*memo, count);
                if (text.endsWith(QStringLiteral("\r\n")))
                    text.chop(2);
                // The final CRLF was chopped, so the split yields no trailing empty line.
                for (const QString& line : text.split(QStringLiteral("\r\n")))
                    PrintLine(stdout, line);
            }
        }
    });
}

int RunZp3Dump(const QStringList& arguments)
{
    return WithPrepared("zp3-dump", arguments, 1, [](TrpPreviewPages& pages, const QStringList&) {
        const int32_t count = pages.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            TrpReportPage* page = pages.GetPage(i);
            PrintLine(stdout, QStringLiteral("page %1 %2 %3 %4")
                              .arg(i)
                              .arg(pages.PageElementName(i), Fixed(page->Width()), Fixed(page->Height())));
            // A lambda cannot name itself, so it takes itself as self to recurse. Indentation is
            // two spaces per depth, and page objects start at depth 1.
            const auto dump = [&](const auto& self, const TrpComponent& parent, int depth) -> void {
                for (TrpComponent* object : parent.Objects()) {
                    // An object with no alias is shown by its class name. Its source is looked up
                    // by alias and shown as "-" when there is none.
                    const QString alias = object->AliasName().isEmpty() ? object->ClassName() : object->AliasName();
                    QString source = pages.Dictionary().GetSourceName(object->AliasName());
                    if (object->AliasName().isEmpty() || source.isEmpty())
                        source = QStringLiteral("-");
                    QString line = QString(2 * depth, u' ') + alias + u' ' + source + u' ' + Fixed(object->Left())
                                   + u' ' + Fixed(object->Top()) + u' ' + Fixed(object->Width()) + u' '
                                   + Fixed(object->Height());
                    if (auto* memo = dynamic_cast<TrpCustomMemoView*>(object))
                        line += u' ' + OneLine(ExpandedText(*memo, count));
                    PrintLine(stdout, line);
                    self(self, *object, depth + 1);
                }
            };
            dump(dump, *page, 1);
        }
    });
}

int RunZp3Render(const QStringList& arguments)
{
    int32_t number = 0;
    QString out;
    double scale = 1;
    const daxcli::Option options[] = {
        daxcli::Number("--page", 1, INT32_MAX, number),
        daxcli::Text("--out", out),
        ScaleOption(scale),
    };
    QStringList files;
    daxcli::CommandLine read;
    if (const auto ended = ReadArguments("zp3-render", arguments, options, files, 1, 1, &read))
        return *ended;
    // The option table does not require these two, so their absence is caught here.
    if (!read.Given("--page") || !read.Given("--out"))
        return WrongArguments("zp3-render", "--page N and --out PNG are needed");
    Prepared prepared;
    if (const int failed = LoadPrepared(prepared, files[0]))
        return failed;
    TrpPreviewPages& pages = *prepared.Pages;
    if (number > pages.GetCount())
        return RefusePage(QString::number(number), pages.GetCount());
    QImage image;
    // A picture that cannot be drawn is the placeholder with its reason; the reason goes to
    // stderr once the page is drawn.
    TrpPictureFaults faults;
    if (const int failed = FileStep([&] {
            // A null image means the page is too large to draw; the exception lets FileStep end
            // the command.
            image = PaperImage(*pages.GetPage(number - 1), scale);
            if (image.isNull())
                throw platform::Exception("The page is too large to draw.");
            QPainter painter(&image);
            TrpDrawContext context;
            context.PictureFaults = &faults;
            // One scale is used for both axes, with no offset.
            pages.DrawPage(number - 1, painter, scale, scale, 0, 0, context);
        }))
        return failed;
    // Faults collected while drawing are passed on together with the image and its path.
    return SaveDrawnPage(faults, image, out);
}
