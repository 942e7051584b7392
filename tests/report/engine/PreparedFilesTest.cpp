// Prepared-report files (.zp3): the committed two-page file loads, saves back to its bytes and
// reads back page by page, in-process, with partial loading and through rptool; Python's
// xml.etree reads it; hostile files give their error and leave the store that was there.
//
// DAX_WRITE_ENGINE_FIXTURES=1 writes the hostile files of data/hostile again (each is the
// two-page file with one change) instead of comparing them.

#include "EngineTestSupport.h"

#include "Failures.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include "report/engine/rpEngine.h"
#include "report/model/rpClass_views.h"
#include "report/model/rpXMLSerializer.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

using namespace enginetest;

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;

const QString kTwoPages = kEngineData + QStringLiteral("zp3/two-pages.zp3");
const QString kHostile = kEngineData + QStringLiteral("hostile/");

// Every page of a store as DumpPage prints it.
QString DumpAll(TrpPreviewPages& store)
{
    QStringList pages;
    for (int32_t i = 0; i < store.GetCount(); ++i)
        pages << store.PageElementName(i) + u'\n' + DumpPage(store, store.GetPage(i));
    return pages.join(u'\n');
}

constexpr char kAlias[] = "<m2 t=\"20\"/>";
constexpr char kWhole[] = "<TrpMemoView Top=\"20\" Width=\"10\" Height=\"10\"/>";

// The two-page file with other pages: `pages` pages of `objects` objects each (`object` their
// element, in pages named `page`), the last object of the last page `last`.
QByteArray ManyObjectsFile(int pages, int objects, const QByteArray& last, const QByteArray& object = kAlias,
                           const QByteArray& name = "page0")
{
    const QByteArray twoPages = ReadFileBytes(kTwoPages);
    const qsizetype start = twoPages.indexOf("<previewpages>") + qsizetype{sizeof("<previewpages>") - 1};
    const qsizetype end = twoPages.indexOf("</previewpages>");
    const QByteArray page = "<" + name + ">" + object.repeated(objects) + "</" + name + ">";
    const QByteArray lastPage = "<" + name + ">" + object.repeated(objects - 1) + last + "</" + name + ">";
    return twoPages.left(start) + page.repeated(pages - 1) + lastPage + twoPages.mid(end);
}

// Loads the bytes into the store: the error's message, empty when they load.
std::string LoadError(TrpPreviewPages& store, const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return "cannot read the bytes";
    try {
        store.LoadFromStream(buffer, false);
    } catch (const platform::Exception& failure) {
        return failure.Message();
    }
    return std::string();
}

TEST(PreparedFiles, TwoPageFileLoadsAndSavesBackToItsBytes)
{
    const QByteArray bytes = ReadFileBytes(kTwoPages);
    PreparedReport built = BuildTwoPageStore();
    PreparedReport loaded;
    ASSERT_TRUE(loaded.Store().LoadFromFile(kTwoPages, true));
    EXPECT_EQ(SaveStore(loaded.Store()).toStdString(), bytes.toStdString());
    // The pages read back with the same objects and texts.
    EXPECT_EQ(DumpAll(loaded.Store()).toStdString(), DumpAll(built.Store()).toStdString());
    EXPECT_EQ(loaded.Store().PictureCache().PictureBytes(1), BmpBytes());
    // And again after the pages were read.
    EXPECT_EQ(SaveStore(loaded.Store()).toStdString(), bytes.toStdString());
}

TEST(PreparedFiles, LoadingSetsTheReportsPreviewSettings)
{
    PreparedReport prepared = BuildTwoPageStore();
    prepared.Report().DotMatrixReport = true;
    prepared.Report().PreviewOptions().OutlineVisible = true;
    prepared.Report().PreviewOptions().OutlineWidth = 250;
    prepared.Report().ReportOptions().Name = QStringLiteral("Имя \"в кавычках\"");
    const QByteArray saved = SaveStore(prepared.Store());
    EXPECT_TRUE(saved.contains("<TrpReport DotMatrixReport=\"1\" PreviewOptions.OutlineVisible=\"1\" "
                               "PreviewOptions.OutlineWidth=\"250\" ReportOptions.Name=\"Имя &#34;в кавычках&#34;\"/>"));
    PreparedReport loaded;
    LoadStore(loaded.Store(), saved);
    EXPECT_TRUE(loaded.Report().DotMatrixReport);
    EXPECT_TRUE(loaded.Report().PreviewOptions().OutlineVisible);
    EXPECT_EQ(loaded.Report().PreviewOptions().OutlineWidth, 250);
    EXPECT_EQ(loaded.Report().ReportOptions().Name, "Имя \"в кавычках\"");
}

TEST(PreparedFiles, DictionaryMapsAliasesToTheLoadedSourceObjects)
{
    PreparedReport loaded;
    loaded.Store().LoadFromFile(kTwoPages, true);
    TrpComponent* title = loaded.Store().Dictionary().GetObject(u"m1");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Name(), "Title");
    EXPECT_EQ(title->Page(), loaded.Store().SourcePages()[0]);
    // The source objects carry their full base text.
    EXPECT_TRUE(title->BaseName().startsWith(u"TrpMemoView Left=\"0\"")) << title->BaseName().toStdString();
    // The bulky parts of the file are not kept in the document.
    EXPECT_EQ(ItemAt(loaded.Store(), QStringLiteral("sourcepages"))->Count(), 0);
    EXPECT_EQ(ItemAt(loaded.Store(), QStringLiteral("picturecache"))->Count(), 0);
}

TEST(PreparedFiles, EmptyStoreSavesAndLoadsEmpty)
{
    PreparedReport empty;
    const QByteArray saved = SaveStore(empty.Store());
    PreparedReport loaded = BuildTwoPageStore();
    LoadStore(loaded.Store(), saved);
    EXPECT_EQ(loaded.Store().GetCount(), 0);
    EXPECT_EQ(loaded.Store().Dictionary().Count(), 0);
    EXPECT_TRUE(loaded.Store().SourcePages().empty());
    EXPECT_EQ(SaveStore(loaded.Store()), saved);
}

TEST(PreparedFiles, MissingFileIsSkippedOrRaisedAsAsked)
{
    PreparedReport prepared = BuildTwoPageStore();
    const QByteArray before = SaveStore(prepared.Store());
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("none.zp3"));
    EXPECT_FALSE(prepared.Store().LoadFromFile(missing, false));
    try {
        prepared.Store().LoadFromFile(missing, true);
        ADD_FAILURE() << "loaded";
    } catch (const platform::Exception& error) {
        EXPECT_TRUE(QString::fromStdString(error.Message()).startsWith(u"Cannot open file")) << error.Message();
    }
    // Not a regular file.
    EXPECT_THROW(prepared.Store().LoadFromFile(folder.path(), true), platform::Exception);
    EXPECT_EQ(SaveStore(prepared.Store()), before);
}

