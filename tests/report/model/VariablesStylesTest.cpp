// Report variables with their categories and files, arrays, the data-set list, styles, style
// sets and style sheets.

#include "report/model/ModelRuntime.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_datasets.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_styles.h"
#include "report/model/rpVariables.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class VariablesTest : public testing::Test {
protected:
    // ModelRuntime::init must run before any report object is used. A name that starts with a
    // blank and holds Null marks a category, and the variables after it belong to it until the
    // next such name.
    void SetUp() override
    {
        ModelRuntime::init();
        // Info: Serial, Model; Period: Begin.
        variables.SetValue(QStringLiteral(" Info"), Variant::NullValue());
        variables.SetValue(QStringLiteral("Serial"), Variant(QStringLiteral("'0042'")));
        variables.SetValue(QStringLiteral("Model"), Variant(QStringLiteral("'Dax-01'")));
        variables.SetValue(QStringLiteral(" Period"), Variant::NullValue());
        variables.SetValue(QStringLiteral("Begin"), Variant(QStringLiteral("Date")));
    }

    // The names come in stored order, with the categories' leading blanks kept.
    QString Names() const
    {
        QStringList names;
        for (int i = 0; i < variables.Count(); ++i)
            names << variables.Items(i)->Name;
        return names.join(u',');
    }

    TrpVariables variables;
};

// With false, GetCategoriesList appends to what the list held; by default it clears the list
// first. Category names come back without their leading blank. GetVariablesList always clears the
// list, and a null or unknown category leaves it empty.
TEST_F(VariablesTest, CategoriesAndTheirVariables)
{
    QStringList list{QStringLiteral("kept")};
    variables.GetCategoriesList(list, false);
    EXPECT_EQ(list.join(u','), "kept,Info,Period");
    variables.GetCategoriesList(list);
    EXPECT_EQ(list.join(u','), "Info,Period");
    variables.GetVariablesList(QStringLiteral("Info"), list);
    EXPECT_EQ(list.join(u','), "Serial,Model");
    variables.GetVariablesList(QString(), list);
    EXPECT_TRUE(list.isEmpty()) << "nothing before the first category";
    variables.GetVariablesList(QStringLiteral("Nope"), list);
    EXPECT_TRUE(list.isEmpty());
}

// A new variable goes in just before the next category. A name that already exists anywhere only
// has its value changed, and an unknown category adds nothing.
TEST_F(VariablesTest, AddVariablePlacesANewVariableAtTheEndOfItsCategory)
{
    variables.AddVariable(QStringLiteral("Info"), QStringLiteral("Owner"), Variant(QStringLiteral("'Ж'")));
    EXPECT_EQ(Names(), " Info,Serial,Model,Owner, Period,Begin");
    variables.AddVariable(QStringLiteral("Period"), QStringLiteral("Serial"), Variant(int32_t{7}));
    EXPECT_EQ(Names(), " Info,Serial,Model,Owner, Period,Begin") << "an existing variable is not moved";
    EXPECT_EQ(variables.GetValue(QStringLiteral("Serial")).ToInt32(), 7);
    variables.AddVariable(QStringLiteral("Period"), QStringLiteral("End"), Variant(QStringLiteral("Date")));
    EXPECT_EQ(Names(), " Info,Serial,Model,Owner, Period,Begin,End");
    variables.AddVariable(QStringLiteral("Nope"), QStringLiteral("X"), Variant(int32_t{1}));
    EXPECT_EQ(variables.IndexOf(QStringLiteral("X")), -1);
}

// Names match in any letter case. A category is found only with its leading blank, and an unknown
// name yields a Null value.
TEST_F(VariablesTest, NamesIgnoreLetterCase)
{
    EXPECT_EQ(variables.GetValue(QStringLiteral("serial")).ToString(), "'0042'");
    EXPECT_EQ(variables.IndexOf(QStringLiteral("info")), -1) << "a category only with its blank";
    EXPECT_EQ(variables.IndexOf(QStringLiteral(" INFO")), 0);
    EXPECT_TRUE(variables.GetValue(QStringLiteral("Nope")).IsNull());
    variables.SetValue(QStringLiteral("Added"), Variant(int32_t{3}));
    EXPECT_EQ(Names(), " Info,Serial,Model, Period,Begin,Added") << "appended outside any category";
}

