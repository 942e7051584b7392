/*
 * Checks the script interpreter through its public surface: the symbol table and its parent chain,
 * compile errors with their places, long operator chains, malformed program trees, calls from
 * native code, stopping a run, Evaluate, string literals, script objects, limits and parsing
 * helpers. Most tests create a script with NewScript for a named syntax, give it text with
 * SetSource, Compile it, and then Execute it, call into it or evaluate in it. Output is read
 * either from the text RunScript returns or from the lines of a RecordingUi alive during the run.
 * Params and Element build and read zero-based one-dimensional Variant arrays, the form
 * CallFunction takes its arguments in.
 */
#include "ScriptTestSupport.h"
#include "TestClasses.h"

#include "LargeStack.h"

#include "platform/DateTime.h"
#include "report/script/sc_iexpression.h"
#include "report/script/sc_iinterpreter_statements.h"
#include "report/script/sc_itools.h"
#include "report/script/sc_itools_types.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <thread>

using scripttest::NewScript;
using scripttest::RecordingUi;
using scripttest::RunScript;
using scripttest::SetSource;

namespace {

// Runs source with the test classes registered.
std::string RunWithObjects(const QString& language, const QString& source, scripttest::TestObjects& objects)
{
    // The test classes are registered before the source is compiled, so scripts can name them as
    // types.
    return RunScript(language, source, [&objects](TscScript& script) { objects.Register(script); });
}

// Builds a one-dimensional Variant array with bounds 0..n-1, e.g. 0..2 for three values, filled in
// list order.
Variant Params(std::initializer_list<Variant> values)
{
    const VariantArrayBound bounds[] = {{0, static_cast<int32_t>(values.size()) - 1}};
    Variant array = Variant::CreateArray(bounds);
    int32_t i = 0;
    for (const Variant& value : values) {
        const int32_t index[] = {i++};
        array.SetArrayItem(index, value);
    }
    return array;
}

Variant Element(const Variant& array, int32_t i)
{
    const int32_t index[] = {i};
    return array.ArrayItem(index);
}

} // namespace

// --- Symbol table and registration -----------------------------------------------------------

TEST(SymbolTable, NewestOfEqualNamesIsFoundFoldingCaseBeyondAscii)
{
    TscScript script;
    // A name with Cyrillic letters is found under a different case, so case folding is not limited
    // to ASCII.
    TscVariable* first = script.AddItem(QStringLiteral("Ёлка"), std::make_unique<TscVariable>(u"Ёлка"_qs, fvtInt, u"Integer"_qs));
    EXPECT_EQ(script.Find(QStringLiteral("ёЛКА")), first);
    // A second item whose name differs only in case is added, and Find returns the newest.
    TscVariable* second = script.AddItem(QStringLiteral("ёлка"), std::make_unique<TscVariable>(u"ёлка"_qs, fvtInt, u"Integer"_qs));
    EXPECT_EQ(script.Find(QStringLiteral("ЁЛКА")), second);
    // Remove hands ownership of the item back to the caller, and the older item becomes visible
    // again.
    std::unique_ptr<TscObject> taken = script.Remove(second);
    EXPECT_EQ(taken.get(), second);
    EXPECT_EQ(script.Find(QStringLiteral("ёлка")), first);
    // Lookups go on in the parent, local ones do not.
    TscScript child(&script);
    EXPECT_EQ(child.Find(QStringLiteral("ёлка")), first);
    EXPECT_EQ(child.FindLocal(QStringLiteral("ёлка")), nullptr);
}

TEST(SymbolTable, ModuleObjectsAreNoValues)
{
    // An empty name finds nothing. ShowMessage is registered as a module object but is not a class
    // variable that holds a value.
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    EXPECT_EQ(script->FindLocal(QString()), nullptr);
    EXPECT_NE(script->FindLocal(QStringLiteral("ShowMessage")), nullptr);
    EXPECT_EQ(dynamic_cast<TscClassVariable*>(script->FindLocal(QStringLiteral("ShowMessage"))), nullptr);
}

TEST(SymbolTable, EnumsAndSets)
{
    TscScript script;
    // Spaces around the enum names are trimmed. Enum values count 0, 1, 2, while a set's names get
    // the bits 1, 2 and 4.
    script.AddEnum(QStringLiteral("TColor3"), QStringLiteral("clRed, clGreen ,clBlue"));
    script.AddEnumSet(QStringLiteral("TStyle3"), QStringLiteral("fsBold,fsItalic,fsUnderline"));
    const struct {
        const char* name;
        int32_t value;
        const char* type;
    } expected[] = {{"clRed", 0, "TColor3"},     {"clGreen", 1, "TColor3"},   {"clBlue", 2, "TColor3"},
                    {"fsBold", 1, "TStyle3"},    {"fsItalic", 2, "TStyle3"},  {"fsUnderline", 4, "TStyle3"}};
    for (const auto& e : expected) {
        TscCustomVariable* item = script.Find(QString::fromLatin1(e.name));
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(item->Typ, fvtEnum);
        EXPECT_EQ(item->TypeName, QString::fromLatin1(e.type));
        EXPECT_EQ(item->GetValue().AsInt32(), e.value) << e.name;
        // Every enum and set name is a read-only constant of its type name, and the type itself is
        // found as fvtEnum too.
        EXPECT_TRUE(item->IsReadOnly);
    }
    EXPECT_EQ(script.Find(QStringLiteral("TColor3"))->Typ, fvtEnum);
}

TEST(SymbolTable, ClearKeepsTheLibraryAndClearRTTIRemovesIt)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    script->AddVariable(QStringLiteral("Mine"), QStringLiteral("Integer"), Variant(int32_t{1}));
    SetSource(*script, QStringLiteral("var x: Integer; begin x := 1; end."));
    ASSERT_TRUE(script->Compile());
    // Clear drops both the variable added from outside and the compiled ones, and it empties the
    // statements. The library functions and types stay.
    script->Clear();
    EXPECT_EQ(script->Find(QStringLiteral("Mine")), nullptr);
    EXPECT_EQ(script->Find(QStringLiteral("x")), nullptr);
    EXPECT_NE(script->Find(QStringLiteral("ShowMessage")), nullptr);
    EXPECT_NE(script->Find(QStringLiteral("Integer")), nullptr);
    EXPECT_EQ(script->Statement()->Count(), 0);
    // ClearRTTI removes the library as well, leaving Count at 0, until AddRTTI registers it again.
    script->ClearRTTI();
    EXPECT_EQ(script->Find(QStringLiteral("ShowMessage")), nullptr);
    EXPECT_EQ(script->Find(QStringLiteral("Integer")), nullptr);
    EXPECT_EQ(script->Count(), 0);
    script->AddRTTI();
    EXPECT_NE(script->Find(QStringLiteral("ShowMessage")), nullptr);
}