TEST(PreparedFiles, PartialLoadingKeepsPagesInTheFileUntilTheyAreRead)
{
    PreparedReport built;
    FillRows(built, AddRowsPage(built.Report()), 5, 2);
    const QByteArray saved = SaveStore(built.Store());
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("rows.zp3"));
    WriteFileBytes(fileName, saved);

    PreparedReport loaded;
    auto file = std::make_unique<QFile>(fileName);
    ASSERT_TRUE(file->open(QIODevice::ReadOnly));
    loaded.Store().LoadFromStream(std::move(file), true);
    const TrpXMLItem* pages = ItemAt(loaded.Store(), QStringLiteral("previewpages"));
    ASSERT_EQ(pages->Count(), 5);
    EXPECT_TRUE(pages->Items(1)->Loaded());
    EXPECT_FALSE(pages->Items(2)->Loaded());
    EXPECT_EQ(DumpAll(loaded.Store()).toStdString(), DumpAll(built.Store()).toStdString());
    EXPECT_EQ(SaveStore(loaded.Store()), saved);

    // The reference form reads the whole stream: the file may go once it is loaded.
    PreparedReport whole;
    QFile again(fileName);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    whole.Store().LoadFromStream(again, true);
    again.close();
    loaded = PreparedReport();
    ASSERT_TRUE(QFile::remove(fileName));
    EXPECT_EQ(DumpAll(whole.Store()).toStdString(), DumpAll(built.Store()).toStdString());
    EXPECT_EQ(SaveStore(whole.Store()), saved);
}

// A prepared report of many objects: its pages stay as the file's bytes until they are shown
// (nothing of them is rebuilt or kept as elements to load it), every page is still read
// whole once while loading, and the limits a page (kMaxReportObjects) and all pages
// (kMaxPreparedObjects) hold refuse a file that could not be shown. A page counts its
// objects, not itself, the same way when it is loaded and when it is shown, whether the engine
// built it from a source page or it is stored whole: a page of exactly the limit shows.
TEST(PreparedFiles, PagesOfManyObjectsAreReadWhenShownWithinTheObjectLimits)
{
    const auto file = ManyObjectsFile;
    const struct {
        const char* name;
        int pages;
        int objects;
        QByteArray last;
        QByteArray object;
        QByteArray page;
        const char* error; // empty: the file loads
    } kCases[] = {
        {"ten pages of a thousand", 10, 1000, kAlias, kAlias, "page0", ""},
        {"an unknown alias on the last page", 10, 1000, "<m99/>", kAlias, "page0", "Class m99 not found"},
        {"a page at its limit", 1, kMaxReportObjects, kAlias, kAlias, "page0", ""},
        {"a page over its limit", 1, kMaxReportObjects + 1, kAlias, kAlias, "page0",
         "Слишком много объектов в отчете (не более 200000)"},
        {"a page stored whole at its limit", 1, kMaxReportObjects, kWhole, kWhole, "TrpReportPage", ""},
        {"a page stored whole over its limit", 1, kMaxReportObjects + 1, kWhole, kWhole, "TrpReportPage",
         "Слишком много объектов в отчете (не более 200000)"},
        {"all pages over theirs", kMaxPreparedObjects / kMaxReportObjects + 1, kMaxReportObjects, kAlias, kAlias,
         "page0", "Слишком много объектов в отчете (не более 2000000)"},
    };
    for (const auto& item : kCases) {
        const QByteArray bytes = file(item.pages, item.objects, item.last, item.object, item.page);
        PreparedReport prepared;
        EXPECT_EQ(LoadError(prepared.Store(), bytes), item.error) << item.name;
        if (*item.error != 0)
            continue;
        TrpPreviewPages& store = prepared.Store();
        const TrpXMLItem* pages = ItemAt(store, QStringLiteral("previewpages"));
        ASSERT_EQ(pages->Count(), item.pages);
        for (int i = 0; i < item.pages; ++i)
            EXPECT_FALSE(pages->Items(i)->Loaded()) << i;
        TrpReportPage* last = nullptr;
        try {
            last = store.GetPage(item.pages - 1);
        } catch (const platform::Exception& failure) {
            ADD_FAILURE() << item.name << ": " << failure.Message();
            continue;
        }
        EXPECT_EQ(last->AllObjects().size(), size_t(item.objects)) << item.name;
        // Rebuilt, the page's elements are let go again; the saved file is the file.
        EXPECT_FALSE(pages->Items(item.pages - 1)->Loaded());
        EXPECT_EQ(SaveStore(store), bytes) << item.name;
    }
}