// DeleteVariable ignores letter case, and an unknown name changes nothing. DeleteCategory removes
// the category together with the variables under it.
TEST_F(VariablesTest, DeletingCategoriesAndVariables)
{
    variables.DeleteVariable(QStringLiteral("MODEL"));
    variables.DeleteVariable(QStringLiteral("Nope"));
    EXPECT_EQ(Names(), " Info,Serial, Period,Begin");
    variables.DeleteCategory(QStringLiteral("Info"));
    EXPECT_EQ(Names(), " Period,Begin");
    variables.DeleteCategory(QStringLiteral("Nope"));
    EXPECT_EQ(Names(), " Period,Begin");
}

// The text value holds CR LF, quotes and the XML special characters, so the round trip also checks
// escaping.
TEST_F(VariablesTest, AFileKeepsOrderCategoriesAndValues)
{
    variables.SetValue(QStringLiteral("Text"), Variant(QStringLiteral("a\r\nb \"q\" &<>")));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    variables.SaveToStream(buffer);
    const QByteArray saved = buffer.data();
    // The file is UTF-8 XML with CR LF line ends and two-space indentation. A category's item
    // carries no Value attribute.
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<variables>\r\n"
                                 "  <item Name=\" Info\"/>\r\n  <item Name=\"Serial\" Value=\"'0042'\"/>\r\n"))
        << saved.toStdString();
    TrpVariables loaded;
    buffer.setData(saved);
    buffer.open(QIODevice::ReadOnly);
    loaded.LoadFromStream(buffer);
    ASSERT_EQ(loaded.Count(), variables.Count());
    for (int i = 0; i < loaded.Count(); ++i) {
        EXPECT_EQ(loaded.Items(i)->Name, variables.Items(i)->Name);
        if (variables.Items(i)->Value.IsNull())
            EXPECT_TRUE(loaded.Items(i)->Value.IsNull()) << "Null reads back as Null";
        else
            EXPECT_EQ(loaded.Items(i)->Value.ToString(), variables.Items(i)->Value.ToString());
    }
    // The same round trip through a file on disk.
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("v.xml"));
    variables.SaveToFile(fileName);
    TrpVariables fromFile;
    fromFile.LoadFromFile(fileName);
    EXPECT_EQ(fromFile.Count(), variables.Count());
}

// Element names match in any letter case, and elements other than item are skipped. An item
// without a Value is still loaded, and loading replaces the five variables set up by the fixture.
TEST_F(VariablesTest, ReadingAcceptsAnyLetterCaseAndIgnoresOtherElements)
{
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<VARIABLES>"
                            "<Item Name=\"A\" Value=\"1\"/><other Name=\"B\"/><ITEM Name=\"C\"/></VARIABLES>";
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    variables.LoadFromStream(buffer);
    ASSERT_EQ(variables.Count(), 2);
    EXPECT_EQ(variables.Items(1)->Name, "C");
    buffer.close();
    // This root belongs to a style set, so reading throws EReadError and the list keeps the two
    // variables.
    buffer.setData("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<style Name=\"x\"/>");
    buffer.open(QIODevice::ReadOnly);
    EXPECT_THROW(variables.LoadFromStream(buffer), EReadError);
    EXPECT_EQ(variables.Count(), 2) << "a file of another kind leaves the list as it was";
}