TEST(SymbolTable, ClearItemsRemovesOneOwner)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    int ownerA = 0;
    int ownerB = 0;
    // AddedBy tags everything added while it is set. The ints serve only as two distinct
    // addresses.
    script->AddedBy = &ownerA;
    script->AddVariable(QStringLiteral("A1"), QStringLiteral("Integer"), Variant(int32_t{1}));
    script->AddedBy = &ownerB;
    script->AddVariable(QStringLiteral("B1"), QStringLiteral("Integer"), Variant(int32_t{1}));
    // Reset, so that later additions are tagged with no owner.
    script->AddedBy = nullptr;
    // Only the items tagged with ownerA are removed.
    script->ClearItems(&ownerA);
    EXPECT_EQ(script->Find(QStringLiteral("A1")), nullptr);
    EXPECT_NE(script->Find(QStringLiteral("B1")), nullptr);
}

TEST(SymbolTable, SetParentMovesLookupsAndTheRoot)
{
    std::unique_ptr<TscScript> main = NewScript(QStringLiteral("RireroRidoze"));
    main->AddVariable(QStringLiteral("K"), QStringLiteral("Integer"), Variant(int32_t{21}));
    TscScript child;
    child.SyntaxType = QStringLiteral("RireroRidoze");
    EXPECT_EQ(child.Find(QStringLiteral("K")), nullptr);
    // K becomes visible to child only through the parent, and Root now reports main.
    child.SetParent(main.get());
    EXPECT_EQ(child.Root(), main.get());
    SetSource(child, QStringLiteral("function F: Variant; begin Result := K * 2 end; begin end."));
    ASSERT_TRUE(child.Compile()) << child.ErrorMsg.toStdString();
    auto* f = dynamic_cast<TscProcVariable*>(child.FindLocal(QStringLiteral("F")));
    ASSERT_NE(f, nullptr);
    // The routine's own program follows the new root too.
    EXPECT_EQ(f->Prog()->Root(), main.get());
    Variant none;
    // F runs in child and finds K = 21 in main, so it returns 21 * 2 = 42.
    EXPECT_EQ(child.CallFunction2(f, none).ToInt32(), 42);

    // Neither the program itself nor one of its routines can enclose it.
    EXPECT_THROW(child.SetParent(&child), EScriptException);
    EXPECT_THROW(child.SetParent(f->Prog()), EScriptException);
    EXPECT_THROW(main->SetParent(&child), EScriptException);
    // Detaching makes child its own root again, and its routine's program follows.
    child.SetParent(nullptr);
    EXPECT_EQ(child.Root(), &child);
    EXPECT_EQ(f->Prog()->Root(), &child);
}

// --- Compiling ------------------------------------------------------------------------------

struct CompileErrorCase {
    const char* name;
    const char* language;
    const char* source;
    const char* message;
    const char* position;
    // Empty when the error lies in the main source, otherwise the name of the unit that holds it.
    const char* unit = "";
};

void PrintTo(const CompileErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class CompileErrors : public testing::TestWithParam<CompileErrorCase> {};

// Positions are "line:column" texts. A failed compile must leave the symbol count and the
// statement list as they were before it. Execute then raises EScriptError instead of running
// anything.
TEST_P(CompileErrors, ReportMessageAndPlace)
{
    const CompileErrorCase& c = GetParam();
    scripttest::TestObjects objects;
    std::unique_ptr<TscScript> script = NewScript(QString::fromLatin1(c.language));
    objects.Register(*script);
    script->OnGetUnit = [](const QString& unit, QString& text) {
        if (unit == u"bad.pas")
            text = QStringLiteral("procedure Bad;\nbegin\n  y := 1;\nend;\nbegin end.");
    };
    const int before = script->Count();
    SetSource(*script, QString::fromUtf8(c.source));
    ASSERT_FALSE(script->Compile());
    EXPECT_EQ(script->ErrorMsg.toStdString(), c.message);
    EXPECT_EQ(script->ErrorPos.toStdString(), c.position);
    EXPECT_EQ(script->ErrorUnit.toStdString(), c.unit);
    // Nothing of the failed compile stays, and the script does not run.
    EXPECT_EQ(script->Count(), before);
    EXPECT_EQ(script->Statement()->Count(), 0);
    try {
        script->Execute();
        FAIL() << "ran after a failed compile";
    } catch (const EScriptError& e) {
        EXPECT_EQ(e.Message(), "The script did not compile");
    }
}

// The cases cover RireroRidoze, R++Idirud and JScript. constant_overflows_stack shows that a
// constant evaluated at compile time by a routine that recurses without end is reported as a
// compile error.
INSTANTIATE_TEST_SUITE_P(
    Table, CompileErrors,
    testing::Values(
        CompileErrorCase{"undeclared", "RireroRidoze", "begin\n  x := 1;\nend.", "Undeclared identifier: 'x'", "2:4"},
        CompileErrorCase{"real_to_integer", "RireroRidoze", "var i: Integer;\nbegin\n  i := 1.5;\nend.",
                         "Incompatible types: 'Integer', 'Extended'", "3:3"},
        CompileErrorCase{"text_times_number", "RireroRidoze", "var v: Variant;\nbegin\n  v := 'abc' * 2;\nend.",
                         "Incompatible types", "3:15"},
        CompileErrorCase{"redeclared", "RireroRidoze", "var a: Integer;\n  a: String;\nbegin end.",
                         "Identifier redeclared: 'a'", "2:4"},
        CompileErrorCase{"unknown_type", "RireroRidoze", "var a: TNothing;\nbegin end.", "Unknown type: 'TNothing'",
                         "1:6"},
        CompileErrorCase{"literal_to_var_parameter", "RireroRidoze",
                         "procedure P(var x: Integer);\nbegin\nend;\nbegin\n  P(5);\nend.", "Variable required", "5:5"},
        CompileErrorCase{"not_enough", "RireroRidoze",
                         "procedure P(a, b: Integer);\nbegin\nend;\nbegin\n  P(1);\nend.",
                         "Not enough actual parameters", "5:4"},
        CompileErrorCase{"too_many", "RireroRidoze", "procedure P(a: Integer);\nbegin\nend;\nbegin\n  P(1, 2);\nend.",
                         "Too many actual parameters", "5:4"},
        CompileErrorCase{"constant_target", "RireroRidoze", "const C = 1;\nbegin\n  C := 2;\nend.",
                         "Left side cannot be assigned to", "3:3"},
        CompileErrorCase{"for_on_text", "RireroRidoze", "var s: String;\nbegin\n  for s := 1 to 2 do ;\nend.",
                         "For loop variable must be numeric variable", "3:8"},
        CompileErrorCase{"member_of_text", "RireroRidoze", "var s: String;\nbegin\n  s.Length := 1;\nend.",
                         "Strings doesn't have properties or methods", "3:11"},
        CompileErrorCase{"index_of_integer", "RireroRidoze", "var i: Integer;\nbegin\n  i[1] := 2;\nend.",
                         "Array type required", "3:5"},
        CompileErrorCase{"with_integer", "RireroRidoze", "var i: Integer;\nbegin\n  with i do ;\nend.",
                         "Class type required", "3:9"},
        CompileErrorCase{"delete_integer", "R++Idirud", "int x;\n{\n  delete x;\n}", "Class type required", "3:11"},
        CompileErrorCase{"class_name_alone", "RireroRidoze", "var v: Variant;\nbegin\n  v := TTestObj;\nend.",
                         "Class name used alone: 'TTestObj' (a constructor or a typecast expected)", "3:16"},
        CompileErrorCase{"unknown_member", "RireroRidoze", "var o: TTestObj;\nbegin\n  o.Nothing := 1;\nend.",
                         "Undeclared identifier: 'Nothing'", "3:12"},
        CompileErrorCase{"index_of_procedure", "RireroRidoze", "var i: Integer;\nbegin\n  i := ShowMessage[1];\nend.",
                         "Not enough actual parameters", "3:19"},
        CompileErrorCase{"constant_overflows_stack", "RireroRidoze",
                         "function F: Integer;\nbegin\n  Result := F;\nend;\nconst C = F;\nbegin end.", "Stack overflow",
                         "5:12"},
        CompileErrorCase{"error_in_unit", "RireroRidoze", "uses 'bad.pas';\nbegin end.", "Undeclared identifier: 'y'",
                         "3:4", "bad.pas"},
        CompileErrorCase{"undeclared_in_cpp", "R++Idirud", "{\n  x = 1;\n}", "Undeclared identifier: 'x'", "2:4"},
        CompileErrorCase{"var_required_js", "JScript", "function P(&a) { a = 1; }\nP(2);", "Variable required", "2:3"}),
    [](const testing::TestParamInfo<CompileErrorCase>& info) { return std::string(info.param.name); });

TEST(Compile, ARoutineCanBeCalledAboveItsText)
{
    // B is called in A before its declaration, and the call still reaches it.
    EXPECT_EQ(RunScript(QStringLiteral("RireroRidoze"),
                        QStringLiteral("procedure A;\nbegin B; end;\nprocedure B;\nbegin ShowMessage('b'); end;\nbegin A; end.")),
              "b");
}

TEST(Compile, UnknownLanguageRaises)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    script->SyntaxType = QStringLiteral("Klingon");
    SetSource(*script, QStringLiteral("begin end."));
    // An unknown syntax raises from Compile instead of making it return false.
    try {
        script->Compile();
        FAIL() << "no error";
    } catch (const platform::Exception& e) {
        EXPECT_EQ(e.Message(), "Language 'Klingon' not found");
    }
}