// Every part of a file is bounded as it is read, before its many small elements cost many
// times the file's size: pages and their logical numbers, aliases (each names a source object),
// outline entries at every level, anchors, pictures, the source pages' objects, and whatever
// the store does not know, the root's own elements included (a part that comes twice counts
// its elements together). A part at its bound loads; one element more is refused with the
// part's own words, and the store keeps what it had.
TEST(PreparedFiles, EveryPartOfAFileIsBoundedWhileItIsRead)
{
    const QByteArray twoPages = ReadFileBytes(kTwoPages);
    const auto after = [&](const QByteArray& tag, const QByteArray& elements) {
        EXPECT_TRUE(twoPages.contains(tag)) << tag.toStdString();
        QByteArray bytes = twoPages;
        return bytes.insert(bytes.indexOf(tag) + tag.size(), elements);
    };
    // `count` elements made by `element` (numbered from 0) after `tag`.
    const auto many = [&](const QByteArray& tag, int count, const std::function<QByteArray(int)>& element) {
        QByteArray elements;
        for (int i = 0; i < count; ++i)
            elements += element(i);
        return after(tag, elements);
    };
    const auto alias = [](int i) { return "<a" + QByteArray::number(i) + " name=\"Page0.Title\"/>"; };
    const auto entry = [](int) { return QByteArray("<item text=\"x\" page=\"0\" top=\"0\"/>"); };
    const auto picture = [](int) { return QByteArray("<item stream=\"424D\"/>"); };
    const auto page = [](int) { return QByteArray("<page0/>"); };
    const auto number = [](int) { return QByteArray("<page n=\"1\"/>"); };
    const auto memo = [](int i) { return "<TrpMemoView Name=\"Extra" + QByteArray::number(i) + "\"/>"; };
    const QByteArray kPages = "Слишком много страниц в подготовленном отчёте (не более 100000)";
    const qsizetype sourceAt = twoPages.indexOf("<sourcepages>");
    const QByteArray sourcePage = twoPages.mid(sourceAt, twoPages.indexOf('>', sourceAt + 13) + 1 - sourceAt);
    // The two-page file holds 8 aliases, 7 outline entries, 1 anchor, 1 picture, 2 pages with
    // their 2 numbers, and its source page with 8 objects.
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray error; // empty: the file loads
    } kCases[] = {
        {"aliases at the bound", many("<dictionary>", kMaxReportObjects - 8, alias), ""},
        {"one alias more", many("<dictionary>", kMaxReportObjects - 7, alias),
         "Слишком много псевдонимов объектов в подготовленном отчёте (не более 200000)"},
        {"outline entries at the bound", many("<outline>", kMaxOutlineItems - 7, entry), ""},
        {"one entry more", many("<outline>", kMaxOutlineItems - 6, entry),
         "Слишком много пунктов в дереве отчёта (не более 200000)"},
        {"one entry more, deep",
         QByteArray(twoPages).replace("<item text=\"Строка 5\" page=\"1\" top=\"20\"/>",
                                      "<item text=\"Строка 5\" page=\"1\" top=\"20\">"
                                          + entry(0).repeated(kMaxOutlineItems - 6) + "</item>"),
         "Слишком много пунктов в дереве отчёта (не более 200000)"},
        {"pictures at the bound", many("<picturecache>", kMaxPreparedPictures - 1, picture), ""},
        {"one picture more", many("<picturecache>", kMaxPreparedPictures, picture),
         "Слишком много рисунков в подготовленном отчёте (не более 200000)"},
        {"one anchor more", many("<anchors>", kMaxAnchors, [](int) { return QByteArray("<item text=\"a\" page=\"0\" top=\"0\"/>"); }),
         "Слишком много якорей в подготовленном отчёте (не более 200000)"},
        {"pages at the bound", many("<previewpages>", kMaxPreparedPages - 2, page), ""},
        {"one page more", many("<previewpages>", kMaxPreparedPages - 1, page), kPages},
        {"one logical page number more", many("<logicalpagenumbers>", kMaxPreparedPages - 1, number), kPages},
        {"one source object more", many(sourcePage, kMaxReportObjects + 1 - 9, memo),
         "Слишком много объектов в отчете (не более 200000)"},
        {"a report of two settings", after("<report>", "<TrpReport/>"), "Invalid file format"},
        {"a part the store does not know", after("</logicalpagenumbers>", "<notes><n/><n/></notes>"), ""},
        {"a part the store does not know, too large",
         after("</logicalpagenumbers>", "<notes>" + QByteArray("<n/>").repeated(kMaxReportObjects + 1) + "</notes>"),
         "Invalid file format"},
        // The file's root holds its 8 parts.
        {"elements of the root the store does not know at the bound",
         after("</logicalpagenumbers>", QByteArray("<zz/>").repeated(kMaxReportObjects - 8)), ""},
        {"one element of the root more", after("</logicalpagenumbers>", QByteArray("<zz/>").repeated(kMaxReportObjects - 7)),
         "Invalid file format"},
        {"parts the store does not know count together",
         after("</logicalpagenumbers>", "<a>" + QByteArray("<n/>").repeated(kMaxReportObjects / 2) + "</a><b>"
                                            + QByteArray("<n/>").repeated(kMaxReportObjects / 2) + "</b>"),
         "Invalid file format"},
        {"a part the file holds twice counts together",
         after("</anchors>", "<anchors>" + QByteArray("<item text=\"a\" page=\"0\" top=\"0\"/>").repeated(kMaxAnchors) + "</anchors>"),
         "Слишком много якорей в подготовленном отчёте (не более 200000)"},
    };
    for (const auto& item : kCases) {
        PreparedReport prepared = BuildTwoPageStore();
        const QByteArray before = SaveStore(prepared.Store());
        EXPECT_EQ(LoadError(prepared.Store(), item.bytes), item.error.toStdString()) << item.name;
        if (!item.error.isEmpty()) {
            EXPECT_EQ(SaveStore(prepared.Store()), before) << item.name;
        }
    }
}

// A file opened by its name whose part passes its bound is refused naming the file and the
// byte where the first element too many starts, in the program's words; under the bound it
// opens. The byte is found in the file as its elements stand: pages added before the file's
// own two, so the one past the bound is the file's second page; anchors added before its one.
TEST(PreparedFiles, APartPastItsBoundIsRefusedNamingTheFileAndTheByte)
{
    const QByteArray twoPages = ReadFileBytes(kTwoPages);
    const auto after = [&](const QByteArray& tag, const QByteArray& elements) {
        QByteArray bytes = twoPages;
        return bytes.insert(bytes.indexOf(tag) + tag.size(), elements);
    };
    const QByteArray anchor = "<item text=\"a\" page=\"0\" top=\"0\"/>";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* words; // empty: the file opens
        std::function<qsizetype(const QByteArray&)> at;
    } kCases[] = {
        {"pages at the bound", after("<previewpages>", QByteArray("<page0/>").repeated(kMaxPreparedPages - 2)), "", {}},
        {"one page more", after("<previewpages>", QByteArray("<page0/>").repeated(kMaxPreparedPages - 1)),
         "слишком много страниц в подготовленном отчёте (не более 100000)",
         [](const QByteArray& b) { return b.lastIndexOf("<page0>", b.indexOf("</previewpages>")); }},
        {"one anchor more", after("<anchors>", anchor.repeated(kMaxAnchors)),
         "слишком много якорей в подготовленном отчёте (не более 200000)",
         [&anchor](const QByteArray& b) {
             return b.indexOf("<item", b.indexOf("<anchors>") + qsizetype(kMaxAnchors) * anchor.size());
         }},
    };
    QTemporaryDir folder;
    for (const auto& item : kCases) {
        SCOPED_TRACE(item.name);
        const QString file = folder.filePath(QStringLiteral("Подготовленный, ") + QString::fromLatin1(item.name) + QStringLiteral(".zp3"));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(item.bytes), item.bytes.size());
        }
        PreparedReport prepared = BuildTwoPageStore();
        std::string said;
        try {
            prepared.Store().LoadFromFile(file, true);
        } catch (const platform::Exception& failure) {
            said = failure.Message();
        }
        if (*item.words == 0) {
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(said, "Подготовленный отчёт «" + file.toStdString() + "» не открыт: на байте "
                            + std::to_string(item.at(item.bytes)) + ": " + item.words);
    }
}

