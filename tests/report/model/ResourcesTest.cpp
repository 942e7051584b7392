/*
 * Checks the report model's text table: lookups by name and by number, the built-in block read
 * from the Qt resource, how later additions (XML documents, blocks read from a file, key=value
 * strings) replace earlier texts, document parse errors, help topics, the language list and
 * placeholder formatting. The fixture binds `resources` to the table GetResourcesInstance returns,
 * and SetUp initialises the model runtime before each test. Tests that build their own
 * TrpResources start from an empty table and leave that shared one alone.
 */
#include "report/model/ModelRuntime.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include "report/script/sc_iconsts.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace {

// Prepends an XML declaration to a document body. The default declaration is the same one the
// built-in block starts with (checked in BuiltInBlockHoldsExactlyItsEntries).
// OldFormatTextIsUtf8Bytes builds its own 1.0 declaration instead.
QByteArray Document(const QByteArray& body, const QByteArray& header = R"(<?xml version="1.1" encoding="utf-8" standalone="no"?>)")
{
    return header + body;
}

class ResourcesTest : public testing::Test {
protected:
    void SetUp() override { ModelRuntime::init(); }
    // The reference is bound when the fixture is constructed, which happens before SetUp runs, so
    // GetResourcesInstance is called before ModelRuntime::init in every test.
    TrpResources& resources = GetResourcesInstance();
};