// Every file of one root (the variables, a style set, a style sheet) opened when it is not XML,
// is cut inside a tag, or is a file of another of these kinds: refused naming the file and why,
// in the program's words, and the list keeps what it held (the editors show it and may save it).
TEST(OneRootFiles, AFileThatCannotBeReadIsRefusedNamingItAndTheListStays)
{
    ModelRuntime::init();
    // Each kind pairs its root element name with a load call and a count of what it holds.
    struct Kind {
        const char* Name;
        std::function<void(const QString&)> Load;
        std::function<int()> Held;
    };
    TrpVariables variables;
    variables.SetValue(QStringLiteral("Kept"), Variant(QStringLiteral("1")));
    TrpStyles styles;
    styles.Add()->SetName(QStringLiteral("Kept"));
    TrpStyleSheet sheet;
    sheet.Add()->Name = QStringLiteral("Kept");
    const Kind kinds[] = {
        {"variables", [&](const QString& f) { variables.LoadFromFile(f); }, [&] { return variables.Count(); }},
        {"style", [&](const QString& f) { styles.LoadFromFile(f); }, [&] { return styles.Count(); }},
        {"stylesheet", [&](const QString& f) { sheet.LoadFromFile(f); }, [&] { return sheet.Count(); }},
    };
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n";
    QTemporaryDir folder;
    for (const Kind& kind : kinds) {
        const int before = kind.Held();
        // The root name of a different kind: "style" for the variables, "variables" for the other
        // two.
        const QString other = QString::fromLatin1(QByteArray(kind.Name) == "variables" ? "style" : "variables");
        const struct {
            const char* Case;
            QByteArray Bytes;
            QString Why;
        } files[] = {
            {"a picture", QByteArray("\x89PNG\r\n\x1a\n", 8), QStringLiteral("в его начале нет заголовка XML")},
            {"cut inside a tag", header + "<" + kind.Name + "><item Na", QStringLiteral("посреди тега")},
            {"another kind", header + "<" + other.toLatin1() + "/>",
             QStringLiteral("в нём элемент «%1» вместо «%2»").arg(other, QString::fromLatin1(kind.Name))},
        };
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(kind.Name) + ", " + file.Case);
            // The name contains Cyrillic letters and a blank, so the message must quote it
            // exactly. Each case overwrites the same file.
            const QString name = folder.filePath(QStringLiteral("файл %1.xml").arg(QString::fromLatin1(kind.Name)));
            QFile out(name);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(file.Bytes);
            out.close();
            try {
                kind.Load(name);
                ADD_FAILURE() << "read without a word";
            } catch (const platform::Exception& refused) {
                const QString said = QString::fromStdString(refused.Message());
                // The message must start with the fixed prefix naming the file and must contain
                // the reason text for the case.
                EXPECT_TRUE(said.startsWith(QStringLiteral("Файл «%1» не открыт: ").arg(name))) << said.toStdString();
                EXPECT_TRUE(said.contains(file.Why)) << said.toStdString();
            }
            EXPECT_EQ(kind.Held(), before);
        }
    }
}

TEST(ReportArray, KeyedByTheTextOfAValue)
{
    // Keys are compared by their text, ignoring letter case. The int 1 and the string "1" are the
    // same key, so setting it again replaces the value, and "KEY" finds "Key". A missing key
    // yields Null.
    TrpArray array;
    array.SetValue(Variant(int32_t{1}), Variant(QStringLiteral("one")));
    array.SetValue(Variant(QStringLiteral("Key")), Variant(2.5));
    array.SetValue(Variant(int32_t{1}), Variant(QStringLiteral("uno")));
    EXPECT_EQ(array.Count(), 2);
    EXPECT_EQ(array.GetValue(Variant(QStringLiteral("1"))).ToString(), "uno");
    EXPECT_EQ(array.IndexOf(Variant(QStringLiteral("KEY"))), 1);
    EXPECT_TRUE(array.GetValue(Variant(int32_t{3})).IsNull());
}

// --- styles

class StylesTest : public testing::Test {
protected:
    void SetUp() override { ModelRuntime::init(); }
};

// CreateUniqueName takes the lowest free "StyleN". With Style1 and Style3 taken, that is Style2.
TEST_F(StylesTest, UniqueNamesAndDuplicates)
{
    TrpStyles styles;
    styles.Add()->SetName(QStringLiteral("Style1"));
    styles.Add()->SetName(QStringLiteral("Style3"));
    TrpStyleItem* fresh = styles.Add();
    fresh->CreateUniqueName();
    EXPECT_EQ(fresh->Name(), "Style2");
    // A style may take its own name in other letters. Another style's name, in any case, throws
    // "Duplicate name" and keeps the old name.
    styles.Items(0)->SetName(QStringLiteral("style1"));
    EXPECT_EQ(styles.Items(0)->Name(), "style1") << "its own name in other letters";
    try {
        styles.Items(1)->SetName(QStringLiteral("STYLE1"));
        ADD_FAILURE() << "accepted a duplicate";
    } catch (const platform::Exception& refused) {
        EXPECT_EQ(refused.Message(), "Duplicate name");
    }
    EXPECT_EQ(styles.Items(1)->Name(), "Style3");
    EXPECT_EQ(styles.Find(QStringLiteral("STYLE3")), styles.Items(1));
    QStringList names;
    // GetList returns the styles in the order they were added.
    styles.GetList(names);
    EXPECT_EQ(names.join(u','), "style1,Style3,Style2");
}