// A long chain of operators grouped from the left is one level of nesting as its author reads
// it (a generated sum of many fields): it compiles and runs in any length, on a small stack,
// with the value and the order of evaluation the operators give; what really nests is still
// bounded by the depth limit.
TEST(Compile, FlatChainsOfOperatorsRunInAnyLengthWhatNestsIsBounded)
{
    const auto repeated = [](const char* text, int times) { return QString::fromUtf8(text).repeated(times); };
    // Compile errors come with a position prefix, which is why outputs are compared by their
    // endings.
    const QString tooDeep =
        QStringLiteral("Expression nested too deep (limit is %1 operators inside each other)").arg(kScMaxExpressionDepth);
    const struct {
        const char* name;
        const char* language;
        QString source;
        QString output; // what the script shows, or the end of its compile error
    } cases[] = {
        {"a sum of 100,000 terms", "RireroRidoze",
         QStringLiteral("var v: Integer; begin v := 1") + repeated("+1", 100000) + QStringLiteral("; ShowMessage(v); end."),
         QStringLiteral("100001")},
        {"mixed priorities: products as operands of the chain", "RireroRidoze",
         QStringLiteral("var v: Integer; begin v := 1") + repeated("-1+2*3", 3000) + QStringLiteral("; ShowMessage(v); end."),
         QStringLiteral("15001")},
        {"a chain in a comparison of a condition", "RireroRidoze",
         QStringLiteral("begin if 0") + repeated("+2", 600) + QStringLiteral(" = 1200 then ShowMessage('yes') else ShowMessage('no'); end."),
         QStringLiteral("yes")},
        {"and stops at the first false operand, in order", "RireroRidoze",
         QStringLiteral("var i: Integer; begin i := 0; ShowMessage((i = 1)") + repeated(" and (10 div i = 1)", 1000) +
             QStringLiteral("); end."),
         QStringLiteral("False")},
        {"the right operand of an operator, a chain of its own", "RireroRidoze",
         QStringLiteral("var v: Integer; begin v := 2 * (0") + repeated("+1", 1000) + QStringLiteral("); ShowMessage(v); end."),
         QStringLiteral("2000")},
        {"texts joined left to right", "JScript",
         QStringLiteral("var s = \"a\"") + repeated(" + \"b\" + \"c\"", 800) + QStringLiteral("; ShowMessage(Length(s));"),
         QStringLiteral("1601")},
        {"a chain of conditions in C", "R++Idirud",
         QStringLiteral("{ int i = 5; if (i == 1") + repeated(" || i == 2", 700) + QStringLiteral(" || i == 5) ShowMessage(\"five\"); }"),
         QStringLiteral("five")},
        {"unary operators inside each other", "RireroRidoze",
         QStringLiteral("var b: Boolean; begin b := ") + repeated("not ", kScMaxExpressionDepth + 1) + QStringLiteral("True; end."),
         tooDeep},
        {"unary operators at the limit", "RireroRidoze",
         QStringLiteral("var b: Boolean; begin b := ") + repeated("not ", kScMaxExpressionDepth - 2) +
             QStringLiteral("True; ShowMessage(b); end."),
         QStringLiteral("True")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output;
        // A stack the size of a small thread's: nothing recurses along the chain.
        testsupport::RunOnLargeStack([&] { output = RunScript(QString::fromUtf8(c.language), c.source); }, size_t{1} << 20);
        EXPECT_TRUE(QString::fromStdString(output).endsWith(c.output)) << output.substr(0, 300);
    }
}

TEST(Compile, UntrustedProgramTreesAreCompileErrors)
{
    // Each tree is malformed in a different way: an unknown node, statements missing their parts,
    // a dangling or stray operator, a for loop over a routine, an empty function, a case selector
    // without a statement, a huge array bound, a wrong root and text that is no XML. SetILCode
    // must return false with a message for every one.
    const char* trees[] = {
        "<?xml version=\"1.0\"?><program><bogus/></program>",
        "<?xml version=\"1.0\"?><program><assignstmt/></program>",
        "<?xml version=\"1.0\"?><program><assignstmt><dsgn/></assignstmt></program>",
        "<?xml version=\"1.0\"?><program><ifstmt><expr><op text=\"+\"/></expr></ifstmt></program>",
        "<?xml version=\"1.0\"?><program><ifstmt><expr><op text=\")\"/></expr></ifstmt></program>",
        "<?xml version=\"1.0\"?><program><callstmt><dsgn><expr/></dsgn></callstmt></program>",
        "<?xml version=\"1.0\"?><program><forstmt><ident text=\"ShowMessage\"/></forstmt></program>",
        "<?xml version=\"1.0\"?><program><function/></program>",
        "<?xml version=\"1.0\"?><program><casestmt><expr><number text=\"1\"/></expr><caseselector><number text=\"1\"/></caseselector></casestmt></program>",
        "<?xml version=\"1.0\"?><program><var><ident text=\"a\"/><array><dim><expr><number text=\"2000000000\"/></expr></dim></array><type text=\"Integer\"/></var></program>",
        "<?xml version=\"1.0\"?><notaprogram/>",
        "not xml at all",
    };
    for (const char* tree : trees) {
        std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
        QByteArray bytes(tree);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(script->SetILCode(buffer)) << tree << " " << script->ErrorMsg.toStdString();
        EXPECT_FALSE(script->ErrorMsg.isEmpty()) << tree;
    }
    // A deep tree is refused before anything recurses on it.
    QByteArray deep("<?xml version=\"1.0\"?><program>");
    // 3000 nested compound statements exceed the depth the loader accepts.
    for (int i = 0; i < 3000; ++i)
        deep += "<compoundstmt>";
    for (int i = 0; i < 3000; ++i)
        deep += "</compoundstmt>";
    deep += "</program>";
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    QBuffer buffer(&deep);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(script->SetILCode(buffer));
}

// --- Calls from native code -----------------------------------------------------------------

TEST(CallFunction, CopiesEveryParameterBackAndFillsDefaults)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    SetSource(*script, QStringLiteral("procedure P(var a: Integer; b: Integer);\nbegin\n  a := a + b;\n  b := 0;\nend;\n"
                                      "function F(a: Integer; b: Integer = 5): Integer;\nbegin\n  Result := a * b;\nend;\n"
                                      "begin end."));
    ASSERT_TRUE(script->Compile()) << script->ErrorMsg.toStdString();
    Variant params = Params({Variant(int32_t{1}), Variant(int32_t{2})});
    // CallFunction1 writes every argument back into the array, the by-value b included: a becomes
    // 1 + 2 = 3 and b becomes 0.
    script->CallFunction1(QStringLiteral("P"), params);
    EXPECT_EQ(Element(params, 0).AsInt32(), 3);
    EXPECT_EQ(Element(params, 1).AsInt32(), 0);
    params = Params({Variant(int32_t{1}), Variant(int32_t{2})});
    // CallFunction writes nothing back, so element 0 is still 1.
    script->CallFunction(QStringLiteral("P"), params);
    EXPECT_EQ(Element(params, 0).AsInt32(), 1);

    Variant one = Params({Variant(int32_t{3})});
    // The missing b takes its default of 5: 3 * 5 = 15.
    EXPECT_EQ(script->CallFunction(QStringLiteral("F"), one).AsInt32(), 15);
    Variant two = Params({Variant(int32_t{3}), Variant(int32_t{2})});
    EXPECT_EQ(script->CallFunction(QStringLiteral("F"), two).AsInt32(), 6);
    // The default again, not what the previous call left.
    EXPECT_EQ(script->CallFunction(QStringLiteral("F"), one).AsInt32(), 15);

    Variant none;
    // Too few or too many arguments raise EScriptError. A name that is no script routine, even a
    // library function, gives a null result.
    EXPECT_THROW(script->CallFunction(QStringLiteral("P"), none), EScriptError);
    Variant three = Params({Variant(int32_t{1}), Variant(int32_t{2}), Variant(int32_t{3})});
    EXPECT_THROW(script->CallFunction(QStringLiteral("P"), three), EScriptError);
    EXPECT_TRUE(script->CallFunction(QStringLiteral("Nothing"), none).IsNull());
    EXPECT_TRUE(script->CallFunction(QStringLiteral("ShowMessage"), none).IsNull());
}