TEST_F(ResourcesTest, GetTable)
{
    struct Case {
        const char16_t* name;
        const char* text;
    };
    // The cases pin the lookup rules. Names match without regard to case (mbError and MBERROR).
    // Numeric names such as "2" are ordinary keys. An unknown name comes back as itself, with one
    // leading "!" removed ("!Nope" gives "Nope"), and the empty name gives the empty text.
    const Case cases[] = {
        {u"mbError", "Ошибка"},
        {u"MBERROR", "Ошибка"},
        {u"mbConfirm", "Подтверждение"},
        {u"mbInfo", "Информация"},
        {u"xrCantFindClass", "Не удалось найти класс"},
        {u"2", "Отмена"},
        {u"clCantRen", "Невозможно переименовать %s, объект был объявлен в родительском отчёте"},
        {u"ReportTitle", "ReportTitle"},
        {u"Code39 Extended", "Code39 Extended"},
        {u"Nope", "Nope"},
        {u"!Nope", "Nope"},
        {u"", ""},
        // The designer's texts block, which the table holds from the start: the model raises
        // these texts itself.
        {u"prDupl", "Повторяющееся имя"},
        {u"prInvProp", "Неверное значение свойства"},
        {u"5000", "Пароль"},
        {u"5001", "Введите пароль:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        // Both sides are UTF-8: the literals are UTF-8 source text, and toStdString converts the
        // QString to UTF-8.
        EXPECT_EQ(resources.Get(QStringView(c.name)).toStdString(), c.text);
    }
    // The numeric lookup reaches the same entry as looking up the name "2" in the table above.
    EXPECT_EQ(resources.GetResourceTextById(2), "Отмена");
    EXPECT_EQ(resources.GetResourceTextById(101), "Печать");
}

TEST_F(ResourcesTest, DoubleEscapedTextKeepsItsQuotes)
{
    // The expected text holds literal double quotes, so the stored form must be unescaped exactly
    // once.
    EXPECT_EQ(resources.Get(u"clDSNotExist"), QStringLiteral("Набор данных \"%s\" не найден"));
}

TEST_F(ResourcesTest, ScriptMessagesComeFromTheTable)
{
    // ScMessage resolves script message identifiers through the text table, so these strings are
    // the table's texts.
    EXPECT_EQ(ScMessage(TscMessage::SIdUndeclared), QStringLiteral("Неопределенный идентификатор: "));
    EXPECT_EQ(ScMessage(TscMessage::SEventError), QStringLiteral("Обработчик события должен быть процедурой"));
}

TEST_F(ResourcesTest, BuiltInBlockHoldsExactlyItsEntries)
{
    QFile file(QStringLiteral(":/report/model/rpRes.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith(R"(<?xml version="1.1" encoding="utf-8" standalone="no"?>)"));
    TrpResources block;
    block.AddXML(bytes);
    // 227 is the block's entry count pinned by this test; CodePage comes from the root element's
    // CodePage attribute.
    EXPECT_EQ(block.Count(), 227);
    EXPECT_EQ(block.CodePage(), 1251u);
    // Forty-one names are their own text; prDupl and the password texts are not in this block.
    int selfNamed = 0;
    // Scans the raw XML line by line and extracts the first Name attribute on each line by
    // position. The offset 6 is the length of `Name="`. For `<StrRes Name="ab" .../>`, the name
    // starts 6 characters after the match and runs to the next quote, a length of end - name - 6 =
    // 2. Lines without Name= are skipped.
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype name = line.indexOf("Name=\"");
        if (name < 0)
            continue;
        const qsizetype end = line.indexOf('"', name + 6);
        const QString n = QString::fromUtf8(line.mid(name + 6, end - name - 6));
        if (block.Get(n) == n)
            ++selfNamed;
    }
    EXPECT_EQ(selfNamed, 41);
    // The global table resolves prDupl and 5000 (see GetTable), so these two texts come from
    // somewhere other than this block.
    EXPECT_EQ(block.Get(u"prDupl"), "prDupl");
    EXPECT_EQ(block.Get(u"5000"), "5000");
}

TEST_F(ResourcesTest, LaterTextsReplaceEarlierOnes)
{
    TrpResources table;
    table.AddXML(Document(R"(<Resources CodePage="1251"><StrRes Name="mbError" Text="Ошибка"/><StrRes Name="a" Text="1"/></Resources>)"));
    // MBERROR replaces mbError because names match without regard to case. Count stays 2 because a
    // replacement adds no entry. The code page is the one from the most recent document.
    table.AddXML(Document(R"(<Resources CodePage="866"><StrRes Name="MBERROR" Text="Беда"/></Resources>)"));
    EXPECT_EQ(table.Get(u"mbError"), "Беда");
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.CodePage(), 866u);
}

// A block added to be read later takes its place in the order of additions: texts added before
// it give way to it, texts added after it win, and emptying the table drops it.
TEST_F(ResourcesTest, ABlockReadLaterKeepsItsPlaceAmongTheAdditions)
{
    QTemporaryFile block;
    ASSERT_TRUE(block.open());
    block.write(Document(R"(<Resources CodePage="866"><StrRes Name="x" Text="из блока"/><StrRes Name="y" Text="2"/></Resources>)"));
    // The file is closed so the table can open it by its name; QTemporaryFile deletes it when the
    // test ends.
    block.close();

    TrpResources before;
    before.AddXML(Document(R"(<Resources CodePage="1251"><StrRes Name="x" Text="раньше"/></Resources>)"));
    // The block is added after the XML, so its x wins over "раньше", and y adds a second entry.
    // The block's code page, 866, becomes the table's.
    before.AddBlockWhenRead(block.fileName());
    EXPECT_EQ(before.Get(u"x"), "из блока");
    EXPECT_EQ(before.Count(), 2);
    EXPECT_EQ(before.CodePage(), 866u);

    TrpResources after;
    after.AddBlockWhenRead(block.fileName());
    // AddW with upper-case X still replaces the block's x, because the name matches
    // case-insensitively and the AddW comes later.
    after.AddW(QStringLiteral("X"), QStringLiteral("позже"));
    EXPECT_EQ(after.Get(u"x"), "позже");
    EXPECT_EQ(after.Get(u"y"), "2");

    TrpResources cleared;
    cleared.AddBlockWhenRead(block.fileName());
    // Clear also drops the block waiting to be read, so y falls back to its own name.
    cleared.Clear();
    EXPECT_EQ(cleared.Count(), 0);
    EXPECT_EQ(cleared.Get(u"y"), "y");

    TrpResources missing;
    // A path that does not exist adds nothing and raises no exception.
    missing.AddBlockWhenRead(block.fileName() + QStringLiteral(".нет"));
    EXPECT_EQ(missing.Count(), 0);
}

TEST_F(ResourcesTest, DocumentEdgeCases)
{
    struct Case {
        const char* what;
        QByteArray document;
        // The count is compared only when no exception is thrown. If an exception is thrown for a
        // case whose count is not -1, the EXPECT in the catch fails instead.
        int count;           // entries afterwards, -1 for an error
        const char* message; // the error's text
    };
    // Root names match case-sensitively: a lower-case root yields no entries and no error. Child
    // elements other than StrRes are skipped. A missing CodePage fails as an integer conversion of
    // the empty text. Bytes that are not XML give "Invalid file format".
    const Case cases[] = {
        {"lower-case root", Document(R"(<resources CodePage="1251"><StrRes Name="a" Text="b"/></resources>)"), 0, ""},
        {"other children", Document(R"(<Resources CodePage="1251"><Str Name="a" Text="b"/><StrRes Name="c" Text="d"/></Resources>)"), 1, ""},
        {"missing code page", Document(R"(<Resources><StrRes Name="a" Text="b"/></Resources>)"), -1,
         R"("" is an invalid integer)"},
        {"not a document", QByteArray("Resources"), -1, "Invalid file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrpResources table;
        try {
            table.AddXML(c.document);
            EXPECT_EQ(table.Count(), c.count);
        } catch (const platform::Exception& failure) {
            EXPECT_EQ(c.count, -1);
            EXPECT_EQ(failure.Message(), c.message);
        }
    }
}

TEST_F(ResourcesTest, OldFormatTextIsUtf8Bytes)
{
    // Version 1.0 without standalone: attribute text in Windows-1251, whose characters here
    // are the UTF-8 bytes of the Cyrillic letter.
    TrpResources table;
    // Read as Windows-1251, the two bytes would be two characters. The expected single letter
    // shows that a 1.0 document without standalone has its attribute text re-decoded as UTF-8.
    table.AddXML(QByteArray(R"(<?xml version="1.0" encoding="utf-8"?><Resources CodePage="1251"><StrRes Name="a" Text=")") +
                 QByteArray("\xD0\x96") + QByteArray(R"("/></Resources>)"));
    EXPECT_EQ(table.Get(u"a"), QStringLiteral("Ж"));
}

TEST_F(ResourcesTest, AddStringsAndBangs)
{
    TrpResources table;
    // Lines split on CRLF or LF, and empty lines are skipped. A line with an empty name is
    // skipped. Each line splits at its first '=' ("c=x=y" gives "x=y"), and a leading "!" is
    // removed from the value. "b=" with an empty value adds no entry, which is why the count is 3
    // (a, c, d) and b resolves to its own name.
    table.AddStrings(u"a=1\r\n=skipped\nb=\nc=x=y\n\nd=!bang");
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Get(u"a"), "1");
    EXPECT_EQ(table.Get(u"b"), "b");
    EXPECT_EQ(table.Get(u"c"), "x=y");
    EXPECT_EQ(table.Get(u"d"), "bang");
    table.Clear();
    EXPECT_EQ(table.Get(u"a"), "a");
}

TEST_F(ResourcesTest, HelpTopicsAndFiles)
{
    // HelpTopic is static and matches the form name without regard to case; a class with no topic
    // gives the empty string.
    EXPECT_EQ(TrpResources::HelpTopic(u"trpdesignerform"), "::/Designer.htm");
    EXPECT_EQ(TrpResources::HelpTopic(u"TrpSQLEditorForm"), "::/TrpADOQuery.htm");
    EXPECT_EQ(TrpResources::HelpTopic(u"TrpMemoView"), "");
    EXPECT_EQ(resources.HelpFile(), "ZOZude.vev");
    // A missing language file is passed over.
    const int before = resources.Count();
    // A language file that does not exist leaves the shared table's count unchanged and raises no
    // exception.
    resources.LoadFromFile(QStringLiteral("/nonexistent/folder/Russian.zrc"));
    EXPECT_EQ(resources.Count(), before);
}

// The language menu lists the files beside the program as they are when it is first built,
// not when the text table was made; a folder scanned on purpose before stays the one listed.
TEST_F(ResourcesTest, LanguagesAreTheFilesBesideTheProgramWhenFirstAsked)
{
    TrpResources table;
    // The process id makes the file name unique, so concurrent runs of the test do not see each
    // other's file.
    const QString name = QStringLiteral("Langtest%1").arg(QCoreApplication::applicationPid());
    QFile file(QDir(GetModuleFolder()).filePath(name.toLower() + QStringLiteral(".zrc")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file is deleted right after Languages is called, so finding the name afterwards shows
    // the list was built at that call. The file's stem is all lower case, yet the list holds
    // "Langtest…" with a capital first letter.
    const QStringList languages = table.Languages();
    file.remove();
    EXPECT_EQ(QDir(table.LanguagesFolder()), QDir(GetModuleFolder()));
    EXPECT_TRUE(languages.contains(name)) << languages.join(u',').toStdString();

    TrpResources scanned;
    const QString elsewhere = QDir::tempPath();
    // Scanning a folder explicitly makes LanguagesFolder report that folder, exactly as it was
    // passed.
    scanned.ScanLanguages(elsewhere);
    EXPECT_EQ(scanned.LanguagesFolder(), elsewhere);
}

TEST_F(ResourcesTest, FormatResourceFillsPlaceholders)
{
    // clPageOf's placeholders take the two integers in order, giving "Страница 2 из 5".
    EXPECT_EQ(FormatResource(resources.Get(u"clPageOf"), {Variant(int32_t{2}), Variant(int32_t{5})}),
              "Страница 2 из 5");
    // A text that does not fit its values is not lost.
    EXPECT_EQ(FormatResource(QStringLiteral("%d of"), {Variant(QStringLiteral("x"))}), "%d of x");
}

} // namespace