// One bound of the objects of all pages together on every side of a store: a store that holds
// more (pages edited or appended after its run) is not saved, with the words a load refuses such
// a file with; a page taken away brings it back within the bound and it saves again; its file
// loads within the same bound and is refused within a smaller one.
TEST(PreparedFiles, AStoreSavesAndLoadsWithinItsObjectBound)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    ASSERT_EQ(store.TotalObjects(), 22);
    const QByteArray bytes = SaveStore(store);
    store.SetRunLimits(kMaxPreparedPages, kMaxPreparedMemoryBytes, 22);
    TrpReportPage* page = store.GetPage(1);
    ASSERT_NE(page, nullptr);
    auto* band = dynamic_cast<TrpBand*>(page->Objects().front());
    ASSERT_NE(band, nullptr);
    (new TrpMemoView(band))->SetName(QStringLiteral("Extra"));
    store.ModifyPage(1, page);
    EXPECT_EQ(store.TotalObjects(), 23);
    try {
        SaveStore(store);
        ADD_FAILURE() << "a store past its bound was saved";
    } catch (const platform::Exception& failure) {
        EXPECT_EQ(failure.Message(), "Слишком много объектов в отчете (не более 22)");
    }
    store.DeletePage(1);
    EXPECT_EQ(store.TotalObjects(), 14);
    EXPECT_NO_THROW(SaveStore(store));

    EXPECT_EQ(LoadError(store, bytes), "");
    EXPECT_EQ(store.TotalObjects(), 22);
    store.SetRunLimits(kMaxPreparedPages, kMaxPreparedMemoryBytes, 21);
    EXPECT_EQ(LoadError(store, bytes), "Слишком много объектов в отчете (не более 21)");
}

TEST(PreparedFiles, FailedSaveLeavesTheOldFile)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("kept.zp3"));
    WriteFileBytes(fileName, "old");
    PreparedReport prepared = BuildTwoPageStore();
    // An element the writer cannot write makes the save fail half-way.
    ItemAt(prepared.Store(), QStringLiteral("previewpages"))->Items(1)->Add(QStringLiteral("bad name"));
    EXPECT_THROW(prepared.Store().SaveToFile(fileName), platform::Exception);
    EXPECT_EQ(ReadFileBytes(fileName), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).join(u' '), "kept.zp3");
    EXPECT_THROW(prepared.Store().SaveToFile(folder.filePath(QStringLiteral("no/such/folder.zp3"))), platform::Exception);
}

