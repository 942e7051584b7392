// Attribute text of the report XML dialect: escaping, unescaping, the attributes of an item's
// raw text, the item tree and the text of values.

#include "XMLTestSupport.h"

#include "report/model/rpXML.h"

#include "Failures.h"
#include "UnderLocale.h"
#include "platform/DateTime.h"
#include "report/core/Variant.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using testsupport::MessageOf;

struct TextCase {
    const char* name;
    QString text;
    QString result;
};

void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

// Forty characters, nineteen digits, an ampersand, nineteen digits and an "x", so escaping is
// checked on a longer string as well as on the five-character one.
const QString kFortyWithAmpersand = QStringLiteral("0123456789012345678&0123456789012345678x");

// Escaping turns CR, LF, the double quote, the ampersand, "<" and ">" into decimal character
// references and leaves tab and apostrophe alone; a complete "&quot;" counts as a quote and
// becomes "&#34;", while "&quot" without its semicolon or any other entity such as "&amp;" only
// has its ampersand escaped.
const TextCase kEscapeCases[] = {
    {"Plain", QStringLiteral("Привет, мир"), QStringLiteral("Привет, мир")},
    {"AmpersandInFive", QStringLiteral("ab&cd"), QStringLiteral("ab&#38;cd")},
    {"AmpersandInForty", kFortyWithAmpersand, QStringLiteral("0123456789012345678&#38;0123456789012345678x")},
    {"EverySpecial", QStringLiteral("\r\n\"&<>"), QStringLiteral("&#13;&#10;&#34;&#38;&#60;&#62;")},
    {"QuotEntity", QStringLiteral("a&quot;b"), QStringLiteral("a&#34;b")},
    {"QuotAtEnd", QStringLiteral("&quot"), QStringLiteral("&#38;quot")},
    {"OtherEntityEscaped", QStringLiteral("&amp;"), QStringLiteral("&#38;amp;")},
    {"TabAndApostropheKept", QStringLiteral("a\t'b'"), QStringLiteral("a\t'b'")},
    {"Empty", QString(), QString()},
};

class XMLEscape : public ::testing::TestWithParam<TextCase> {};

TEST_P(XMLEscape, Escapes)
{
    EXPECT_EQ(EscapeXMLText(GetParam().text), GetParam().result);
}