TEST(CallFunction, ReEntryKeepsTheRunningRoutinesLocalsAndArguments)
{
    RecordingUi ui;
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    TscScript* raw = script.get();
    // A native function that calls back into the script with its own argument.
    script->AddMethod(QStringLiteral("function Back(n: Integer): Integer"), [raw](TscCallFrame& frame) {
        const int32_t n = frame.Arg(0).ToInt32();
        if (n <= 0)
            return Variant(int32_t{0});
        std::vector<Variant> arguments{Variant(n - 1)};
        raw->CallFunction(QStringLiteral("Walk"), arguments);
        // The argument of this call is still its own.
        return frame.Arg(0);
    });
    SetSource(*script, QStringLiteral("function Walk(n: Integer): Integer;\nvar k: Integer;\nbegin\n"
                                      "  k := n * 100;\n  Result := Back(n);\n  ShowMessage(k + Result);\nend;\n"
                                      "begin Walk(2); end."));
    ASSERT_TRUE(script->Compile()) << script->ErrorMsg.toStdString();
    script->Execute();
    // Walk(2) sets k = 200 and calls Back(2), which runs Walk(1) with k = 100, then Back(1), then
    // Walk(0) with k = 0. Back(0) returns 0, so Walk(0) shows 0. Back(1) returns 1 and Walk(1)
    // shows 101. Back(2) returns 2 and Walk(2) shows 202. Each level keeps its own k and argument.
    EXPECT_EQ(ui.Lines.join(u' ').toStdString(), "0 101 202");
}

// --- Terminating ----------------------------------------------------------------------------

TEST(Terminate, FromRunLineInsideANestedRoutineStopsEverything)
{
    RecordingUi ui;
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    SetSource(*script, QStringLiteral("procedure Inner;\nbegin\n  while True do ;\nend;\n"
                                      "procedure Outer;\nbegin\n  Inner;\n  ShowMessage('after inner');\nend;\n"
                                      "begin\n  Outer;\n  ShowMessage('after outer');\nend."));
    ASSERT_TRUE(script->Compile());
    int lines = 0;
    TscScript* raw = script.get();
    // Terminate on the 1000th line callback must stop the nested loop and skip both ShowMessage
    // calls, with no line callback after it.
    script->SetOnRunLine([&lines, raw](TscScript*, const QString&, const QString&) {
        if (++lines == 1000)
            raw->Terminate();
    });
    script->Execute();
    EXPECT_EQ(lines, 1000);
    EXPECT_TRUE(ui.Lines.isEmpty());
    // The next run starts afresh.
    SetSource(*script, QString());
    script->SetOnRunLine({});
    // Once the stopped run has returned, the script no longer counts as running.
    EXPECT_FALSE(script->IsRunning());
}

TEST(Terminate, ARequestFromAnotherThreadEndsEmptyLoopsAndRecursion)
{
    // Empty loops of each kind and a recursion, none of which ever shows anything.
    const char* sources[] = {
        "begin\n  while True do ;\nend.",
        "begin\n  repeat until False;\nend.",
        "var i: Integer;\nbegin\n  for i := 1 to 2147483647 do ;\nend.",
        "procedure P;\nbegin\n  while True do P;\nend;\nbegin P; end.",
    };
    for (const char* source : sources) {
        std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
        SetSource(*script, QString::fromLatin1(source));
        ASSERT_TRUE(script->Compile()) << source;
        std::atomic<bool> done{false};
        TscScript* raw = script.get();
        // The stop comes from another thread 50 ms after the start, so the run must notice a
        // request made while it is looping.
        std::thread stopper([raw, &done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            raw->RequestTerminate();
            done = true;
        });
        try {
            script->Execute();
        } catch (const EStackOverflow&) {
            // The recursive case may hit the depth limit first; either way it ends.
        }
        stopper.join();
        // The join makes done reliable. The check also guards against the run having ended before
        // the request was sent.
        EXPECT_TRUE(done.load()) << source;
    }
}