TEST_F(StylesTest, AStyleSetFileReappliesItsStylesToTheReportsMemos)
{
    TrpReport report;
    auto* band = new TrpReportTitle(new TrpReportPage(&report));
    // orphan uses a style name that the loaded set does not contain.
    auto* memo = new TrpMemoView(band);
    auto* orphan = new TrpMemoView(band);
    orphan->SetStyle(QStringLiteral("Gone"));
    memo->SetStyle(QStringLiteral("Heading"));

    TrpStyles set;
    set.Name = QStringLiteral("Набор");
    TrpStyleItem* heading = set.Add();
    heading->SetName(QStringLiteral("Heading"));
    heading->Color = 0x00FFFF;
    TrpFont font;
    font.SetName(QStringLiteral("Times New Roman"));
    heading->SetFont(font);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    set.SaveToStream(buffer);
    const QByteArray saved = buffer.data();
    // Only the font name was set, so the other Font attributes are the values TrpFont already
    // held. The colour is written in decimal (0x00FFFF is 65535).
    EXPECT_TRUE(saved.contains("<style Name=\"Набор\">\r\n  <item Name=\"Heading\" Color=\"65535\" Font.Charset=\"1\" "
                               "Font.Color=\"0\" Font.Height=\"-13\" Font.Name=\"Times New Roman\" Font.Style=\"0\"/>"))
        << saved.toStdString();
    buffer.setData(saved);
    buffer.open(QIODevice::ReadOnly);
    // Loading into the report's own style set copies each style's colour and font into the memos
    // that name it. A memo whose style is missing from the loaded set has its style cleared.
    report.Styles().LoadFromStream(buffer);
    EXPECT_EQ(report.Styles().Name, "Набор");
    EXPECT_EQ(memo->Color, 0x00FFFF);
    EXPECT_EQ(memo->Font().Name(), "Times New Roman");
    EXPECT_EQ(orphan->Style(), "");
}

TEST_F(StylesTest, AStyleSheetKeepsItsSetsAndStylesInOrder)
{
    TrpStyleSheet sheet;
    // The Cyrillic names check that names and their letter case survive the file.
    for (const char* name : {"Первый", "Второй"}) {
        TrpStyles* set = sheet.Add();
        set->Name = QString::fromUtf8(name);
        set->Add()->SetName(QStringLiteral("A"));
        set->Add()->SetName(QStringLiteral("B"));
    }
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("sheet.xml"));
    sheet.SaveToFile(fileName);
    TrpStyleSheet loaded;
    loaded.LoadFromFile(fileName);
    QStringList names;
    loaded.GetList(names);
    EXPECT_EQ(names.join(u','), "Первый,Второй");
    // IndexOf ignores letter case for Cyrillic letters too.
    EXPECT_EQ(loaded.IndexOf(QStringLiteral("второй")), 1);
    QStringList styles;
    loaded.Find(QStringLiteral("Второй"))->GetList(styles);
    EXPECT_EQ(styles.join(u','), "A,B");
    // The file was saved before this Delete, so it still holds both sets, nested with two- and
    // four-space indentation.
    loaded.Delete(0);
    EXPECT_EQ(loaded.Count(), 1);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<stylesheet>\r\n  <style Name=\"Первый\">\r\n    <item Name=\"A\""));
}

// The list finds entries by the data set's user name in any letter case, or by pointer, but not by
// its component name.
TEST_F(StylesTest, TheDataSetListFindsByUserName)
{
    TrpReport report;
    TrpUserDataSet dataSet;
    dataSet.SetName(QStringLiteral("Component"));
    dataSet.SetUserName(QStringLiteral("Days"));
    TrpReportDataSets& list = report.DataSets();
    list.Add(&dataSet);
    EXPECT_EQ(list.Find(QStringLiteral("days")), list.Items(0));
    EXPECT_EQ(list.Find(QStringLiteral("Component")), nullptr) << "the user name, not the component name";
    EXPECT_EQ(list.Find(&dataSet), list.Items(0));
    // An item can name a data set that is not bound. It keeps the name and has no data set.
    TrpDataSetItem* unknown = static_cast<TrpDataSetItem*>(list.AddItem());
    unknown->SetDataSetName(QStringLiteral("Unknown"));
    EXPECT_EQ(unknown->DataSet(), nullptr);
    EXPECT_EQ(unknown->DataSetName(), "Unknown");
    list.Delete(QStringLiteral("DAYS"));
    EXPECT_EQ(list.Count(), 1);
    TrpUserDataSet later;
    later.SetUserName(QStringLiteral("Unknown"));
    // Rebind binds the item by name to a data set created after the item was added, though that
    // data set was never added to the list.
    list.Rebind();
    EXPECT_EQ(unknown->DataSet(), &later) << "rebinding by name";
    // Initialize makes the bound data set refer to this report.
    list.Initialize();
    EXPECT_EQ(later.ReportRef(), &report);
}

} // namespace