TEST(PreparedFiles, PythonReadsEveryFixture)
{
    // What Python's reader finds in each committed file: every file of the folder is listed.
    const struct {
        const char* file;
        const char* print;
        const char* expected;
    } fixtures[] = {
        {"two-pages.zp3", "print(root.tag, len(pages), pages[0][1][0].get('u'), names[3])",
         "preparedreport 2 Строка 1 Page0.Title\n"},
        {"a3.zp3", "print(root.tag, len(pages), [e.get('u') for e in pages.iter() if e.get('u')][0], names[-1])",
         "preparedreport 1 Страница 1 Page0.Hidden1\n"},
    };
    const QStringList files = QDir(kEngineData + QStringLiteral("zp3")).entryList({QStringLiteral("*.zp3")}, QDir::Files);
    ASSERT_EQ(files.size(), static_cast<qsizetype>(std::size(fixtures)));
    for (const auto& fixture : fixtures) {
        SCOPED_TRACE(fixture.file);
        ASSERT_TRUE(files.contains(QString::fromLatin1(fixture.file)));
        const ProgramRun run = RunProgram(
            {"/usr/bin/python3", "-c",
             std::string("import sys, xml.etree.ElementTree as E\n"
                         "root = E.parse(sys.argv[1]).getroot()\n"
                         "pages = root.find('previewpages')\n"
                         "names = [e.get('name') for e in root.find('dictionary')]\n")
                 + fixture.print,
             (kEngineData + QStringLiteral("zp3/") + QString::fromLatin1(fixture.file)).toStdString()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, fixture.expected);
    }
}

// --- hostile files

struct Hostile {
    const char* File;
    std::function<QByteArray(QByteArray)> Change; // of the two-page file
    const char* Error;                            // empty: the file loads
    // The error names the file and says what is wrong with it (Error): "Подготовленный отчёт
    // «FILE» не открыт: ERROR".
    bool Named = false;
    // Where the damaged element stands: the '<' at or before the first of these bytes in the
    // changed file, its offset in place of "%1" in Error.
    const char* At = nullptr;
};

// The error of a row, with the byte it names found in the changed file itself.
std::string ExpectedError(const Hostile& hostile, const QByteArray& bytes)
{
    QString error = QString::fromUtf8(hostile.Error);
    if (hostile.At != nullptr) {
        const qsizetype found = bytes.indexOf(hostile.At);
        EXPECT_GE(found, 0) << hostile.At;
        error = error.arg(bytes.lastIndexOf('<', found));
    }
    return error.toStdString();
}

// The refusal of a file that is no prepared report, or a damaged one.
std::string NamedRefusal(const QString& fileName, const std::string& reason)
{
    return "Подготовленный отчёт «" + fileName.toStdString() + "» не открыт: " + reason;
}

void PrintTo(const Hostile& hostile, std::ostream* out)
{
    *out << hostile.File;
}

QByteArray Replace(QByteArray bytes, const char* from, const char* to)
{
    EXPECT_TRUE(bytes.contains(from)) << from;
    return bytes.replace(from, to);
}

const Hostile kHostileFiles[] = {
    {"no-root.zp3", [](QByteArray) { return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"); },
     "в нём нет ни одного элемента, это не подготовленный отчёт", true},
    {"other-root.zp3", [](QByteArray b) { return Replace(Replace(b, "<preparedreport>", "<TrpReport>"), "</preparedreport>", "</TrpReport>"); },
     "это не подготовленный отчёт: в нём элемент «TrpReport» вместо «preparedreport»", true},
    {"dictionary-page99.zp3", [](QByteArray b) { return Replace(b, "name=\"Page0.Title\"", "name=\"Page99.Title\""); },
     "на байте %1 повреждён элемент «m1»", true, "name=\"Page99.Title\""},
    {"dictionary-no-dot.zp3", [](QByteArray b) { return Replace(b, "name=\"Page0.Title\"", "name=\"Page0Title\""); },
     "на байте %1 повреждён элемент «m1»", true, "name=\"Page0Title\""},
    {"dictionary-bad-name.zp3", [](QByteArray b) { return Replace(b, "name=\"Page0.Title\"", "name=\"Page0.Ti tle\""); },
     "на байте %1 повреждён элемент «m1»", true, "name=\"Page0.Ti tle\""},
    {"unknown-alias.zp3", [](QByteArray b) { return Replace(b, "<m3 u=\"25.0\"/>", "<m99 u=\"25.0\"/>"); },
     "на байте %1 стоит элемент «m99», а такого класса объектов нет", true, "<m99"},
    // One byte of a tag's name changed.
    {"changed-name-byte.zp3", [](QByteArray b) { return Replace(b, "<m3 u=\"37.5\"/>", "<Q3 u=\"37.5\"/>"); },
     "на байте %1 стоит элемент «Q3», а такого класса объектов нет", true, "<Q3"},
    {"page77777.zp3", [](QByteArray b) { return Replace(Replace(b, "<page0><b2 t=\"0\">", "<page77777><b2 t=\"0\">"), "</page0></previewpages>", "</page77777></previewpages>"); },
     "на байте %1 повреждён элемент «page77777»", true, "<page77777>"},
    {"pageX.zp3", [](QByteArray b) { return Replace(Replace(b, "<page0><b2 t=\"0\">", "<pageX><b2 t=\"0\">"), "</page0></previewpages>", "</pageX></previewpages>"); },
     "на байте %1 повреждён элемент «pageX»", true, "<pageX>"},
    {"bad-hex.zp3", [](QByteArray b) { return Replace(b, "<item stream=\"424D", "<item stream=\"42G4D"); },
     "на байте %1 рисунок № 1 повреждён: в нём не только шестнадцатеричные цифры", true, "<item stream=\"42G4D"},
    {"truncated.zp3", [](QByteArray b) { return b.left(b.size() / 2); }, "файл обрывается на байте 1830 посреди тега", true},
    {"misplaced-source.zp3",
     [](QByteArray b) { return Replace(b, "Text=\"[Name]\"/>", "Text=\"[Name]\"><TrpMemoView Name=\"Inner\"/></TrpMemoView>"); },
     "на байте %1 повреждена исходная страница: Недопустимое размещение объекта класса TrpMemoView", true,
     "<TrpReportPage PaperWidth"},
    // Objects where rebuilding the page cannot place them, on the second page.
    {"memo-in-memo.zp3", [](QByteArray b) { return Replace(b, "<m2 u=\"Строка 4\"/>", "<m2 u=\"Строка 4\"><m3 u=\"x\"/></m2>"); },
     "на байте %1 стоит элемент «m3»: объект класса TrpMemoView не может стоять на этом месте", true, "<m3 u=\"x\"/>"},
    {"band-in-band.zp3", [](QByteArray b) { return Replace(b, "<b2 t=\"20\">", "<b2 t=\"20\"><b2 t=\"5\"/>"); },
     "на байте %1 стоит элемент «b2»: объект класса TrpMasterData не может стоять на этом месте", true, "<b2 t=\"5\"/>"},
    {"picture-in-memo.zp3", [](QByteArray b) { return Replace(b, "<m2 u=\"Строка 5\"/>", "<m2 u=\"Строка 5\"><p1/></m2>"); },
     "на байте %1 стоит элемент «p1»: объект класса TrpPictureView не может стоять на этом месте", true, "<p1/></m2>"},
    {"page-in-band.zp3",
     [](QByteArray b) { return Replace(b, "<m4 u=\"Страница 2 из [TotalPages#]\"/>", "<m4 u=\"Страница 2 из [TotalPages#]\"/><TrpReportPage/>"); },
     "на байте %1 стоит элемент «TrpReportPage»: объект класса TrpReportPage не может стоять на этом месте", true,
     "<TrpReportPage/>"},
    // An alias whose source object is not on its source page names no class either: its
    // objects could not be rebuilt.
    {"dictionary-gone-object.zp3", [](QByteArray b) { return Replace(b, "name=\"Page0.Value\"", "name=\"Page0.Gone\""); },
     "на байте %1 стоит элемент «m3», а такого класса объектов нет", true, "<m3 u=\"12.5\"/>"},
    {"outline-top.zp3", [](QByteArray b) { return Replace(b, "page=\"0\" top=\"60\"", "page=\"0\" top=\"sixty\""); },
     "на байте %1 повреждён элемент «item»", true, "page=\"0\" top=\"sixty\""},
    {"anchor-page.zp3", [](QByteArray b) { return Replace(b, "text=\"row4\" page=\"1\"", "text=\"row4\" page=\"\""); },
     "на байте %1 повреждён элемент «item»", true, "text=\"row4\" page=\"\""},
    {"outline-width.zp3", [](QByteArray b) { return Replace(b, "OutlineWidth=\"120\"", "OutlineWidth=\"-5\""); },
     "на байте %1 повреждён элемент «TrpReport»", true, "OutlineWidth=\"-5\""},
    // Values of a page's objects their properties cannot take: rebuilding would show a default.
    {"band-top.zp3", [](QByteArray b) { return Replace(b, "<b2 t=\"80\">", "<b2 t=\"3Q0\">"); },
     "на байте %1 повреждён элемент «b2»", true, "<b2 t=\"3Q0\">"},
    {"memo-colour.zp3", [](QByteArray b) { return Replace(b, "<m2 u=\"Строка 2\"/>", "<m2 u=\"Строка 2\" Font.Color=\"clGreem\"/>"); },
     "на байте %1 повреждён элемент «m2»", true, "<m2 u=\"Строка 2\" Font.Color"},
    {"memo-flag.zp3", [](QByteArray b) { return Replace(b, "<m3 u=\"62.5\"/>", "<m3 u=\"62.5\" ParentFont=\"7\"/>"); },
     "на байте %1 повреждён элемент «m3»", true, "<m3 u=\"62.5\" ParentFont"},
    {"memo-width.zp3", [](QByteArray b) { return Replace(b, "<m4 u=\"Страница 2 из [TotalPages#]\"/>", "<m4 u=\"Страница 2 из [TotalPages#]\" w=\"1e999\"/>"); },
     "на байте %1 повреждён элемент «m4»", true, "w=\"1e999\""},
    // An odd number of digits loses its last one; the file loads.
    {"odd-hex.zp3", [](QByteArray b) { return Replace(b, "<item stream=\"424D", "<item stream=\"4424D"); }, ""},
};

class HostileFiles : public testing::TestWithParam<Hostile> {};

TEST_P(HostileFiles, AreTheTwoPageFileWithOneChange)
{
    const Hostile& hostile = GetParam();
    const QByteArray bytes = hostile.Change(ReadFileBytes(kTwoPages));
    const QString fileName = kHostile + QString::fromLatin1(hostile.File);
    if (qEnvironmentVariableIsSet("DAX_WRITE_ENGINE_FIXTURES")) {
        QDir().mkpath(kHostile);
        WriteFileBytes(fileName, bytes);
        return;
    }
    EXPECT_EQ(ReadFileBytes(fileName).toStdString(), bytes.toStdString());
}

TEST_P(HostileFiles, GiveTheirErrorAndLeaveTheStore)
{
    const Hostile& hostile = GetParam();
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    store.GetPage(1);
    prepared.Report().PreviewOptions().OutlineWidth = 77;
    const QByteArray before = SaveStore(store);
    const QString dumpBefore = DumpAll(store);
    const QString fileName = kHostile + QString::fromLatin1(hostile.File);
    if (*hostile.Error == 0) {
        ASSERT_TRUE(store.LoadFromFile(fileName, true));
        EXPECT_EQ(store.GetCount(), 2);
        EXPECT_EQ(store.PictureCache().PictureBytes(1).left(3), QByteArray::fromHex("4424DF"));
        return;
    }
    try {
        store.LoadFromFile(fileName, true);
        ADD_FAILURE() << "loaded";
    } catch (const platform::Exception& error) {
        const std::string expected = ExpectedError(hostile, ReadFileBytes(fileName));
        EXPECT_EQ(error.Message(), hostile.Named ? NamedRefusal(fileName, expected) : expected);
    }
    EXPECT_EQ(DumpAll(store).toStdString(), dumpBefore.toStdString());
    EXPECT_EQ(prepared.Report().PreviewOptions().OutlineWidth, 77);
    EXPECT_EQ(SaveStore(store).toStdString(), before.toStdString());
}

// A page stored whole as a dot-matrix page (the engine's classes know it) loads as one.
TEST(PreparedFiles, AWholeDotMatrixPageLoadsAsOne)
{
    PreparedReport prepared = BuildTwoPageStore();
    TrpPreviewPages& store = prepared.Store();
    ASSERT_TRUE(store.LoadFromFile(kHostile + QStringLiteral("dot-matrix-page.zp3"), true));
    ASSERT_EQ(store.GetCount(), 2);
    TrpReportPage* page = store.GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ClassName(), QStringLiteral("TrpDMPPage"));
    EXPECT_TRUE(page->IsDotMatrixPage());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileFiles, testing::ValuesIn(kHostileFiles),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             QString name = QString::fromLatin1(info.param.File);
                             name.chop(4);
                             return name.replace(u'-', u'_').toStdString();
                         });

