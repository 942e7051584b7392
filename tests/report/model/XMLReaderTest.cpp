// The reader of the report XML dialect: bytes to tree and attribute text, or the failure.

#include "XMLTestSupport.h"
#include "LongStream.h"
#include "PeakMemory.h"

#include "report/core/ScriptErrors.h"
#include "report/model/rpXML.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryFile>

#include <ostream>
#include <string>

namespace {

using xmltest::kHeader;
using xmltest::Load;

struct ReaderCase {
    const char* name;
    QByteArray bytes;   // after the header unless the case brings its own
    std::string tree;   // Dump of the root, or "error: ..."
    bool ownHeader = false;
};

void PrintTo(const ReaderCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kInvalid = "error: Invalid file format";

const ReaderCase kReaderCases[] = {
    {"NameAndSlash", "<page/>", "page"},
    {"AttributeAndSlash", R"(<item a="1"/>)", R"(item[a="1"])"},
    {"BlankBeforeSlashStays", R"(<item a="1" />)", R"(item[a="1" ])"},
    {"OneBlankBeforeCloseDropped", R"(<item a="1" ><b/></item>)", R"(item[a="1"]{b})"},
    {"OnlyOneBlankDropped", R"(<item a="1"  ><b/></item>)", R"(item[a="1" ]{b})"},
    {"NameEndingInTwoSlashes", "<a//>", "a/"},
    {"ChildrenInOrder", "<r><a/><b x=\"1\"/><c><d/></c></r>", R"(r{a,b[x="1"],c{d}})"},
    {"CharacterDataSkipped", "<a>text<b/>more\r\n  </a>", "a{b}"},
    {"EndTagDiffersOnlyInCase", "<Page><b/></PAGE>", "Page{b}"},
    {"EndTagOfAnotherElement", "<a><b></a></b>", kInvalid},
    {"TextAfterLastTag", "<a/>trailing text", "a"},
    {"ElementsAfterRootIgnored", "<a/><b/>", "a"},
    {"OpenAtEndOfStream", "<a><b><c/>", "a{b{c}}"},
    {"LessThanInsideTag", "<a x=\"<\"/>", kInvalid},
    {"EndOfStreamInsideTag", "<a><b x=\"1\"", kInvalid},
    {"CommentWithDashesSkipped", "<a><!-- x - y -- z --><b/></a>", "a{b}"},
    {"CommentHoldsTags", "<a><!-- <b/> <c> --><d/></a>", "a{d}"},
    {"ThreeDashesDoNotClose", "<a><!-- x ---><b/>--><c/></a>", "a{c}"},
    {"FiveDashesClose", "<a><!-- x -----><b/></a>", "a{b}"},
    {"CommentOpenAtEnd", "<a><b/><!-- never closed <c/>", "a{b}"},
    {"CommentBeforeHeader", "<!-- first -->" + kHeader + "<a/>", "a", true},
    {"HeaderOnly", "", ""},
    {"EndTagWhereRootBelongs", "</a>", kInvalid},
    {"EmptyNameWhereRootBelongs", "< x=\"1\">", kInvalid},
    {"EmptyNameEndsParent", "<a><b/>< x><c/>", "a{b}"},
    {"NoHeader", "<a/>", kInvalid, true},
    {"EmptyStream", "", kInvalid, true},
    {"WrongHeaderName", "<?xnl version=\"1.0\"?><a/>", kInvalid, true},
    {"HeaderOfOtherVersion", "<?xml version=\"1.1\" encoding=\"utf-8\"?><a t=\"\xD0\x96\"/>", "a[t=\"\xD0\x96\"]", true},
    {"AnsiElementName", "<\xCF\xF0\xE8\xE1\xEE\xF0 x=\"1\"/>", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB1\xD0\xBE\xD1\x80[x=\"1\"]"},
    {"MarkerReadWithChildren", "<a><p  ld=\"0\"><c/></p></a>", "a{p+{c}}"},
    {"MarkerAnyCase", "<a><p x=\"1\" LD=\"0\"><c/></p></a>", "a{p[x=\"1\"]+{c}}"},
    {"MarkerTwiceLastIsRemoved", "<a><p x ld=\"0\" ld=\"0\"><c/></p></a>", "a{p[x ld=\"0\"]+{c}}"},
    {"MarkerNeedsBlank", "<a><p ld=\"0\"/></a>", "a{p[ld=\"0\"]}"},
    {"RawTextKept", "<a Font.Name=\"x\"\r\n  Name=\"&#34;y&amp;\"/>", "a[Font.Name=\"x\"\r\n  Name=\"&#34;y&amp;\"]"},
};

class XMLReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(XMLReaderCases, ReadsTreeOrFails)
{
    const ReaderCase& c = GetParam();
    EXPECT_EQ(Load(c.ownHeader ? c.bytes : kHeader + c.bytes), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Edges, XMLReaderCases, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(XMLReader, OldHeaderTakesAttributeTextAsWindows1251)
{
    const QByteArray cp1251 = "<a t=\"\xCF\xF0\xE8\xE2\xE5\xF2\"/>"; // Привет
    TrpXMLDocument old;
    EXPECT_EQ(Load(old, "<?xml version=\"1.0\"?>" + cp1251), "a[t=\"Привет\"]");
    EXPECT_TRUE(old.OldVersion());
    EXPECT_EQ(old.Root()->Prop(u"t"), QStringLiteral("Привет"));

    TrpXMLDocument current;
    EXPECT_EQ(Load(current, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><a t=\"Привет\"/>"),
              "a[t=\"Привет\"]");
    EXPECT_FALSE(current.OldVersion());
    // The same Windows-1251 bytes under the current header are not UTF-8.
    TrpXMLDocument misread;
    EXPECT_EQ(Load(misread, kHeader + cp1251), "a[t=\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"]");
}

TEST(XMLReader, OldDocumentSavesInCurrentFormat)
{
    TrpXMLDocument document;
    Load(document, "<?xml version=\"1.0\"?><a t=\"\xC0\"/>");
    EXPECT_EQ(xmltest::Save(document), kHeader + "<a t=\"\xD0\x90\"/>");
}

TEST(XMLReader, NestingUpToTheLimit)
{
    QByteArray deep = kHeader;
    for (int i = 0; i < kMaxXMLDepth; ++i)
        deep += "<a>";
    TrpXMLDocument document;
    ASSERT_EQ(Load(document, deep).substr(0, 4), "a{a{");
    int depth = 0;
    for (const TrpXMLItem* item = document.Root(); item; item = item->Count() ? item->Items(0) : nullptr)
        ++depth;
    EXPECT_EQ(depth, kMaxXMLDepth);
    EXPECT_EQ(Load(deep + "<a/>"), kInvalid);
    EXPECT_EQ(Load(deep + "<a>"), kInvalid);
}

TEST(XMLReader, TagLongerThanTheLimit)
{
    const QByteArray atLimit = kHeader + "<a x=\"" + QByteArray(kMaxXMLTagLength - 6, 'y') + "\">";
    TrpXMLDocument document;
    auto stream = xmltest::Stream(atLimit);
    document.LoadFromStream(*stream);
    EXPECT_EQ(document.Root()->Text().size(), kMaxXMLTagLength - 2);
    const QByteArray overLimit = kHeader + "<a x=\"" + QByteArray(kMaxXMLTagLength - 5, 'y') + "\">";
    EXPECT_EQ(Load(overLimit), kInvalid);
}

// Reads the bytes after the header with a memory limit of `limit`.
std::string ReadLimited(const QByteArray& bytes, qint64 limit, bool readChildren)
{
    QBuffer buffer;
    buffer.setData(kHeader + bytes);
    buffer.open(QIODevice::ReadOnly);
    TrpXMLReader reader(&buffer);
    reader.SetMemoryLimit(limit);
    TrpXMLItem root;
    try {
        reader.ReadHeader();
        reader.ReadRootItem(root, readChildren);
    } catch (const platform::Exception& failure) {
        return "error: " + failure.Message();
    }
    return xmltest::Dump(root);
}

// What a file past the memory a load may keep is refused with: the limit, not a broken file.
std::string TooLarge(qint64 limit)
{
    return "error: Файл не открыт: прочитанное из него заняло бы в памяти больше " +
           std::to_string((limit + 1048575) / 1048576) + " МБ";
}

TEST(XMLReader, ElementsKeptInMemoryAreLimited)
{
    // Each element counts its tag's bytes and its share of the tree.
    const qint64 element = 1 + kXMLElementCost; // "r" or "c/"
    const QByteArray tenChildren = "<r>" + QByteArray("<c/>").repeated(10) + "</r>";
    EXPECT_EQ(ReadLimited(tenChildren, element + 10 * (element + 1), true), "r{c,c,c,c,c,c,c,c,c,c}");
    EXPECT_EQ(ReadLimited(tenChildren, element + 10 * (element + 1) - 1, true), TooLarge(element + 10 * (element + 1) - 1));
    // Children dropped by partial loading free their share: many unloadable pages fit where
    // all of them in memory would not.
    const QByteArray page = "<p  ld=\"0\">" + QByteArray("<c/>").repeated(10) + "</p>";
    const QByteArray pages = "<r>" + page.repeated(40) + "</r>";
    EXPECT_EQ(ReadLimited(pages, 4000, true), TooLarge(4000));
    EXPECT_EQ(ReadLimited(pages, 4000, false).substr(0, 9), "r{p-,p-,p");
}

// The bounds of the root's children: each counts the elements it keeps below it, at any depth,
// and refuses the one past its bound with its message ("Invalid file format" without one); a
// child no bound names takes the bound without a name. A name the root holds twice counts its
// elements together, and the bound without a name counts the root's own children too, so that
// no part of a file escapes its bound by coming often. Children read only to be dropped
// (deferred, or left in the stream by partial loading) are not kept and do not count.
TEST(XMLReader, ElementsKeptBelowARootChildAreBounded)
{
    const std::vector<TrpXMLElementLimit> kLimits = {
        {QStringLiteral("pages"), 3, QStringLiteral("too many pages")},
        {QStringLiteral("list"), 4, QStringLiteral("too many entries")},
        {QString(), 3, QString()},
    };
    const struct {
        const char* name;
        QByteArray bytes;
        std::string tree;
        bool partial = false;
    } kCases[] = {
        {"at the bounds", "<r><list><e><e/></e><e/><e/></list><x><y/></x></r>", "r{list{e{e},e,e},x{y}}"},
        {"one more at any depth", "<r><list><e><e/></e><e><e/></e><e/></list></r>", "error: too many entries"},
        {"letter case ignored", "<r><LIST><e/><e/><e/><e/><e/></LIST></r>", "error: too many entries"},
        {"a name held twice counts together", "<r><list><e/><e/><e/></list><list><e/><e/></list></r>",
         "error: too many entries"},
        {"a child no bound names", "<r><x><y/><y/><y/></x></r>", kInvalid},
        {"children no bound names count together", "<r><x><y/></x><z><y/></z></r>", kInvalid},
        {"the root's own children at the bound", "<r><x/><list/><list/></r>", "r{x,list,list}"},
        {"one child of the root more", "<r><x/><list/><list/><list/></r>", kInvalid},
        {"deferred children do not count", "<r><pages><p><c/><c/><c/><c/></p><p/><p/></pages></r>", "r{pages{p,p,p}}"},
        {"deferred: one page more", "<r><pages><p/><p/><p/><p/></pages></r>", "error: too many pages"},
        {"partial loading drops children", "<r><pages><p  ld=\"0\"><c/><c/><c/><c/></p></pages></r>", "r{pages{p-}}", true},
    };
    for (const auto& item : kCases) {
        TrpXMLDocument document;
        document.SetElementLimits(kLimits);
        auto stream = xmltest::Stream(kHeader + item.bytes);
        std::string tree;
        try {
            if (item.partial)
                document.LoadFromStream(std::move(stream), true);
            else
                document.LoadFromStream(std::move(stream), false, QStringLiteral("pages"));
            tree = xmltest::Dump(*document.Root());
        } catch (const platform::Exception& failure) {
            tree = "error: " + failure.Message();
        }
        EXPECT_EQ(tree, item.tree) << item.name;
    }
}

TEST(XMLReader, FailedLoadLeavesTheDocumentAsItWas)
{
    TrpXMLDocument document;
    ASSERT_EQ(Load(document, kHeader + "<a><b/></a>"), "a{b}");
    TrpXMLItem* root = document.Root();
    EXPECT_EQ(Load(document, kHeader + "<c><d></c>"), kInvalid);
    EXPECT_EQ(xmltest::Dump(*document.Root()), "a{b}");
    EXPECT_EQ(document.Root(), root);
}

TEST(XMLReader, ReaderLeavesStreamAfterLastTag)
{
    QBuffer buffer;
    buffer.setData(kHeader + "<a><b/></a>  <next/>");
    buffer.open(QIODevice::ReadOnly);
    {
        TrpXMLReader reader(&buffer);
        reader.ReadHeader();
        TrpXMLItem item;
        ASSERT_TRUE(reader.ReadRootItem(item, true));
        EXPECT_EQ(xmltest::Dump(item), "a{b}");
        EXPECT_EQ(reader.Position(), kHeader.size() + 11);
    }
    EXPECT_EQ(buffer.pos(), kHeader.size() + 11);
    TrpXMLReader again(&buffer);
    TrpXMLItem next;
    ASSERT_TRUE(again.ReadRootItem(next, true));
    EXPECT_EQ(next.Name(), QStringLiteral("next"));
    TrpXMLItem end;
    EXPECT_FALSE(again.ReadRootItem(end, true));
    EXPECT_EQ(end.Name(), QString());
}

TEST(XMLReader, ReadsAcrossBufferBoundaries)
{
    // Tags and comments that straddle the 4096-byte blocks read as any other.
    QByteArray bytes = kHeader + "<r>";
    for (int i = 0; i < 600; ++i)
        bytes += "<item n=\"" + QByteArray::number(i) + "\"/><!-- -- " + QByteArray(i % 7, '-') + " -->";
    bytes += "</r>";
    TrpXMLDocument document;
    Load(document, bytes);
    ASSERT_EQ(document.Root()->Count(), 600);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(document.Root()->Items(i)->Prop(u"n"), QString::number(i));
}

} // namespace

// A long value of hexadecimal digits (a picture) reads and writes back byte for byte, whatever
// stands around it, and gives its bytes and its digits as any value does.
struct LongDigitsCase {
    const char* name;
    QByteArray tag; // the element, "@" standing for the long digits
    QByteArray digits;
    bool digitsOnly; // the value is the digits alone
    // 1: held as its bytes while read (half the memory of its digits), in either case of letters
    // at the same cost; 0: read as a text; -1: not looked at.
    int held = -1;
};

void PrintTo(const LongDigitsCase& c, std::ostream* out)
{
    *out << c.name;
}

QByteArray Digits(qsizetype count, const char* alphabet)
{
    QByteArray digits(count, Qt::Uninitialized);
    uint32_t state = 7;
    for (qsizetype i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        digits[i] = alphabet[state >> 28];
    }
    return digits;
}

const QByteArray kUpper = Digits(300000, "0123456789ABCDEF");

class XMLLongDigits : public ::testing::TestWithParam<LongDigitsCase> {};

TEST_P(XMLLongDigits, ReadAndWriteBackByteForByte)
{
    const LongDigitsCase& c = GetParam();
    QByteArray tag = c.tag;
    tag.replace("@", c.digits);
    const QByteArray file = kHeader + "<r><x a=\"1\"/>" + tag + "<z/></r>";
    for (const bool partial : {false, true}) {
        // Loaded without looking at the whole texts, which would put the digits back.
        TrpXMLDocument document;
        document.LoadFromStream(xmltest::Stream(file), partial);
        TrpXMLItem* item = document.Root()->Items(1);
        if (c.held >= 0) {
            EXPECT_EQ(item->HeldAt() >= 0, c.held == 1);
            EXPECT_EQ(item->HeldBytes().size(), c.held == 1 ? c.digits.size() / 2 : 0);
        }
        if (c.digitsOnly) {
            EXPECT_EQ(item->HexProp(u"s"), QByteArray::fromHex(c.digits.first(c.digits.size() & ~1)));
            EXPECT_TRUE(item->IsHexProp(u"s"));
        }
        EXPECT_EQ(xmltest::Save(document), file);
        if (c.digitsOnly) {
            EXPECT_EQ(item->Prop(u"s").toLatin1(), c.digits);
        }
        EXPECT_EQ(item->Prop(u"b"), QStringLiteral("я"));
        EXPECT_EQ(xmltest::Save(document), file);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XMLLongDigits,
    ::testing::Values(LongDigitsCase{"Upper", "<p a=\"я\" s=\"@\" b=\"я\"/>", kUpper, true, 1},
                      LongDigitsCase{"OddCount", "<p b=\"я\" s=\"@\"/>", kUpper + "A", true},
                      LongDigitsCase{"Lower", "<p s=\"@\" b=\"я\"/>", Digits(200000, "0123456789abcdef"), true, 1},
                      // A text of digits whose letters change case is no picture: read as any text.
                      LongDigitsCase{"MixedCase", "<p s=\"@\" b=\"я\"/>", Digits(200000, "0123456789abcDEF"), true, 0},
                      LongDigitsCase{"EndsInALetter", "<p s=\"@G\" b=\"я\"/>", kUpper + "A", false},
                      LongDigitsCase{"TwoValues", "<p s=\"@\" t=\"@\" b=\"я\"/>", kUpper + "A", true},
                      LongDigitsCase{"WithReferences", "<p s=\"@&#65;\" b=\"я\"/>", kUpper + "A", false},
                      LongDigitsCase{"WithChildren", "<p s=\"@\" b=\"я\"><c/></p>", kUpper + "A", true},
                      LongDigitsCase{"LikeTheMarker", "<p b=\"я\" ld=\"@0\"><c/></p>", kUpper + "A", false},
                      LongDigitsCase{"Unloadable", "<p b=\"я\" s=\"@\" ld=\"0\"><c/></p>", kUpper + "A", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMLReader, LongDigitsKeepTheBoundsOfTheWholeTag)
{
    // The digits count for the memory a load may keep as they would whole.
    const QByteArray file = kHeader + "<r><p s=\"" + kUpper + "A\"/></r>";
    auto stream = xmltest::Stream(file);
    TrpXMLReader reader(stream.get());
    reader.SetMemoryLimit(kUpper.size());
    reader.ReadHeader();
    TrpXMLItem root;
    EXPECT_THROW(reader.ReadRootItem(root, true), EReadError);
}

namespace {

// Whether two streams hold the same bytes (files too long to hold whole).
bool SameBytes(QIODevice& a, QIODevice& b)
{
    if (a.size() != b.size() || !a.seek(0) || !b.seek(0))
        return false;
    for (;;) {
        const QByteArray x = a.read(1 << 20);
        const QByteArray y = b.read(1 << 20);
        if (x != y)
            return false;
        if (x.isEmpty())
            return true;
    }
}

} // namespace

// A value of digits longer than any a file carries (a picture past what a report holds) is
// neither refused nor kept whole: its first bytes and its length are, the rest of its digits
// are passed over where they stand once they have been read to check them (the reader knows
// the value is too long before it holds any of it: the load grows by far less than the value),
// and everything around it loads. Written again it comes out byte for byte as it was read; one
// that turns out not to be digits after all is refused.
TEST(XMLReader, DigitsPastWhatAValueKeepsAreCountedNotKept)
{
    const qint64 length = kMaxHeldValueBytes + 4097;
    const QByteArray head = kHeader + "<r><x a=\"1\"/><p b=\"я\" s=\"0123456789ABCDEF";
    const QByteArray tail = "\" t=\"2\"/><z/></r>";
    const qint64 size = head.size() - 16 + 2 * length + tail.size();
    QByteArray start = QByteArray::fromHex("0123456789ABCDEF");
    start.append(kCutValueStartBytes - start.size(), '\0');
    TrpXMLDocument document;
    ASSERT_TRUE(testsupport::ResetPeakResident());
    const uint64_t before = testsupport::PeakResidentBytes();
    document.LoadFromStream(std::make_unique<testsupport::LongStream>(head, size, '0', tail), false);
    const uint64_t grown = testsupport::PeakGrowth(before);
    EXPECT_LT(grown, static_cast<uint64_t>(kMaxHeldValueBytes / 8)) << "the load grew by " << grown / 1048576 << " MB";
    ASSERT_EQ(document.Root()->Count(), 3);
    const TrpXMLItem* item = document.Root()->Items(1);
    EXPECT_EQ(item->HeldLength(), length);
    EXPECT_EQ(item->HeldBytes(), start);
    EXPECT_EQ(item->HexProp(u"s"), start);
    EXPECT_EQ(item->Prop(u"b"), QStringLiteral("я"));
    EXPECT_EQ(item->Prop(u"t"), QStringLiteral("2"));
    EXPECT_EQ(document.Root()->Items(2)->Name(), QStringLiteral("z"));
    QTemporaryFile saved;
    ASSERT_TRUE(saved.open());
    document.SaveToStream(saved);
    testsupport::LongStream original(head, size, '0', tail);
    EXPECT_TRUE(SameBytes(saved, original));

    testsupport::LongStream notDigits(head, size, '0', "G" + tail);
    TrpXMLDocument refused;
    EXPECT_THROW(refused.LoadFromStream(notDigits), TrpInvalidXMLException);
}

// How long a value a load holds whole is set for the load (a prepared report holds no picture
// longer than a report does): a value of exactly that many bytes is held, one a byte longer
// keeps only its first bytes and its length, and either is written again as it was read (the
// one cut short copied from where it stands).
TEST(XMLReader, AValuePastTheLoadsLimitKeepsItsFirstBytesOnly)
{
    constexpr qint64 kLimit = 100000;
    const struct {
        const char* name;
        qint64 bytes;
        qint64 held; // of them kept in memory
    } kValues[] = {
        {"at the limit", kLimit, kLimit},
        {"a byte past it", kLimit + 1, kCutValueStartBytes},
        {"three times it", 3 * kLimit, kCutValueStartBytes},
    };
    for (const auto& value : kValues) {
        SCOPED_TRACE(value.name);
        QByteArray bytes(value.bytes, '\0');
        for (qint64 i = 0; i < value.bytes; ++i)
            bytes[i] = static_cast<char>(i * 13 % 251);
        const QByteArray file = kHeader + "<r><p s=\"" + bytes.toHex().toUpper() + "\" t=\"2\"/><z/></r>";
        TrpXMLDocument document;
        document.SetHeldValueLimit(kLimit);
        document.LoadFromStream(xmltest::Stream(file), false);
        ASSERT_EQ(document.Root()->Count(), 2);
        const TrpXMLItem* item = document.Root()->Items(0);
        EXPECT_EQ(item->HeldLength(), value.bytes);
        EXPECT_TRUE(item->HeldBytes() == bytes.left(value.held)) << item->HeldBytes().size();
        EXPECT_EQ(item->Prop(u"t"), QStringLiteral("2"));
        QBuffer saved;
        saved.open(QIODevice::WriteOnly);
        document.SaveToStream(saved);
        EXPECT_TRUE(saved.data() == file);
    }
}

// A value of digits longer than a load holds whole is read ahead to where its digits end before
// any of it is held: one the stream ends inside, or one that holds anything but digits before
// its end past what is held whole (a damaged picture: one digit made a letter), is refused there,
// at the byte where it is wrong, with hardly more memory than the read takes; one that stops
// being digits within what is held whole is a text and loads as one. (A damaged one was held
// whole, put back as its digits and taken as a text many times its size before its tag was
// refused.)
TEST(XMLReader, ALongValueCutShortOrNotDigitsIsRefusedWhereItIsWrong)
{
    constexpr qint64 kLimit = 100000; // bytes held whole: 200000 digits
    constexpr qint64 kDigits = 4 * 1024 * 1024;
    const QByteArray head = kHeader + "<r><x a=\"1\"/><p b=\"я\" s=\"";
    const QByteArray tail = "\" t=\"2\"/><z/></r>";
    using Fault = TrpInvalidXMLException::Fault;
    struct Case {
        const char* name;
        QByteArray head;  // the stream's bytes up to the digits that fill it
        qint64 size;
        QByteArray tail;
        Fault fault;      // Unknown: it loads
        qint64 position;  // where the refusal says it is wrong
        qint64 limit = kLimit;
    };
    const QByteArray within = head + QByteArray(150000, '0') + "G";
    const QByteArray past = head + QByteArray(500000, '0') + "G";
    const QByteArray text = head + QByteArray(150000, '0') + " слово\" u=\"";
    const QByteArray textTail = "\"/><z/></r>";
    const Case kCases[] = {
        {"the stream ends inside it", head, head.size() + kDigits, "", Fault::EndInValue, head.size() + kDigits},
        // 64 MiB of digits that a load would hold whole, had it not seen that the stream ends in one.
        {"the stream ends inside it within what is held whole", head, head.size() + 64 * 1024 * 1024 + 1, "",
         Fault::EndInValue, head.size() + 64 * 1024 * 1024 + 1, kMaxHeldValueBytes},
        {"a letter within what is held whole", within, head.size() + kDigits, tail, Fault::NotDigits, within.size() - 1},
        {"a letter past what is held whole", past, head.size() + kDigits, tail, Fault::NotDigits, past.size() - 1},
        {"a text that starts with digits", text, text.size() + kDigits + textTail.size(), textTail, Fault::Unknown, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TrpXMLDocument document;
        document.SetHeldValueLimit(c.limit);
        ASSERT_TRUE(testsupport::ResetPeakResident());
        const uint64_t before = testsupport::PeakResidentBytes();
        try {
            document.LoadFromStream(std::make_unique<testsupport::LongStream>(c.head, c.size, '0', c.tail), false);
            EXPECT_EQ(c.fault, Fault::Unknown) << "loaded";
        } catch (const TrpInvalidXMLException& refused) {
            EXPECT_EQ(refused.Message(), "Invalid file format");
            EXPECT_EQ(static_cast<int>(refused.WhatIsWrong()), static_cast<int>(c.fault));
            EXPECT_EQ(refused.Position(), c.position);
        }
        const uint64_t grown = testsupport::PeakGrowth(before);
        EXPECT_LT(grown, static_cast<uint64_t>(kDigits / 2)) << "the load grew by " << grown / 1048576 << " MB";
        if (c.fault == Fault::Unknown) {
            ASSERT_EQ(document.Root()->Count(), 3);
            const TrpXMLItem* item = document.Root()->Items(1);
            EXPECT_EQ(item->Prop(u"s"), QString(150000, u'0') + QStringLiteral(" слово"));
            EXPECT_EQ(item->HeldLength(), kDigits / 2);
            EXPECT_EQ(item->Prop(u"b"), QStringLiteral("я"));
        }
    }
}