// A request made deep inside a recursion: the returns that follow must not clear it, or the
// callers' loops would go on calling a routine that ends at once, for ever. Probe gives up with
// an error after many calls, so that the lost request fails the test instead of hanging it.
TEST(Terminate, ARequestInsideARecursionIsNotLostByTheReturns)
{
    const char* sources[] = {
        "procedure P(n: Integer);\nbegin\n  Probe(n);\n  while True do P(n + 1);\nend;\nbegin P(1); end.",
        "procedure P(n: Integer);\nbegin\n  Probe(n);\n  repeat P(n + 1); until False;\nend;\nbegin P(1); end.",
        "procedure P(n: Integer);\nvar i: Integer;\nbegin\n  Probe(n);\n  for i := 1 to 1000000 do P(n + 1);\nend;\n"
        "begin P(1); ShowMessage('after'); end.",
    };
    for (const char* source : sources) {
        RecordingUi ui;
        std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
        TscScript* raw = script.get();
        int calls = 0;
        // Probe requests the stop at depth 20. It throws after 10000 calls so that a lost request
        // fails the test instead of looping for ever.
        script->AddMethod(QStringLiteral("procedure Probe(n: Integer)"), [raw, &calls](TscCallFrame& frame) {
            if (++calls > 10000)
                throw EScriptException("the stop request was lost");
            if (frame.Arg(0).ToInt32() == 20)
                raw->RequestTerminate();
            return Variant();
        });
        SetSource(*script, QString::fromLatin1(source));
        ASSERT_TRUE(script->Compile()) << source;
        // A stop is not an error: Execute returns normally.
        EXPECT_NO_THROW(script->Execute()) << source;
        // Exactly 20 calls means no Probe ran after the request, at any level.
        EXPECT_EQ(calls, 20) << source;
        EXPECT_TRUE(ui.Lines.isEmpty()) << source;
        EXPECT_FALSE(script->IsRunning());
    }
}

// A request holds for every run of the program until it is cleared: later runs, routine calls
// and evaluations stop at their first step.
TEST(Terminate, ARequestHoldsUntilItIsCleared)
{
    RecordingUi ui;
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    SetSource(*script, QStringLiteral("function F: Integer;\nbegin\n  ShowMessage('f');\n  Result := 7;\nend;\n"
                                      "begin\n  ShowMessage('main');\nend."));
    ASSERT_TRUE(script->Compile());
    // The request is made before any run starts.
    script->RequestTerminate();
    EXPECT_TRUE(script->TerminateRequested());
    for (int run = 0; run < 2; ++run) {
        script->Execute();
        Variant none;
        // While the request stands, a routine call and an evaluation both give a null result
        // without running F. No line is shown, in either of the two rounds.
        EXPECT_TRUE(script->CallFunction(QStringLiteral("F"), none).IsNull());
        EXPECT_TRUE(script->Evaluate(QStringLiteral("F + 1")).IsNull());
    }
    EXPECT_TRUE(ui.Lines.isEmpty());
    script->ClearTerminateRequest();
    EXPECT_FALSE(script->TerminateRequested());
    script->Execute();
    Variant none;
    // After ClearTerminateRequest the program and F both run again, showing "main" and then "f".
    EXPECT_EQ(script->CallFunction(QStringLiteral("F"), none).ToInt32(), 7);
    EXPECT_EQ(ui.Lines.join(u' ').toStdString(), "main f");
}

// Polling calls its handler on the running thread while a script loops, never inside itself,
// and the handler's stop request ends the loop.
TEST(Terminate, PollingReachesALoopingScriptAndItsRequestStopsIt)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    SetSource(*script, QStringLiteral("procedure Deeper;\nbegin\n  while True do ;\nend;\n"
                                      "begin\n  while True do Deeper;\nend."));
    ASSERT_TRUE(script->Compile());
    TscScript* raw = script.get();
    const std::thread::id runner = std::this_thread::get_id();
    int polls = 0;
    int nested = 0;
    bool inside = false;
    bool sameThread = true;
    // The handler is called about every millisecond while the script loops. nested counts calls
    // that arrive while the handler is already running, and sameThread records whether each call
    // came on the thread that runs the script.
    script->StartPolling(std::chrono::milliseconds(1), [&] {
        nested += inside ? 1 : 0;
        inside = true;
        sameThread = sameThread && std::this_thread::get_id() == runner;
        // A statement run by the handler itself polls no further.
        raw->Evaluate(QStringLiteral("1 + 1"));
        if (++polls == 3)
            raw->RequestTerminate();
        inside = false;
    });
    script->Execute();
    script->StopPolling();
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(nested, 0);
    EXPECT_TRUE(sameThread);
    // A stop request lasts until it is cleared, so it is cleared before the script is destroyed.
    script->ClearTerminateRequest();
}

// --- Evaluate -------------------------------------------------------------------------------

struct EvaluateCase {
    const char* language;
    const char* source;   // calls Probe inside a routine with a local k = 21
    const char* good;     // an expression with the local
};

class EvaluateTable : public testing::TestWithParam<EvaluateCase> {};