// --- rptool

class RptoolZp3 : public testing::Test {
protected:
    ProgramRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), DAX_RPTOOL);
        return RunProgram(arguments);
    }
    std::string Temp(const char* name) { return folder.filePath(QString::fromLatin1(name)).toStdString(); }

    QTemporaryDir folder;
};

TEST_F(RptoolZp3, RoundTripGivesTheSameBytesTwice)
{
    const ProgramRun first = Run({"zp3-roundtrip", kTwoPages.toStdString(), Temp("a.zp3")});
    ASSERT_EQ(first.status, 0) << first.err;
    const ProgramRun second = Run({"zp3-roundtrip", Temp("a.zp3"), Temp("b.zp3")});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(Temp("b.zp3"))), ReadFileBytes(kTwoPages));
    EXPECT_EQ(ReadFileBytes(QString::fromStdString(Temp("a.zp3"))), ReadFileBytes(kTwoPages));
}

// A page of exactly the object limit loads and shows in every tool; one object more is refused
// by every tool with the same words, as by the preview.
TEST_F(RptoolZp3, APageAtTheObjectLimitShowsAndOneMoreIsRefusedByEveryTool)
{
    WriteFileBytes(QString::fromStdString(Temp("limit.zp3")), ManyObjectsFile(1, kMaxReportObjects, kAlias));
    WriteFileBytes(QString::fromStdString(Temp("over.zp3")), ManyObjectsFile(1, kMaxReportObjects + 1, kAlias));
    ProgramRun run = Run({"zp3-info", Temp("limit.zp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "pages=1");
    run = Run({"zp3-render", Temp("limit.zp3"), "--page", "1", "--out", Temp("limit.png")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(QImage(QString::fromStdString(Temp("limit.png"))).isNull());

    const std::vector<std::vector<std::string>> kTools = {
        {"zp3-info", Temp("over.zp3")},
        {"zp3-text", Temp("over.zp3")},
        {"zp3-dump", Temp("over.zp3")},
        {"zp3-render", Temp("over.zp3"), "--page", "1", "--out", Temp("over.png")},
        {"preview", Temp("over.zp3"), "--grab", Temp("over-preview.png")},
    };
    for (const auto& tool : kTools) {
        run = Run(tool);
        EXPECT_EQ(run.status, 2) << tool[0];
        EXPECT_NE(run.err.find("Слишком много объектов в отчете (не более 200000)\n"), std::string::npos)
            << tool[0] << ": " << run.err;
    }
}

// Elements the store does not know right under the file's root are bounded as every other part
// is: a file of more of them than the bound (with the file's 8 parts) is refused by the tools
// with "Invalid file format" and nothing is written; one at the bound goes through.
TEST_F(RptoolZp3, ElementsOfTheRootTheStoreDoesNotKnowAreBounded)
{
    const QByteArray twoPages = ReadFileBytes(kTwoPages);
    const qsizetype at = twoPages.indexOf("</logicalpagenumbers>") + 21;
    const auto withUnknown = [&](int count) { return QByteArray(twoPages).insert(at, QByteArray("<zz/>").repeated(count)); };
    WriteFileBytes(QString::fromStdString(Temp("bound.zp3")), withUnknown(kMaxReportObjects - 8));
    WriteFileBytes(QString::fromStdString(Temp("over.zp3")), withUnknown(kMaxReportObjects - 7));
    ProgramRun run = Run({"zp3-roundtrip", Temp("bound.zp3"), Temp("a.zp3")});
    EXPECT_EQ(run.status, 0) << run.err;
    run = Run({"zp3-roundtrip", Temp("over.zp3"), Temp("b.zp3")});
    EXPECT_EQ(run.status, 2);
    const std::string refused = NamedRefusal(QString::fromStdString(Temp("over.zp3")), "его содержимое повреждено") + "\n";
    EXPECT_EQ(run.err, "rptool zp3-roundtrip: " + refused);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("b.zp3"))));
    run = Run({"zp3-info", Temp("over.zp3")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rptool zp3-info: " + refused);
}

// A file is bounded as a whole, its pictures included by their bytes (as a load keeps them;
// the file writes two hexadecimal digits a byte), by one bound on every side: a run of small pictures (another picture on every row)
// stops before its pages and pictures would pass it, with the words the loader refuses a
// longer file with; what it made is written within the bound and opens again, in the store and
// in rptool. A store past the bound is not saved (the old file stays whole), and its file is
// refused past a smaller bound. Files are written under the C and a Russian locale alike.
class PreparedFileBound : public testsupport::UnderLocale {
protected:
    ProgramRun Run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), DAX_RPTOOL);
        return RunProgram(arguments);
    }

    QTemporaryDir folder;
};

TEST_P(PreparedFileBound, ARunOfPicturesStopsAtTheBoundAndWhatItWroteOpensAgain)
{
    constexpr qint64 kBound = 2 * 1048576;
    const std::string words = "Подготовленный отчёт больше 2 МБ вместе с рисунками";
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    auto* picture = new TrpPictureView(dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1")));
    picture->SetName(QStringLiteral("Photo"));
    picture->SetBounds(210, 0, 20, 20);
    TrpPicture photo;
    photo.SetData(QStringLiteral("BMP"), BmpBytes());
    picture->SetPicture(photo);
    TrpPreviewPages& store = prepared.Store();
    store.SetFileLimit(kBound);
    std::string error;
    int rows = 0;
    // Another picture on every row (each row's colour its own): each is stored.
    try {
        FillRows(prepared, page, 1000, 40, [&] {
            ++rows;
            photo.SetData(QStringLiteral("BMP"), BmpBytes(static_cast<uint32_t>(rows)));
            picture->SetPicture(photo);
        });
    } catch (const EEngineError& failure) {
        error = failure.Message();
    }
    prepared.Engine().Running = false;
    EXPECT_EQ(error, words);
    EXPECT_EQ(store.CutShort().toStdString(), words);
    // Thousands of rows fit (each a memo and a picture of a few hundred bytes), not all of them.
    const int32_t pictures = store.PictureCache().Count();
    EXPECT_GT(pictures, 2000);
    EXPECT_LT(rows, 40000);

    const QString fileName = folder.filePath(QStringLiteral("photos.zp3"));
    store.SaveToFile(fileName);
    const QByteArray bytes = ReadFileBytes(fileName);
    // The pictures count by their bytes, as a load keeps them; the file writes two digits a byte.
    qint64 pictureBytes = 0;
    for (int32_t number = 1; number <= pictures; ++number)
        pictureBytes += store.PictureCache().PictureBytes(number).size();
    EXPECT_LE(bytes.size() - pictureBytes, kBound);
    EXPECT_GT(bytes.size() - pictureBytes, kBound * 3 / 4);
    EXPECT_GT(bytes.size(), kBound);

    PreparedReport loaded;
    loaded.Store().SetFileLimit(kBound);
    ASSERT_EQ(LoadError(loaded.Store(), bytes), "");
    EXPECT_EQ(loaded.Store().Count(), store.Count());
    EXPECT_EQ(loaded.Store().PictureCache().Count(), pictures);
    EXPECT_EQ(loaded.Store().PictureCache().PictureBytes(pictures), BmpBytes(static_cast<uint32_t>(pictures)));
    ProgramRun run = Run({"zp3-info", fileName.toStdString()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "pages=" + std::to_string(store.Count()));
    run = Run({"export", fileName.toStdString(), "--format", "pdf", "--out", folder.filePath(QStringLiteral("photos.pdf")).toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;

    // Past a smaller bound the same file is refused with the same words, and the store is not
    // saved over the file that is there.
    PreparedReport smaller;
    smaller.Store().SetFileLimit(kBound / 2);
    EXPECT_EQ(LoadError(smaller.Store(), bytes), "Подготовленный отчёт больше 1 МБ вместе с рисунками");
    store.SetFileLimit(kBound / 2);
    EXPECT_EQ(testsupport::MessageOf([&] { store.SaveToFile(fileName); }),
              "Подготовленный отчёт больше 1 МБ вместе с рисунками");
    EXPECT_EQ(ReadFileBytes(fileName), bytes);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).join(u' '), "photos.pdf photos.zp3");
}

// One picture that would take the file past its bound on its own ends the run before it is
// stored: the cache holds nothing of it, the page begun for it is not left behind blank, and the
// pages before it are saved within the bound and open again. (Were it stored and the run ended
// only afterwards, the pages made could not be saved at all.)
TEST_P(PreparedFileBound, OneLargePictureEndsTheRunBeforeItIsStored)
{
    constexpr qint64 kBound = 1048576;
    const std::string words = "Подготовленный отчёт больше 1 МБ вместе с рисунками";
    PreparedReport prepared;
    TrpReportPage* page = AddRowsPage(prepared.Report());
    auto* picture = new TrpPictureView(dynamic_cast<TrpBand*>(page->FindObject(u"MasterData1")));
    picture->SetName(QStringLiteral("Photo"));
    picture->SetBounds(210, 0, 20, 20);
    TrpPreviewPages& store = prepared.Store();
    store.SetFileLimit(kBound);
    // 1.1 MB (2.2 MB of digits): past the bound by itself, on the third page's first row.
    QByteArray large = BmpBytes();
    large.append(QByteArray(1100 * 1024, '\x5A'));
    int rows = 0;
    std::string error;
    try {
        FillRows(prepared, page, 3, 2, [&] {
            if (++rows == 5) {
                TrpPicture photo;
                photo.SetData(QStringLiteral("BMP"), large);
                picture->SetPicture(photo);
            }
        });
    } catch (const EEngineError& failure) {
        error = failure.Message();
    }
    // As the engine ends every run.
    store.Finish();
    prepared.Engine().Running = false;
    EXPECT_EQ(error, words);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(store.PictureCache().Count(), 0);
    EXPECT_EQ(store.PictureCache().TotalBytes(), 0);
    EXPECT_EQ(store.Count(), 2);

    const QString fileName = folder.filePath(QStringLiteral("large.zp3"));
    EXPECT_EQ(testsupport::MessageOf([&] { store.SaveToFile(fileName); }), "no exception");
    const QByteArray bytes = ReadFileBytes(fileName);
    EXPECT_LE(bytes.size(), kBound);
    PreparedReport loaded;
    loaded.Store().SetFileLimit(kBound);
    ASSERT_EQ(LoadError(loaded.Store(), bytes), "");
    EXPECT_EQ(loaded.Store().Count(), 2);
}

DAX_INSTANTIATE_UNDER_LOCALES(PreparedFileBound);

// A large picture's bytes come back equal through every file on its road: the report file
// (saved, read and saved again byte for byte), `rptool prepare` and the prepared file read back,
// under the C and a Russian locale alike. Its digits stand in both files as two upper-case
// digits a byte.
class LargePictureRoad : public PreparedFileBound {};

TEST_P(LargePictureRoad, ComesBackEqualThroughSavePrepareAndReopen)
{
    // Noise, so that every byte value turns up; far longer than a read or write buffer.
    QImage image(240, 240, QImage::Format_RGB32);
    uint32_t state = 116;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, state >> 8);
        }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    const QByteArray digits = bmp.toHex().toUpper();

    const QString reportName = folder.filePath(QStringLiteral("photo.zi3"));
    const QString preparedName = folder.filePath(QStringLiteral("photo.zp3"));
    {
        PreparedReport built;
        TrpReport& report = built.Report();
        report.CheckDataPage();
        auto* page = new TrpReportPage(&report);
        page->SetName(QStringLiteral("Page1"));
        auto* view = new TrpPictureView(AddBand<TrpReportTitle>(page, QStringLiteral("ReportTitle1"), 0, 300));
        view->SetName(QStringLiteral("Photo"));
        view->SetBounds(0, 0, 240, 240);
        TrpPicture photo;
        photo.SetData(QStringLiteral("BMP"), bmp);
        view->SetPicture(photo);
        report.SaveToFile(reportName);
    }
    const QByteArray reportBytes = ReadFileBytes(reportName);
    EXPECT_TRUE(reportBytes.contains(digits));
    {
        PreparedReport again;
        again.Report().LoadFromFile(reportName);
        auto* view = dynamic_cast<TrpPictureView*>(again.Report().FindObject(u"Photo"));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->Picture().Data() == bmp);
        again.Report().SaveToFile(reportName);
        EXPECT_TRUE(ReadFileBytes(reportName) == reportBytes);
    }

    const ProgramRun run = Run({"prepare", reportName.toStdString(), "--out", preparedName.toStdString()});
    ASSERT_EQ(run.status, 0) << run.err;
    const QByteArray preparedBytes = ReadFileBytes(preparedName);
    EXPECT_TRUE(preparedBytes.contains("<item stream=\"" + digits + "\"/>"));
    PreparedReport loaded;
    ASSERT_TRUE(loaded.Store().LoadFromFile(preparedName, true));
    ASSERT_GE(loaded.Store().PictureCache().Count(), 1);
    EXPECT_TRUE(loaded.Store().PictureCache().PictureBytes(1) == bmp);
    EXPECT_TRUE(SaveStore(loaded.Store()) == preparedBytes);
}