// The name field becomes the test name, so every name in a table must be unique and a valid
// identifier.
INSTANTIATE_TEST_SUITE_P(Cases, XMLEscape, ::testing::ValuesIn(kEscapeCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Unescaping is one pass. It recognises the named entities lt, gt, amp and quot, matched
// case-sensitively, as well as decimal and hexadecimal references with "x" or "X". A character
// decoded from a reference is never read again, so "&#38;#65;" gives "&#65;". A reference above
// the basic plane becomes a surrogate pair, up to 1114111. An ampersand that opens no complete
// reference, or a reference with no semicolon after it, stays as it is.
const TextCase kUnescapeCases[] = {
    {"Quot", QStringLiteral("&quot;"), QStringLiteral("\"")},
    {"OnePassOnly", QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
    {"Named", QStringLiteral("&lt;&gt;&amp;&quot;"), QStringLiteral("<>&\"")},
    {"NamedIsCaseSensitive", QStringLiteral("&LT;&apos;"), QStringLiteral("&LT;&apos;")},
    {"Decimal", QStringLiteral("&#65;"), QStringLiteral("A")},
    {"DecimalLeadingZeros", QStringLiteral("&#0065;"), QStringLiteral("A")},
    {"Cyrillic", QStringLiteral("&#1046;"), QStringLiteral("Ж")},
    // As other programs write them: Python's escaping writes an apostrophe "&#x27;".
    {"Hexadecimal", QStringLiteral("It&#x27;s &#X41;&#x416;&#x1F600;&#x0041;"), QString::fromUcs4(U"It's AЖ\U0001F600A")},
    {"AboveTheBasicPlane", QStringLiteral("&#128512;"), QString::fromUcs4(U"\U0001F600")},
    {"HighestCode", QStringLiteral("&#1114111;"), QString::fromUcs4(U"\U0010FFFF")},
    {"EscapedCharactersBack", QStringLiteral("&#13;&#10;&#34;&#38;&#60;&#62;"), QStringLiteral("\r\n\"&<>")},
    {"DecodedAmpersandNotReread", QStringLiteral("&#38;#65;"), QStringLiteral("&#65;")},
    {"NumberSignAtEnd", QStringLiteral("a&#"), QStringLiteral("a&#")},
    {"NoSemicolonAfter", QStringLiteral("&#65 and more"), QStringLiteral("&#65 and more")},
    {"TooShortForANumber", QStringLiteral("&#5"), QStringLiteral("&#5")},
    {"LoneAmpersand", QStringLiteral("a & b"), QStringLiteral("a & b")},
};

class XMLUnescape : public ::testing::TestWithParam<TextCase> {};

TEST_P(XMLUnescape, Unescapes)
{
    EXPECT_EQ(UnescapeXMLText(GetParam().text), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Cases, XMLUnescape, ::testing::ValuesIn(kUnescapeCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// Each reference below has its text between "&#" and ";" rejected with an EConvertError that
// quotes that text: bad hex digits, zero, one past the highest code (1114112), a number too long,
// a sign or a blank. The semicolon is looked for from the second character after "#", so in "&#;;"
// the quoted text is ";".
TEST(XMLUnescape, NumbersThatAreNoCharacterFail)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        // Hexadecimal references are read ("&#x41;" is "A"); one whose digits are not is refused.
        {"&#x4G;", "\"x4G\" is an invalid integer"},
        {"&#x;;", "\"x\" is an invalid integer"},
        {"&#0;", "\"0\" is an invalid integer"},
        {"&#1114112;", "\"1114112\" is an invalid integer"},
        {"&#99999999999999999999;", "\"99999999999999999999\" is an invalid integer"},
        {"&#-5;", "\"-5\" is an invalid integer"},
        {"&#;;", "\";\" is an invalid integer"},
        {"&#6 5;", "\"6 5\" is an invalid integer"},
    };
    // Every case must throw; reaching ADD_FAILURE means the text decoded instead.
    for (const auto& c : cases) {
        try {
            UnescapeXMLText(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " decoded";
        } catch (const EConvertError& failure) {
            EXPECT_EQ(failure.Message(), c.message) << c.text;
        }
    }
}

// Round trip over every character of the basic plane from 1 up, skipping the surrogate range
// because those are halves of pairs and not characters on their own. Code 0 is left out because
// "&#0;" is refused when read.
TEST(XMLUnescape, UndoesEscapeForEveryCharacterOfTheBasicPlane)
{
    QString all;
    for (char32_t code = 1; code < 0x10000; ++code)
        if (code < 0xD800 || code > 0xDFFF)
            all += QChar(static_cast<char16_t>(code));
    // These are a pair above the basic plane and fragments that look like broken references;
    // escaping their ampersands must bring them back literally.
    all += QString::fromUcs4(U"\U0001F600 &quo &#; &#x;");
    EXPECT_EQ(UnescapeXMLText(EscapeXMLText(all)), all);
}

// ---------------------------------------------------------------------------------------------
// Attributes of the raw text

struct PropCase {
    const char* name;
    QString text;
    QString attribute;
    QString read;       // Prop
    bool exists;        // PropExists
    QString afterWrite; // text after SetProp(attribute, "v&1")
    // The text after DeleteProp is run on the original text, not on the text left by the write.
    QString afterDelete;
};

void PrintTo(const PropCase& c, std::ostream* out)
{
    *out << c.name;
}

// Lookup matches a whole attribute name case-insensitively and only outside quoted values, so
// "Name" skips "Font.Name" and the "Name=" inside Text. A write replaces the value and spells the
// name as given ("fONT.nAME" becomes "Font.Name"). A missing attribute is appended after one blank
// unless the text is empty or already ends in a blank. A delete removes the name, the value and
// the blank after it, so deleting the last attribute keeps the blank before it. An unclosed value
// runs to the end of the text.
const PropCase kPropCases[] = {
    {"First", R"(Name="A" Left="1")", "Name", "A", true, R"(Name="v&#38;1" Left="1")", R"(Left="1")"},
    {"Last", R"(Name="A" Left="1")", "Left", "1", true, R"(Name="A" Left="v&#38;1")", R"(Name="A" )"},
    {"NameAfterFontName", R"(Font.Name="Arial" Name="Memo1")", "Name", "Memo1", true,
     R"(Font.Name="Arial" Name="v&#38;1")", R"(Font.Name="Arial" )"},
    {"OnlyFontName", R"(Font.Name="Arial")", "Name", "", false, R"(Font.Name="Arial" Name="v&#38;1")",
     R"(Font.Name="Arial")"},
    {"AnyCase", R"(fONT.nAME="Arial")", "Font.Name", "Arial", true, R"(Font.Name="v&#38;1")", ""},
    {"Missing", R"(Left="1")", "Top", "", false, R"(Left="1" Top="v&#38;1")", R"(Left="1")"},
    {"EmptyText", "", "Top", "", false, R"(Top="v&#38;1")", ""},
    {"TextEndingInBlank", R"(Left="1" )", "Top", "", false, R"(Left="1" Top="v&#38;1")", R"(Left="1" )"},
    {"EscapedValue", R"(Text="a&#13;&#10;&#34;b&#34;")", "Text", "a\r\n\"b\"", true, R"(Text="v&#38;1")", ""},
    {"EmptyValue", R"(A="" B="2")", "A", "", true, R"(A="v&#38;1" B="2")", R"(B="2")"},
    {"ValueNotClosed", R"(A="1)", "A", "1", true, R"(A="v&#38;1")", ""},
    {"NameInsideAnotherValue", R"(Text="x Name=y" Name="z")", "Name", "z", true, R"(Text="x Name=y" Name="v&#38;1")",
     R"(Text="x Name=y" )"},
    {"ExtraBlanksBetween", "A=\"1\"   B=\"2\"", "B", "2", true, "A=\"1\"   B=\"v&#38;1\"", "A=\"1\"   "},
};

class XMLProp : public ::testing::TestWithParam<PropCase> {};

TEST_P(XMLProp, ReadsWritesAndDeletes)
{
    const PropCase& c = GetParam();
    TrpXMLItem item;
    item.SetText(c.text);
    EXPECT_EQ(item.Prop(c.attribute), c.read);
    EXPECT_EQ(item.PropExists(c.attribute), c.exists);
    item.SetProp(c.attribute, QStringLiteral("v&1"));
    EXPECT_EQ(item.Text(), c.afterWrite);
    EXPECT_EQ(item.Prop(c.attribute), QStringLiteral("v&1"));
    // The text is reset so the delete is tested on the original text and not on the written one.
    item.SetText(c.text);
    item.DeleteProp(c.attribute);
    EXPECT_EQ(item.Text(), c.afterDelete);
    EXPECT_FALSE(item.PropExists(c.attribute));
}

INSTANTIATE_TEST_SUITE_P(Cases, XMLProp, ::testing::ValuesIn(kPropCases),
                         [](const ::testing::TestParamInfo<PropCase>& info) { return std::string(info.param.name); });

// Values with line breaks, quotes, markup characters, Cyrillic, a surrogate pair and edge blanks
// must come back the same after a full save and load of the document.
TEST(XMLProp, ValuesSurviveASaveAndLoad)
{
    const QString values[] = {QStringLiteral("line 1\r\nline 2"), QStringLiteral("\"quoted\" & <tagged>"),
                              QStringLiteral("Итого ≥ 5 ✓"), QString::fromUcs4(U"\U0001F600"), QStringLiteral(" blanks  ")};
    TrpXMLDocument document;
    document.Root()->SetName(QStringLiteral("r"));
    for (size_t i = 0; i < std::size(values); ++i)
        document.Root()->SetProp(QStringLiteral("P%1").arg(i), values[i]);
    TrpXMLDocument again;
    xmltest::Load(again, xmltest::Save(document));
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(again.Root()->Prop(QStringLiteral("P%1").arg(i)), values[i]);
}

// ---------------------------------------------------------------------------------------------
// The tree

TEST(XMLItem, FindItemFindsOrCreates)
{
    // FindItem matches names case-insensitively and returns the existing child; when none matches
    // it appends a new child with the name as given, empty text and this item as its parent. Find
    // gives the index, or -1.
    TrpXMLItem root;
    TrpXMLItem* b = root.Add(QStringLiteral("Bands"));
    EXPECT_EQ(root.FindItem(QStringLiteral("bands")), b);
    EXPECT_EQ(root.Find(u"BANDS"), 0);
    EXPECT_EQ(root.Find(u"pages"), -1);
    TrpXMLItem* created = root.FindItem(QStringLiteral("pages"));
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(root.Items(1), created);
    EXPECT_EQ(created->Name(), QStringLiteral("pages"));
    EXPECT_EQ(created->Text(), QString());
    EXPECT_EQ(created->Parent(), &root);
}

// AddItem and InsertItem take the item out of its old parent. AddItem on the same parent moves the
// item to the end. Making an item a child of itself or of its own descendant throws logic_error.
TEST(XMLItem, AddItemMovesAndInsertItemPlaces)
{
    TrpXMLItem first;
    TrpXMLItem second;
    TrpXMLItem* a = first.Add(QStringLiteral("a"));
    first.Add(QStringLiteral("b"));
    second.Add(QStringLiteral("c"));
    second.InsertItem(0, a);
    EXPECT_EQ(xmltest::Dump(first), "{b}");
    EXPECT_EQ(xmltest::Dump(second), "{a,c}");
    EXPECT_EQ(a->Parent(), &second);
    second.AddItem(a); // the same parent: to the end
    EXPECT_EQ(xmltest::Dump(second), "{c,a}");
    EXPECT_EQ(a->Root(), &second);
    EXPECT_EQ(second.IndexOf(a), 1);
    EXPECT_EQ(first.IndexOf(a), -1);

    auto loose = std::make_unique<TrpXMLItem>();
    loose->SetName(QStringLiteral("d"));
    // release hands the ownership to second; the delete further down shows the child is then
    // unlinked from its parent when destroyed.
    second.InsertItem(1, loose.release());
    EXPECT_EQ(xmltest::Dump(second), "{c,d,a}");
    delete second.Items(1); // an item destroyed leaves its parent
    EXPECT_EQ(xmltest::Dump(second), "{c,a}");
    EXPECT_THROW(a->AddItem(&second), std::logic_error);
    EXPECT_THROW(a->AddItem(a), std::logic_error);
}

TEST(XMLItem, IndexOutsideTheChildrenFails)
{
    TrpXMLItem root;
    root.Add();
    // Items checks its index against Count in both directions, and the message quotes the bad
    // index.
    EXPECT_EQ(MessageOf([&] { root.Items(1); }), "List index (1) out of bounds");
    EXPECT_EQ(MessageOf([&] { root.Items(-1); }), "List index (-1) out of bounds");
}

// Clear always drops the children, but it marks the item as not loaded only when the item is
// unloadable.
TEST(XMLItem, ClearUnloadsAnUnloadableItem)
{
    TrpXMLItem item;
    item.Add();
    item.Clear();
    EXPECT_TRUE(item.Loaded());
    item.SetUnloadable(true);
    item.Add();
    item.Clear();
    EXPECT_EQ(item.Count(), 0);
    EXPECT_FALSE(item.Loaded());
}

// ---------------------------------------------------------------------------------------------
// Values as attribute text

class XMLVariantText : public testsupport::UnderLocale {};

// Integers print in full. Doubles print with up to 15 significant digits, so 1/3 gives
// 0.333333333333333, and large ones print with an "E" exponent. A date-time gives only its date,
// so the 0.75 of a day is dropped. Strings are escaped, booleans give 1 and 0, and empty, null and
// the object value give empty text.
TEST_P(XMLVariantText, GivesTheTextOfEachKind)
{
    EXPECT_EQ(VariantToXMLText(Variant(int32_t{-42})), QStringLiteral("-42"));
    EXPECT_EQ(VariantToXMLText(Variant(int64_t{1} << 40)), QStringLiteral("1099511627776"));
    EXPECT_EQ(VariantToXMLText(Variant(1.5)), QStringLiteral("1.5"));
    EXPECT_EQ(VariantToXMLText(Variant(1.0 / 3)), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(VariantToXMLText(Variant(1e20)), QStringLiteral("1E20"));
    EXPECT_EQ(VariantToXMLText(Variant::FromDateTime(EncodeDate(2024, 3, 5) + 0.75)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(VariantToXMLText(Variant(QStringLiteral("a < \"b\""))), QStringLiteral("a &#60; &#34;b&#34;"));
    EXPECT_EQ(VariantToXMLText(Variant(true)), QStringLiteral("1"));
    EXPECT_EQ(VariantToXMLText(Variant(false)), QStringLiteral("0"));
    EXPECT_EQ(VariantToXMLText(Variant()), QString());
    EXPECT_EQ(VariantToXMLText(Variant::NullValue()), QString());
    EXPECT_EQ(VariantToXMLText(Variant::FromObject(0x10001)), QString());

    // Given settings replace the decimal separator and the date layout: "dd/mm/yyyy" is written
    // with "." as its separator, and the negative day count -1.5 gives 29.12.1899.
    FormatSettings russian;
    russian.DecimalSeparator = u',';
    russian.DateSeparator = u'.';
    russian.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    EXPECT_EQ(VariantToXMLText(Variant(1.5), russian), QStringLiteral("1,5"));
    EXPECT_EQ(VariantToXMLText(Variant::FromDateTime(EncodeDate(2024, 3, 5)), russian), QStringLiteral("05.03.2024"));
    EXPECT_EQ(VariantToXMLText(Variant::FromDateTime(-1.5), russian), QStringLiteral("29.12.1899"));
}

DAX_INSTANTIATE_UNDER_LOCALES(XMLVariantText);

} // namespace