// Outside a run, Evaluate gives 3 for "1+2" and leaves EvaluteRiseError false. For the broken "1+"
// it returns null, sets the flag and fills the error text. During Execute, Probe evaluates "k * 2"
// in the scope of the running routine, giving 21 * 2 = 42.
TEST_P(EvaluateTable, ConstantsLocalsAndErrors)
{
    const EvaluateCase& c = GetParam();
    std::unique_ptr<TscScript> script = NewScript(QString::fromLatin1(c.language));
    TscScript* raw = script.get();
    Variant seen;
    QString error = QStringLiteral("none");
    script->AddMethod(QStringLiteral("procedure Probe"), [raw, &seen, &error, &c](TscCallFrame&) {
        seen = raw->Evaluate(QString::fromLatin1(c.good), &error);
        return Variant();
    });
    SetSource(*script, QString::fromLatin1(c.source));
    ASSERT_TRUE(script->Compile()) << script->ErrorPos.toStdString() << " " << script->ErrorMsg.toStdString();

    QString failure;
    EXPECT_EQ(script->Evaluate(QStringLiteral("1+2"), &failure).ToInt32(), 3);
    EXPECT_FALSE(script->EvaluteRiseError);
    EXPECT_TRUE(script->Evaluate(QStringLiteral("1+"), &failure).IsNull());
    EXPECT_TRUE(script->EvaluteRiseError);
    EXPECT_FALSE(failure.isEmpty());

    script->Execute();
    EXPECT_EQ(seen.ToInt32(), 42) << error.toStdString();
    // Cached: the same text again gives the same.
    EXPECT_EQ(script->Evaluate(QStringLiteral("1+2")).ToInt32(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, EvaluateTable,
    testing::Values(EvaluateCase{"RireroRidoze", "procedure R;\nvar k: Integer;\nbegin\n  k := 21;\n  Probe;\nend;\nbegin R; end.",
                                 "k * 2"},
                    EvaluateCase{"R++Idirud", "void R() { int k = 21; Probe(); }\n{ R(); }", "k * 2"},
                    EvaluateCase{"JScript", "function R() { var k = 21; Probe(); }\nR();", "k * 2"},
                    EvaluateCase{"ZuvivUradur", "Sub R\n  Dim k\n  k = 21\n  Probe\nEnd Sub\nR", "k * 2"}),
    [](const testing::TestParamInfo<EvaluateCase>& info) {
        std::string name = info.param.language;
        // gtest accepts only letters, digits and underscores in parameter names, so "R++Idirud"
        // becomes "RIdirud".
        name.erase(std::remove(name.begin(), name.end(), '+'), name.end());
        return name;
    });

// --- String literals ------------------------------------------------------------------------

TEST(StringLiteral, PlainTextsComeBackUnchangedInEveryLanguage)
{
    // The texts mix quotes of both kinds, brackets, statement-like text, backslash escapes, line
    // breaks, control characters, comment markers and non-ASCII letters. Each must survive being
    // made a literal for each language and evaluated back.
    const char* const texts[] = {
        "",
        "It's \"quoted\" ''",
        "[a] (b) {c} <d> <Data.\"Value\">",
        "x; y := 1; end. begin",
        "back\\slash \\n \\x41 \\",
        "line\r\nbreak\n",
        "\ttab and \x01 start",
        "#13 'Ёлки' /* // rem */ {",
        "ООО \"Тепло\", ул. Ленина, д. 5; кв. 7",
    };
    for (const char* language : {"RireroRidoze", "R++Idirud", "JScript", "ZuvivUradur"}) {
        std::unique_ptr<TscScript> script = NewScript(QString::fromLatin1(language));
        for (const char* text : texts) {
            const QString plain = QString::fromUtf8(text);
            const QString literal = ScStringLiteral(QString::fromLatin1(language), plain);
            QString error;
            const Variant value = script->Evaluate(literal, &error);
            EXPECT_TRUE(error.isEmpty()) << language << " " << literal.toStdString() << " " << error.toStdString();
            EXPECT_EQ(value.ToString(), plain) << language << " " << literal.toStdString();
        }
    }
    // RireroRidoze doubles an apostrophe and writes CR LF as #13#10 outside the quotes. R++Idirud
    // escapes a quote and a backslash with a backslash. ZuvivUradur doubles the double quote.
    EXPECT_EQ(ScStringLiteral(QStringLiteral("RireroRidoze"), QStringLiteral("It's\r\n")), QStringLiteral("'It''s'#13#10"));
    EXPECT_EQ(ScStringLiteral(QStringLiteral("R++Idirud"), QStringLiteral("a\"b\\")), QStringLiteral("\"a\\\"b\\\\\""));
    EXPECT_EQ(ScStringLiteral(QStringLiteral("ZuvivUradur"), QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
}

// --- Objects --------------------------------------------------------------------------------

TEST(Objects, HandlesNilDestroyedForgedAndWrongClass)
{
    scripttest::TestObjects objects;
    const std::string output = RunWithObjects(QStringLiteral("RireroRidoze"), QStringLiteral(R"(
var
  o, d: TTestObj;
  other: TOtherObj;
  i, v: Variant;
procedure Show;
begin
  ShowMessage(ExceptionClassName + ': ' + ExceptionMessage);
end;
begin
  o := TTestObj.Create;
  o.Value := 5;
  ShowMessage(o.Value);
  i := o;
  ShowMessage(TTestObj(i).Value);
  ShowMessage(o is TTestObj);
  ShowMessage(o is TOtherObj);
  d := TDerivedObj.Create;
  ShowMessage(d is TTestObj);
  ShowMessage(d.Kind);
  other := TOtherObj.Create;
  try ShowMessage(TTestObj(other).Value); except Show; end;
  o.Free;
  try ShowMessage(o.Value); except Show; end;
  try ShowMessage(TTestObj(i).Value); except Show; end;
  o := nil;
  try o.Value := 1; except Show; end;
  i := 12345;
  try ShowMessage(TTestObj(i).Value); except Show; end;
  v := 'text';
  try ShowMessage(TTestObj(v).Value); except Show; end;
  ShowMessage(o is TTestObj);
end.)"),
                                              objects);
    // A Variant holding the handle sees the same Free as o. A text in a Variant is a wrong class
    // rather than a bad handle. is gives False for nil and raises nothing.
    EXPECT_EQ(output, "5\n5\nTrue\nFalse\nTrue\ntest\n"
                      "EInvalidCast: Invalid class typecast\n"
                      "EAccessViolation: Object was destroyed\n"
                      "EAccessViolation: Object was destroyed\n"
                      "EAccessViolation: Object reference is nil\n"
                      "EAccessViolation: Invalid object reference\n"
                      "EInvalidCast: Invalid class typecast\n"
                      "False");
}

TEST(Objects, LateBoundPathsFollowTheClassOfTheValue)
{
    scripttest::TestObjects objects;
    // Each v.Value and v.Kind is resolved from the class of the object v holds at that moment.
    // Index 1 reads Value plus 1: 0, 10 and 20 give 1, 11 and 21. After v = 5 the same path fails
    // as an invalid object reference.
    EXPECT_EQ(RunWithObjects(QStringLiteral("JScript"), QStringLiteral(R"(
var list[3];
var i, v;
list[0] = TTestObj.Create();
list[1] = TOtherObj.Create();
list[2] = TDerivedObj.Create();
for (i = 0; i < 3; i++) {
  v = list[i];
  v.Value = i * 10;
  ShowMessage(v.Kind);
  ShowMessage(v.Value);
  ShowMessage(v[1]);
}
v = 5;
v.Kind;
)"),
                             objects),
              "test\n0\n1\nother\n10\n11\nderived\n20\n21\nEAccessViolation: Invalid object reference");
}

TEST(Objects, NestedWithResolvesTheInnermostMember)
{
    scripttest::TestObjects objects;
    // In "with b, o" the last object, o, wins: Value := 30 goes to o, leaving b at 2, and Kind is
    // o's 'other' rather than the variable Kind. After the inner block, Value is a's again. a[5]
    // reads 1 + 5 = 6, and a[5] := 100 stores 100 - 5 = 95.
    EXPECT_EQ(RunWithObjects(QStringLiteral("RireroRidoze"), QStringLiteral(R"(
var
  a, b: TTestObj;
  o: TOtherObj;
  Kind: String;
begin
  a := TTestObj.Create;
  b := TDerivedObj.Create;
  o := TOtherObj.Create;
  a.Value := 1;
  b.Value := 2;
  with a do
  begin
    ShowMessage(Value);
    with b, o do
    begin
      Value := 30;
      ShowMessage(Kind);
    end;
    ShowMessage(Value);
  end;
  ShowMessage(b.Value);
  ShowMessage(o.Value);
  ShowMessage(a[5]);
  a[5] := 100;
  ShowMessage(a.Value);
end.)"),
                             objects),
              "1\nother\n1\n2\n30\n6\n95");
}

TEST(Objects, CallStatementsAndDeleteInCLanguages)
{
    scripttest::TestObjects objects;
    EXPECT_EQ(RunWithObjects(QStringLiteral("R++Idirud"), QStringLiteral(R"(
TTestObj o;
{
  o = new TTestObj;
  o.Value = 3;
  ShowMessage(o.Value);
  delete o;
  try { ShowMessage(o.Value); } except { ShowMessage(ExceptionMessage); }
}
)"),
                             objects),
              "3\nObject was destroyed");
    // After delete, the test objects keep no live instance.
    EXPECT_TRUE(objects.Objects.empty());
}

TEST(Objects, PropertiesAndPaths)
{
    scripttest::TestObjects objects;
    // Flag is True for a non-zero Value: 2 gives True, 0 gives False. Cell's two indexes reach its
    // getter and setter, which record their calls. The late-bound write to Kind through v changes
    // nothing and raises nothing, so Kind still shows 'test'.
    EXPECT_EQ(RunWithObjects(QStringLiteral("RireroRidoze"), QStringLiteral(R"(
var
  o: TTestObj;
  v: Variant;
begin
  o := TTestObj.Create;
  o.Value := 2;
  ShowMessage(o.Flag);
  o.Value := 0;
  ShowMessage(o.Flag);
  o.Twin.Twin.Value := 7;
  ShowMessage(o.Twin.Value);
  o.Cell[3, 'x'] := 'y';
  ShowMessage(o.Cell[4, 'z']);
  v := o;
  v.Kind := 'changed';
  ShowMessage(v.Kind);
  ShowMessage(v.Twin.Cell[1, 'a']);
end.)"),
                             objects),
              "True\nFalse\n7\nCELL.GET 4 z\ntest\nCELL.GET 1 a");
    // The recorded calls list the setter and both getter calls in the order they ran.
    EXPECT_EQ(objects.Calls.join(u'|').toStdString(), "CELL.SET 3 x y|CELL.GET 4 z|CELL.GET 1 a");
    // A property without a setter is no assignment target where its path is known.
    EXPECT_EQ(RunWithObjects(QStringLiteral("RireroRidoze"),
                             QStringLiteral("var o: TTestObj;\nbegin\n  o.Kind := 'x';\nend."), objects),
              "3:3: Left side cannot be assigned to");
}

TEST(Compile, UnitsCanComeAsCompiledCode)
{
    RecordingUi ui;
    QByteArray unitCode;
    {
        std::unique_ptr<TscScript> unit = NewScript(QStringLiteral("RireroRidoze"));
        SetSource(*unit, QStringLiteral("procedure Hello;\nbegin\n  ShowMessage('from code');\nend;\nbegin end."));
        QBuffer buffer(&unitCode);
        buffer.open(QIODevice::WriteOnly);
        // The compiled unit is written as IL bytes into unitCode.
        ASSERT_TRUE(unit->GetILCode(buffer));
    }
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    script->OnGetILUnit = [&](const QString& name, QString& code) {
        if (name == u"hello.pas")
            code = QString::fromUtf8(unitCode);
    };
    // The text unit defines no Hello. Since Hello shows 'from code', the compiled unit must have
    // been the one used.
    script->OnGetUnit = [](const QString&, QString& text) { text = QStringLiteral("begin end."); };
    SetSource(*script, QStringLiteral("uses 'hello.pas';\nbegin\n  Hello;\nend."));
    ASSERT_TRUE(script->Compile()) << script->ErrorMsg.toStdString();
    script->Execute();
    EXPECT_EQ(ui.Lines.join(u' ').toStdString(), "from code");
}

// --- Limits ---------------------------------------------------------------------------------

TEST(Limits, CallDepthIsNamedAndSettable)
{
    RecordingUi ui;
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    SetSource(*script, QStringLiteral("var n: Integer;\nprocedure Down;\nbegin\n  n := n + 1;\n  Down;\nend;\n"
                                      "begin\n  try\n    Down;\n  except\n    ShowMessage(n);\n  end;\nend."));
    ASSERT_TRUE(script->Compile());
    EXPECT_EQ(script->MaxCallDepth(), kScDefaultMaxCallDepth);
    script->Execute();
    // n counts the calls made before the depth error, and it equals the limit.
    EXPECT_EQ(ui.Lines.value(0).toStdString(), std::to_string(kScDefaultMaxCallDepth));
    script->SetMaxCallDepth(50);
    // n is reset between runs because Execute does not reset it.
    script->SetVariable(QStringLiteral("n"), Variant(int32_t{0}));
    script->Execute();
    EXPECT_EQ(ui.Lines.value(1).toStdString(), "50");
    // Without a usable limit the stack guard ends it, still as a script error.
    script->SetMaxCallDepth(100000000);
    script->SetVariable(QStringLiteral("n"), Variant(int32_t{0}));
    script->Execute();
    EXPECT_GT(ui.Lines.value(2).toInt(), kScDefaultMaxCallDepth);
}

TEST(Limits, OneTextOrArrayIsCapped)
{
    // s has 2^i characters after the i-th doubling. The error comes at i = 25, so one text may
    // hold at least 2^24 characters but not 2^25. The loop variable keeps 25 in the handler.
    EXPECT_EQ(RunScript(QStringLiteral("RireroRidoze"),
                        QStringLiteral("var s: String; i: Integer;\nbegin\n  s := 'x';\n  try\n    for i := 1 to 40 do s := s + s;\n"
                                       "  except\n    ShowMessage(ExceptionClassName + ':' + ExceptionMessage);\n  end;\n"
                                       "  ShowMessage(i);\nend.")),
              "EOutOfMemory:Out of memory\n25");
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    SetSource(*script, QStringLiteral("var a: array[0..100000, 0..100000] of Integer;\nbegin end."));
    // An array of 100001 × 100001 integers is refused at compile time, as Out of memory.
    EXPECT_FALSE(script->Compile());
    EXPECT_EQ(script->ErrorMsg.toStdString(), "Out of memory");
}

// --- Tool functions -------------------------------------------------------------------------

TEST(Tools, TokenToValueIsLocaleFree)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // This locale uses a comma as the decimal separator, yet '.' must still parse. The test stops
    // if the locale is not installed.
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    EXPECT_EQ(TokenToValue(QStringLiteral("1.5")).AsDouble(), 1.5);
    EXPECT_EQ(TokenToValue(QStringLiteral("1.5e3")).AsDouble(), 1500.0);
    // The previous locale is restored before the remaining checks.
    std::setlocale(LC_ALL, previous.c_str());
    // A literal stays Int32 up to 2147483647, becomes Int64 just past it, and becomes Double when
    // it is too big for 64 bits. $FF is hex 255. A quoted token loses its outer quotes but keeps a
    // doubled quote as it is. An empty token is null, and trailing junk raises EConvertError.
    EXPECT_EQ(TokenToValue(QStringLiteral("2147483647")).Kind(), VariantKind::Int32);
    EXPECT_EQ(TokenToValue(QStringLiteral("2147483648")).Kind(), VariantKind::Int64);
    EXPECT_EQ(TokenToValue(QStringLiteral("$FF")).AsInt32(), 255);
    EXPECT_EQ(TokenToValue(QStringLiteral("'a''b'")).AsString(), QStringLiteral("a''b"));
    EXPECT_TRUE(TokenToValue(QString()).IsNull());
    EXPECT_THROW(TokenToValue(QStringLiteral("1.5x")), EConvertError);
    EXPECT_EQ(TokenToValue(QStringLiteral("99999999999999999999")).Kind(), VariantKind::Double);
}

TEST(Tools, ParseNativeDeclaration)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    // The declaration is parsed into a variable whose name, result type and parameters follow the
    // Pascal form.
    std::unique_ptr<TscCustomVariable> d = ParseNativeDeclaration(QStringLiteral("function IntToStr(i: Integer): String"), script.get());
    EXPECT_EQ(d->Name(), QStringLiteral("IntToStr"));
    EXPECT_EQ(d->TypeName, QStringLiteral("String"));
    EXPECT_EQ(d->Typ, fvtString);
    ASSERT_EQ(d->ParamCount(), 1);
    EXPECT_EQ(d->Param(0)->Name(), QStringLiteral("i"));
    EXPECT_EQ(d->Param(0)->Typ, fvtInt);

    // A parameter with a default is optional and holds its default value. A var parameter is not
    // optional.
    d = ParseNativeDeclaration(QStringLiteral("procedure Inc(var i: Integer; incr: Integer = 1)"), script.get());
    ASSERT_EQ(d->ParamCount(), 2);
    EXPECT_TRUE(d->Param(0)->IsVarParam);
    EXPECT_FALSE(d->Param(0)->IsOptional);
    EXPECT_TRUE(d->Param(1)->IsOptional);
    EXPECT_EQ(d->Param(1)->DefValue.AsInt32(), 1);

    // macrofunction sets IsMacro. Only Expr has no default, so one parameter is required, and the
    // negative default -2 is kept.
    d = ParseNativeDeclaration(QStringLiteral("macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = -2): Variant"),
                               script.get());
    EXPECT_TRUE(d->IsMacro);
    EXPECT_EQ(d->Name(), QStringLiteral("SUM"));
    EXPECT_EQ(d->GetNumberOfRequiredParams(), 1);
    EXPECT_EQ(d->Param(2)->DefValue.AsInt32(), -2);

    // A trailing semicolon is accepted, and "Index, Count: Integer" declares two parameters of one
    // type.
    d = ParseNativeDeclaration(QStringLiteral("function Copy(s: String; Index, Count: Integer): String;"), script.get());
    EXPECT_EQ(d->ParamCount(), 3);
    EXPECT_EQ(d->Param(2)->Name(), QStringLiteral("Count"));

    // Each text breaks the grammar in a different place, and every one must raise EScriptError.
    const char* malformed[] = {
        "", "function", "thing Foo", "function Foo(", "function Foo(a Integer): String", "function Foo: ",
        "procedure Foo(a: Integer) extra", "procedure Foo(a: Integer = )",
    };
    for (const char* text : malformed)
        EXPECT_THROW(ParseNativeDeclaration(QString::fromLatin1(text), script.get()), EScriptError) << text;
}

TEST(Tools, TypeCompatibility)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    scripttest::TestObjects objects;
    objects.Register(*script);
    const TscTypeRec i{fvtInt, {}}, f{fvtFloat, {}}, s{fvtString, {}}, v{fvtVariant, {}}, i64{fvtInt64, {}};
    // Compatibility for comparison allows Integer with Extended either way. Assignment is
    // directional: an Extended value cannot go into an Integer, but an Integer value can go into
    // an Extended.
    EXPECT_TRUE(AreTypesCompatible(i, f, script.get()));
    EXPECT_FALSE(IsAssignCompatible(i, f, script.get()));
    EXPECT_TRUE(IsAssignCompatible(f, i, script.get()));
    EXPECT_FALSE(AreTypesCompatible(i, s, script.get()));
    EXPECT_TRUE(AreTypesCompatible(s, v, script.get()));
    EXPECT_TRUE(AreTypesCompatible(i64, i, script.get()));
    // Enums of different types do not mix, though each mixes with Integer. A class type accepts
    // its derived class but not the reverse.
    const TscTypeRec e1{fvtEnum, QStringLiteral("TA")}, e2{fvtEnum, QStringLiteral("TB")};
    EXPECT_FALSE(AreTypesCompatible(e1, e2, script.get()));
    EXPECT_TRUE(AreTypesCompatible(e1, i, script.get()));
    EXPECT_TRUE(AreTypesCompatible(i, e1, script.get()));
    const TscTypeRec base{fvtClass, QStringLiteral("TTestObj")}, derived{fvtClass, QStringLiteral("TDerivedObj")};
    EXPECT_TRUE(AreTypesCompatible(base, derived, script.get()));
    EXPECT_FALSE(AreTypesCompatible(derived, base, script.get()));
    EXPECT_EQ(LookupVarType(QStringLiteral("extended"), script.get()), fvtFloat);
    // The type name lookup ignores case, and an unknown name is taken as a class.
    EXPECT_EQ(LookupVarType(QStringLiteral("TNothing"), script.get()), fvtClass);
    // "line:column" becomes QPoint(column, line). An empty text gives (0, 0), and a text without
    // numbers raises.
    EXPECT_EQ(PositionTextToPoint(QStringLiteral("12:5")), QPoint(5, 12));
    EXPECT_EQ(PositionTextToPoint(QString()), QPoint(0, 0));
    EXPECT_THROW(PositionTextToPoint(QStringLiteral("x")), EConvertError);
}

TEST(Lines, ExecutableLinesPerUnit)
{
    std::unique_ptr<TscScript> script = NewScript(QStringLiteral("RireroRidoze"));
    SetSource(*script, QStringLiteral("var i: Integer;\nbegin\n  i := 1;\n\n  ShowMessage(i);\nend."));
    ASSERT_TRUE(script->Compile());
    EXPECT_TRUE(script->IsExecutableLine(3, QString()));
    EXPECT_FALSE(script->IsExecutableLine(4, QString()));
    EXPECT_TRUE(script->IsExecutableLine(5, QString()));
    EXPECT_FALSE(script->IsExecutableLine(3, QStringLiteral("unit.pas")));
    QStringList seen;
    script->SetOnRunLine([&seen](TscScript*, const QString&, const QString& pos) { seen << pos; });
    script->Execute();
    // The line callback receives positions as "line:column", one for each statement that runs.
    EXPECT_EQ(seen.join(u' ').toStdString(), "3:3 5:3");
}