DAX_INSTANTIATE_UNDER_LOCALES(LargePictureRoad);

TEST_F(RptoolZp3, InfoListsThePages)
{
    const ProgramRun run = Run({"zp3-info", kTwoPages.toStdString()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "pages=2\n0\tpage0\t794x1123\t210x297\n1\tpage0\t794x1123\t210x297\n");
}

TEST_F(RptoolZp3, TextExpandsTheMacrosAsTheExportDoes)
{
    ProgramRun run = Run({"zp3-text", kTwoPages.toStdString(), "--page", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Строка 4\n50.0\nСтрока 5\n62.5\nСтраница 2 из 2\n");
    run = Run({"zp3-text", kTwoPages.toStdString(), "--band", "pageheader1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Отчет «Пример»\n");
    run = Run({"zp3-text", kTwoPages.toStdString(), "--page", "3"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rptool zp3-text: The report has no page 3 (pages: 2).\n");
}

TEST_F(RptoolZp3, DumpPrintsTheLayout)
{
    const ProgramRun run = Run({"zp3-dump", kTwoPages.toStdString()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "page 0 page0 794.00 1123.00\n"
              "  b1 Page0.PageHeader1 0.00 0.00 718.11 40.00\n"
              "    m1 Page0.Title 0.00 0.00 600.00 24.00 Отчет «Пример»\n"
              "    p1 Page0.Logo 640.00 0.00 32.00 32.00\n"
              "  b2 Page0.MasterData1 0.00 60.00 718.11 20.00\n"
              "    m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 1\n"
              "    m3 Page0.Value 300.00 0.00 120.00 20.00 12.5\n"
              "  b2 Page0.MasterData1 0.00 80.00 718.11 20.00\n"
              "    m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 2\n"
              "    m3 Page0.Value 300.00 0.00 120.00 20.00 25.0\n"
              "  b2 Page0.MasterData1 0.00 100.00 718.11 20.00\n"
              "    m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 3\n"
              "    m3 Page0.Value 300.00 0.00 120.00 20.00 37.5\n"
              "  b3 Page0.PageFooter1 0.00 1000.00 718.11 20.00\n"
              "    m4 Page0.PageNo 0.00 0.00 300.00 20.00 Страница 1 из 2\n"
              "page 1 page0 794.00 1123.00\n"
              "  b2 Page0.MasterData1 0.00 0.00 718.11 20.00\n"
              "    m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 4\n"
              "    m3 Page0.Value 300.00 0.00 120.00 20.00 50.0\n"
              "  b2 Page0.MasterData1 0.00 20.00 718.11 20.00\n"
              "    m2 Page0.Name 0.00 0.00 300.00 20.00 Строка 5\n"
              "    m3 Page0.Value 300.00 0.00 120.00 20.00 62.5\n"
              "  b3 Page0.PageFooter1 0.00 1000.00 718.11 20.00\n"
              "    m4 Page0.PageNo 0.00 0.00 300.00 20.00 Страница 2 из 2\n");
}

TEST_F(RptoolZp3, RenderDrawsThePageOnA4At96Dpi)
{
    const ProgramRun run = Run({"zp3-render", kTwoPages.toStdString(), "--page", "1", "--out", Temp("p1.png")});
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage image(QString::fromStdString(Temp("p1.png")));
    EXPECT_EQ(image.size(), QSize(794, 1123));
    // The title's frame is drawn at the printable area's corner (10 mm = 38 pixels).
    EXPECT_EQ(image.pixelColor(38, 50), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    const ProgramRun half = Run({"zp3-render", kTwoPages.toStdString(), "--page", "2", "--out", Temp("p2.png"),
                                 "--scale", "0.5"});
    ASSERT_EQ(half.status, 0) << half.err;
    EXPECT_EQ(QImage(QString::fromStdString(Temp("p2.png"))).size(), QSize(397, 561));
}

// Every damaged file of the table, through rptool, the rows taking turns under the C and the
// Russian locale: refused on stderr naming the file and what is wrong, and where (the same words
// the store's load gives), exit 2 and nothing on stdout; a copy of one is not written.
TEST_F(RptoolZp3, BadFilesAndUsage)
{
    ProgramRun run;
    int row = 0;
    for (const Hostile& hostile : kHostileFiles) {
        if (*hostile.Error == 0)
            continue;
        const QString file = kHostile + QString::fromLatin1(hostile.File);
        const char* locale = row++ % 2 == 0 ? "C" : "ru_RU.UTF-8";
        SCOPED_TRACE(std::string(hostile.File) + ", " + locale);
        run = RunProgram(testsupport::WithLocale(locale, {DAX_RPTOOL, "zp3-info", file.toStdString()}));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "rptool zp3-info: " + NamedRefusal(file, ExpectedError(hostile, ReadFileBytes(file))) + "\n");
        EXPECT_EQ(run.out, "");
    }
    run = Run({"zp3-roundtrip", (kHostile + QStringLiteral("changed-name-byte.zp3")).toStdString(), Temp("x.zp3")});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Temp("x.zp3"))));
    run = Run({"zp3-dump", Temp("missing.zp3")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(QString::fromStdString(run.err).startsWith(u"rptool zp3-dump: Cannot open file")) << run.err;
    // Wrong command lines exit 2, and so does a page the report does not have, a value refused.
    run = Run({"zp3-render", kTwoPages.toStdString(), "--page", "0", "--out", Temp("p.png")});
    EXPECT_EQ(run.status, 2);
    run = Run({"zp3-render", kTwoPages.toStdString(), "--page", "3", "--out", Temp("p.png")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rptool zp3-render: The report has no page 3 (pages: 2).\n");
    run = Run({"zp3-info"});
    EXPECT_EQ(run.status, 2);
    run = Run({"zp3-text", kTwoPages.toStdString(), "--colour", "red"});
    EXPECT_EQ(run.status, 2);
}

} // namespace
