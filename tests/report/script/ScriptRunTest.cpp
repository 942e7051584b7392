// scriptrun as a process: its exit statuses and the lines it writes on standard error.

#include "MetafileChecks.h"
#include "Subprocess.h"
#include "UnderLocale.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::ProgramRun;
using testsupport::RunProgram;

// A temporary folder that scriptrun runs in.
class ScriptRunFolder {
protected:
    // Creates or truncates the named file inside the temporary folder and writes the bytes; a
    // failed open only marks the test failed and the path is still returned. The path is the one
    // the QFile was built with: the folder's path joined with the name. Names with a subfolder
    // such as "sub/lib.pas" need that subfolder made first.
    std::string Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName().toStdString();
    }
    // Runs scriptrun in the temporary folder with the arguments, under the locale when given
    // (LC_ALL), else the test's environment.
    ProgramRun Run(std::vector<std::string> arguments, const std::string& input = {}, const char* locale = nullptr)
    {
        // The program's path comes from DAX_SCRIPTRUN and is made absolute here, before the
        // working directory changes below. A relative path would otherwise be resolved against the
        // temporary folder.
        arguments.insert(arguments.begin(), QFileInfo(QStringLiteral(DAX_SCRIPTRUN)).absoluteFilePath().toStdString());
        // With a locale, the command becomes env LC_ALL=<locale> <scriptrun> <arguments>. The two
        // entries go in front of the program's path, so env sets the variable for scriptrun alone
        // and the test process keeps its own environment.
        if (locale != nullptr)
            arguments.insert(arguments.begin(), {"env", std::string("LC_ALL=") + locale});
        // The working directory belongs to the whole process, so it is switched to the folder only
        // around the run and then put back. Relative names the tests pass, like "t.pas" or
        // "sub/main.pas", resolve against it, and the program's messages repeat those names as
        // given.
        const QString saved = QDir::currentPath();
        QDir::setCurrent(folder_.path());
        ProgramRun run = RunProgram(arguments, input);
        QDir::setCurrent(saved);
        return run;
    }

    // Removed with its contents when the fixture is destroyed, so each test starts in an empty
    // folder.
    QTemporaryDir folder_;
};

// gtest's Test declares its own member named Run, so both bases supply that name. The
// using-declaration below makes the test bodies reach the folder's Run; without it the call would
// be ambiguous.
class ScriptRun : public ::testing::Test, protected ScriptRunFolder {
protected:
    using ScriptRunFolder::Run; // not the test's own
};

// Runs whose words hold under the C locale and a Russian one: the program's own words are the
// same under both, the system's reasons (a file that cannot be read) are the user's, as the C
// library says them in that locale.
class ScriptRunUnderLocale : public testsupport::UnderLocale, protected ScriptRunFolder {
protected:
    using ScriptRunFolder::Run;
    // Passes the locale the parameterised test runs under (GetParam) as LC_ALL for each run, with
    // empty standard input.
    ProgramRun RunHere(std::vector<std::string> arguments) { return Run(std::move(arguments), {}, GetParam()); }
};

// A parse error exits with 2 and writes a single file:row:column: message line, leaving standard
// output empty. In "begin if x x" the second x is the 12th character, where 'THEN' was due, hence
// 1:12.
TEST_F(ScriptRun, CompileErrorNamesFileRowAndColumn)
{
    Write(QStringLiteral("t.pas"), "begin if x x");
    const ProgramRun run = Run({"--parse-only", "t.pas"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "t.pas:1:12: 'THEN' expected\n");
    EXPECT_EQ(run.out, "");
}

// Each known extension picks a language, in any letter case (OK.PAS). --parse-only stops after
// parsing, so none of these scripts runs.
TEST_F(ScriptRun, LanguageComesFromTheExtensionOrTheOption)
{
    Write(QStringLiteral("lf.vb"), "Dim a\nIf a Then\n  a = 1 _\n    + 2\nEnd If\n' done\n");
    EXPECT_EQ(Run({"--parse-only", "lf.vb"}).status, 0);
    Write(QStringLiteral("ok.cpp"), "{ if (a == 1 || b) c(); }");
    Write(QStringLiteral("ok.js"), "var a = [1, 2]; function f(x) { return x; }");
    Write(QStringLiteral("OK.PAS"), "begin end.");
    EXPECT_EQ(Run({"--parse-only", "ok.cpp"}).status, 0);
    EXPECT_EQ(Run({"--parse-only", "ok.js"}).status, 0);
    EXPECT_EQ(Run({"--parse-only", "OK.PAS"}).status, 0);

    Write(QStringLiteral("script.txt"), "x = 1");
    // The command line must name the language: a usage error.
    const ProgramRun unknown = Run({"--parse-only", "script.txt"});
    EXPECT_EQ(unknown.status, 2);
    // Only the text before the usage lines is compared. If no usage text were there, find would
    // give npos and the whole of standard error would be compared instead.
    EXPECT_EQ(unknown.err.substr(0, unknown.err.find("usage: scriptrun ")),
              "scriptrun: script.txt: unknown extension (use .pas, .cpp, .js, .vb or --lang)\n");
    // --lang overrides the extension and ignores letter case. "jscript" parses "x = 1", while
    // "RIRERORIDOZE" rejects the same text at 1:1. That is a script error: status 2 and a located
    // message without usage text.
    EXPECT_EQ(Run({"--parse-only", "--lang", "jscript", "script.txt"}).status, 0);
    const ProgramRun wrong = Run({"--parse-only", "--lang", "RIRERORIDOZE", "script.txt"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "script.txt:1:1: 'BEGIN' expected\n");
}

TEST_F(ScriptRun, StandardInputIsRireroRidozeUnlessTold)
{
    // "-" reads the script from standard input, and messages name it "-". Without --lang it is
    // parsed like the RireroRidoze case above: "begin end." passes, and "x = 1" fails at 1:1 but
    // passes under ZuvivUradur.
    EXPECT_EQ(Run({"--parse-only", "-"}, "begin end.").status, 0);
    const ProgramRun run = Run({"--parse-only", "-"}, "x = 1\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "-:1:1: 'BEGIN' expected\n");
    EXPECT_EQ(Run({"--parse-only", "--lang", "ZuvivUradur", "-"}, "x = 1\n").status, 0);
}

TEST_F(ScriptRun, FailuresOfTheEngineNameTheFile)
{
    // A language the file switches to (--lang's is a wrong command line).
    Write(QStringLiteral("switch.pas"), "#language Cobol\r\nbegin end.");
    // The #language line names a language the engine does not have. It still exits with 2, but the
    // message is prefixed by the file name alone, with no row or column.
    const ProgramRun language = Run({"--parse-only", "switch.pas"});
    EXPECT_EQ(language.status, 2);
    EXPECT_EQ(language.err, "switch.pas: Language 'Cobol' not found\n");
}

TEST_F(ScriptRun, UnitsComeFromTheScriptsFolderOnly)
{
    QDir(folder_.path()).mkdir(QStringLiteral("sub"));
    Write(QStringLiteral("sub/main.pas"), "uses 'lib.pas';\nbegin Helper end.");
    Write(QStringLiteral("sub/lib.pas"), "procedure Helper;\nbegin\n  x := ;\nend;\nbegin end.");
    // Units named by uses are looked up beside the script, not in the working folder. An error
    // inside a unit is reported under the unit's own name: row 3 is "  x := ;", and column 8 is
    // the ';' where an expression was due.
    const ProgramRun inUnit = Run({"--parse-only", "sub/main.pas"});
    EXPECT_EQ(inUnit.status, 2);
    EXPECT_EQ(inUnit.err, "lib.pas:3:8: Expression expected\n");

    Write(QStringLiteral("secret.pas"), "begin end.");
    Write(QStringLiteral("sub/up.pas"), "uses '../secret.pas'; begin end.");
    // A unit name that climbs out with ".." is refused by name, even though secret.pas exists one
    // level up.
    const ProgramRun up = Run({"--parse-only", "sub/up.pas"});
    EXPECT_EQ(up.status, 2);
    EXPECT_EQ(up.err, "sub/up.pas: Unit name not allowed: '../secret.pas'\n");

    // QFile::link makes a symbolic link inside sub that points to secret.pas outside it. The name
    // "link.pas" is plain, so the refusal comes from where the link leads.
    ASSERT_TRUE(QFile::link(folder_.filePath(QStringLiteral("secret.pas")), folder_.filePath(QStringLiteral("sub/link.pas"))));
    Write(QStringLiteral("sub/linked.pas"), "uses 'link.pas'; begin end.");
    const ProgramRun linked = Run({"--parse-only", "sub/linked.pas"});
    EXPECT_EQ(linked.status, 2);
    EXPECT_EQ(linked.err, "sub/linked.pas: Cannot open file \"link.pas\". Outside the script's folder\n");

    Write(QStringLiteral("sub/good.pas"), "uses 'lib2.pas'; begin end.");
    Write(QStringLiteral("sub/lib2.pas"), "begin end.");
    // A unit in the script's own folder with no errors lets the parse finish with 0.
    EXPECT_EQ(Run({"--parse-only", "sub/good.pas"}).status, 0);
}

// Every case below exits with 2, writes a first line naming the fault and then a line starting
// "usage: scriptrun ", and prints nothing on standard output. The program's own words are expected
// unchanged under each locale.
TEST_P(ScriptRunUnderLocale, UsageErrorsExitWithTwoAndUnreadableFilesWithOne)
{
    // Shared start of the --memory-limit message. Each case appends the value it gave and the
    // closing quote: 512K is under 1M, 2T has an unknown suffix, 2000G is over 1024G, -5M is
    // negative and "M" has no number.
    const char* const kMemoryLimitUsage = "scriptrun: --memory-limit: expected a size from 1M to 1024G (bytes, or a "
                                          "number with K, M or G), got \"";
    Write(QStringLiteral("t.pas"), "begin end.");
    Write(QStringLiteral("file.txt"), "not a folder");
    const struct {
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {{}, "scriptrun: no script file"},
        {{"a.pas", "b.pas"}, "scriptrun: unexpected argument \"b.pas\""},
        // The language is checked before the file is looked for: a wrong one is a wrong line.
        {{"--lang", "Cobol", "absent.pas"},
         "scriptrun: --lang: expected RireroRidoze, R++Idirud, JScript or ZuvivUradur, got \"Cobol\""},
        {{"--lang", "", "absent.pas"}, "scriptrun: --lang needs a value"},
        {{""}, "scriptrun: an empty argument"},
        {{"--frobnicate", "t.pas"}, "scriptrun: unknown option \"--frobnicate\""},
        {{"t.pas", "--lang"}, "scriptrun: --lang needs a value"},
        {{"--locale", "de_DE", "t.pas"}, "scriptrun: --locale: expected C or ru_RU, got \"de_DE\""},
        {{"--timeout", "0", "t.pas"}, "scriptrun: --timeout: expected a number above 0 up to 604800, got \"0\""},
        {{"--timeout", "1,5", "t.pas"}, "scriptrun: --timeout: expected a number above 0 up to 604800, got \"1,5\""},
        {{"--timeout", "604801", "t.pas"}, "scriptrun: --timeout: expected a number above 0 up to 604800, got \"604801\""},
        {{"--allow-files", "no-such-folder", "t.pas"}, "scriptrun: --allow-files: expected a folder, got \"no-such-folder\""},
        {{"--allow-files", "file.txt", "t.pas"}, "scriptrun: --allow-files: expected a folder, got \"file.txt\""},
        {{"--answers", "no-such-file", "t.pas"}, "scriptrun: cannot read the answers file no-such-file"},
        {{"--memory-limit", "512K", "t.pas"}, kMemoryLimitUsage + std::string("512K\"")},
        {{"--memory-limit", "2T", "t.pas"}, kMemoryLimitUsage + std::string("2T\"")},
        {{"--memory-limit", "2000G", "t.pas"}, kMemoryLimitUsage + std::string("2000G\"")},
        {{"--memory-limit", "-5M", "t.pas"}, kMemoryLimitUsage + std::string("-5M\"")},
        {{"--memory-limit", "M", "t.pas"}, kMemoryLimitUsage + std::string("M\"")},
    };
    // The timeout cases bound both ends: 0 is not above 0, and 604801 is one past the limit. "1,5"
    // is refused under the Russian locale too, while "2.5" further down is accepted, so a comma is
    // never taken as a decimal point.
    for (const auto& c : cases) {
        const ProgramRun run = RunHere(c.arguments);
        EXPECT_EQ(run.status, 2) << c.firstLine;
        // The first line is everything before the first newline; the usage text must follow after
        // a newline, never on that line.
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.firstLine);
        EXPECT_NE(run.err.find("\nusage: scriptrun "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The system's reason as the C library gives it in the locale the test runs under.
    const std::string noSuchFile = std::strerror(ENOENT);
    // Under a locale other than C the reason must really be Russian. Otherwise the comparisons
    // below would pass with English text and prove nothing about the user's language.
    if (std::string(GetParam()) != "C") {
        EXPECT_EQ(noSuchFile, "Нет такого файла или каталога") << "the C library's Russian messages";
    }
    // A script file that cannot be read exits with 1, unlike the usage errors above. Its line ends
    // with the system's reason in the run's locale.
    const ProgramRun absent = RunHere({"absent.pas"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, "scriptrun: cannot read absent.pas: " + noSuchFile + "\n");
    // A unit that is not there: the script's error, the same reason.
    QDir(folder_.path()).mkdir(QStringLiteral("sub"));
    Write(QStringLiteral("sub/missing.pas"), "uses 'nowhere.pas'; begin end.");
    // A unit that is missing is a script error instead: status 2, the script's name in front, and
    // the same system reason.
    const ProgramRun missing = RunHere({"--parse-only", "sub/missing.pas"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "sub/missing.pas: Cannot open file \"nowhere.pas\". " + noSuchFile + "\n");
    Write(QStringLiteral("answers.txt"), "Yes\n");
    // --lang in any letter case.
    EXPECT_EQ(RunHere({"--parse-only", "--lang", "rireroRIDOZE", "t.pas"}).status, 0);
    // All options at once with valid values are accepted: a timeout with a decimal point, a
    // lower-case g suffix and "." as the allowed folder. answers.txt was written just above for
    // --answers.
    EXPECT_EQ(RunHere({"--parse-only", "--locale", "ru_RU", "--timeout", "2.5", "--answers", "answers.txt",
                       "--allow-files", ".", "--memory-limit", "3g", "t.pas"})
                  .status,
              0);
}

DAX_INSTANTIATE_UNDER_LOCALES(ScriptRunUnderLocale);

TEST_F(ScriptRun, ScriptsInWindows1251OrWithAByteOrderMarkAreRead)
{
    // "Привет" in Windows-1251 is not UTF-8: the file is read in that code page.
    Write(QStringLiteral("cp.pas"), QByteArray("begin s := '\xCF\xF0\xE8\xE2\xE5\xF2'; x := ; end."));
    // Each of the six 1251 bytes counts as one column. The ';' after "x := " therefore falls at
    // column 27, so the file was decoded byte by byte and not rejected as bad UTF-8.
    const ProgramRun run = Run({"--parse-only", "cp.pas"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "cp.pas:1:27: Expression expected\n");
    // A UTF-8 byte-order mark is no part of the text.
    Write(QStringLiteral("bom.pas"), QByteArray("\xEF\xBB\xBF" "begin end."));
    // With the mark dropped, what is left is "begin end.", which parses with 0.
    EXPECT_EQ(Run({"--parse-only", "bom.pas"}).status, 0);
}

TEST_F(ScriptRun, RunsScriptsPrintingWhatTheyShow)
{
    // Without --parse-only the script runs, and ShowMessage writes its argument and a newline to
    // standard output. fib(10) gives 55, and the Cyrillic text comes out unchanged.
    Write(QStringLiteral("fib.js"), "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
                                    "ShowMessage(fib(10));\nShowMessage(\"Ёж\");");
    const ProgramRun run = Run({"fib.js"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "55\nЁж\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Run({"-"}, "begin ShowMessage(1 + 2); end.").out, "3\n");
}

TEST_F(ScriptRun, AnUncaughtErrorEndsWithThree)
{
    // The output written before the failure stays on standard output. The uncaught exception is
    // printed as "class: message" on standard error and the run exits with 3.
    Write(QStringLiteral("div.pas"), "var i: Integer;\nbegin\n  ShowMessage('before');\n  i := 0;\n  ShowMessage(1 div i);\nend.");
    const ProgramRun run = Run({"div.pas"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "before\n");
    EXPECT_EQ(run.err, "EDivByZero: Division by zero\n");
}

TEST_F(ScriptRun, AScriptHoldsAtMostTheMemoryLimit)
{
    // Texts of 64 KiB kept in a list: 2 MiB hold about 30 of them, 8 MiB about 120.
    Write(QStringLiteral("keep.pas"), "var l: TStringList; s: String; i: Integer;\n"
                                      "begin\n  s := 'x';\n  for i := 1 to 15 do s := s + s;\n"
                                      "  l := TStringList.Create;\n  for i := 1 to 60 do l.Add(s + IntToStr(i));\n"
                                      "  ShowMessage('kept');\nend.");
    // Fifteen doublings make s 32768 characters, and the script keeps 60 copies. 2M holds about
    // 30, so EOutOfMemory stops the run before 'kept', with status 3. 8388608 is 8M given as a
    // plain byte count, holds about 120, and the run finishes.
    const ProgramRun small = Run({"--memory-limit", "2M", "keep.pas"});
    EXPECT_EQ(small.status, 3);
    EXPECT_EQ(small.out, "");
    EXPECT_EQ(small.err, "EOutOfMemory: Out of memory\n");
    const ProgramRun larger = Run({"--memory-limit", "8388608", "keep.pas"});
    EXPECT_EQ(larger.status, 0);
    EXPECT_EQ(larger.out, "kept\n");
}

TEST_F(ScriptRun, CompileErrorsOfTheBuilderEndWithTwo)
{
    Write(QStringLiteral("undeclared.pas"), "begin\n  x := 1;\nend.");
    // Errors found after parsing, such as an undeclared identifier, also end with 2, located by
    // row and column, and nothing of the script runs.
    const ProgramRun run = Run({"undeclared.pas"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "undeclared.pas:2:4: Undeclared identifier: 'x'\n");
    EXPECT_EQ(run.out, "");
}

TEST_F(ScriptRun, TimeoutTerminatesRunsAndCompileTimeCode)
{
    // Status 4 means the time limit ended the run, and nothing is written on standard error for
    // it.
    Write(QStringLiteral("spin.pas"), "begin\n  while True do ;\nend.");
    const ProgramRun spin = Run({"--timeout", "0.3", "spin.pas"});
    EXPECT_EQ(spin.status, 4);
    EXPECT_EQ(spin.err, "");
    Write(QStringLiteral("constant.pas"), "function F: Integer;\nbegin\n  while True do ;\nend;\nconst C = F;\nbegin\n"
                                          "  ShowMessage('ran');\nend.");
    // The loop sits in F, which the constant C calls, so the limit also stops code run before the
    // main block; 'ran' is never printed.
    const ProgramRun constant = Run({"--timeout", "0.3", "constant.pas"});
    EXPECT_EQ(constant.status, 4);
    EXPECT_EQ(constant.out, "");
    Write(QStringLiteral("quick.pas"), "begin ShowMessage('quick'); end.");
    // A quick script under a 30-second limit finishes normally with 0.
    const ProgramRun quick = Run({"--timeout", "30", "quick.pas"});
    EXPECT_EQ(quick.status, 0);
    EXPECT_EQ(quick.out, "quick\n");
}

TEST_F(ScriptRun, DialogsTakeTheirAnswersFromTheAnswersFile)
{
    Write(QStringLiteral("sure.pas"), "begin ShowMessage(MessageDlg('Sure?', mtConfirmation, [mbYes, mbNo], 0)); end.");
    Write(QStringLiteral("yes.answers"), "mrYes\n");
    // Dialogs take their results from the --answers file in order: "mrYes" makes MessageDlg return
    // the value printed as 6. With no file, no answer is left, so MessageDlg raises an Exception
    // naming the dialog and the run ends with 3.
    const ProgramRun yes = Run({"--answers", "yes.answers", "sure.pas"});
    EXPECT_EQ(yes.status, 0);
    EXPECT_EQ(yes.out, "6\n");
    EXPECT_EQ(yes.err, "");
    const ProgramRun none = Run({"sure.pas"});
    EXPECT_EQ(none.status, 3);
    EXPECT_EQ(none.err, "Exception: No answer left for MessageDlg \"Sure?\"\n");
    Write(QStringLiteral("prompts.pas"), "var s: string; f: TForm;\n"
                                         "begin s := 'x'; ShowMessage(InputQuery('T', 'Name', s)); ShowMessage(s);\n"
                                         "  f := TForm.Create(nil); f.Caption := 'Form'; ShowMessage(f.ShowModal); end.");
    Write(QStringLiteral("prompts.answers"), "ok Анна\r\n\r\n7\r\n");
    // The answers file may use CRLF line endings. "ok Анна" answers InputQuery with True and sets
    // s to the text, and "7" becomes the result of ShowModal.
    const ProgramRun prompts = Run({"--answers", "prompts.answers", "prompts.pas"});
    EXPECT_EQ(prompts.status, 0);
    EXPECT_EQ(prompts.out, "True\nАнна\n7\n");
}

TEST_F(ScriptRun, ScriptsTouchNoFileUnlessAFolderIsAllowed)
{
    QDir(folder_.path()).mkdir(QStringLiteral("data"));
    const std::string dir = folder_.filePath(QStringLiteral("data")).toStdString();
    // The script creates a file by absolute path inside the temporary folder.
    Write(QStringLiteral("create.pas"), QByteArray::fromStdString("var f: TFileStream;\nbegin f := TFileStream.Create('" +
                                                                   dir + "/x', fmCreate); f.Free; end."));
    // Without --allow-files even that path is refused: EFCreateError, status 3, and no file
    // appears. Allowing the data folder lets the same script create it.
    const ProgramRun refused = Run({"create.pas"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err, "EFCreateError: Unable to create file \"" + dir + "/x\": file access is not allowed\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dir + "/x")));
    const ProgramRun allowed = Run({"--allow-files", dir, "create.pas"});
    EXPECT_EQ(allowed.status, 0);
    EXPECT_EQ(allowed.err, "");
    EXPECT_TRUE(QFile::exists(QString::fromStdString(dir + "/x")));
}

TEST_F(ScriptRun, AnErrorInAnEventHandlerEndsTheRunWithThree)
{
    Write(QStringLiteral("handler.pas"), "var f: TForm;\n"
                                         "procedure Shown(Sender: TObject); begin RaiseException('in OnShow'); end;\n"
                                         "begin f := TForm.Create(nil); f.OnShow := 'Shown'; f.Show;\n"
                                         "  ShowMessage('not reached'); end.");
    // The exception raised in the OnShow handler during Show is not swallowed. The main block
    // stops before 'not reached', and the run ends with 3.
    const ProgramRun run = Run({"handler.pas"});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "Exception: in OnShow\n");
    EXPECT_EQ(run.out, "");
}

} // namespace

// A script draws on a TMetafileCanvas and saves the metafile: an enhanced metafile, and a
// Windows one with the placeable header for a ".wmf" name, that libemf2svg and libwmf read
// back with the shapes and the texts drawn.
TEST_F(ScriptRun, AMetafileCanvasDrawingIsSavedAsARealMetafile)
{
    // The text mixes Cyrillic and Latin words, so the read-back checks that both survive in each
    // format.
    Write(QStringLiteral("mf.pas"),
          "var M: TMetafile; C: TMetafileCanvas;\n"
          "begin M := TMetafile.Create; M.Width := 200; M.Height := 100;\n"
          "  C := TMetafileCanvas.Create(M, 0);\n"
          "  C.Brush.Color := clRed; C.Pen.Color := clBlue; C.Rectangle(10, 10, 90, 60);\n"
          "  C.Brush.Color := clLime; C.Ellipse(100, 10, 190, 60);\n"
          "  C.Brush.Style := bsClear; C.Font.Color := clBlack; C.TextOut(10, 70, 'Счётчик Dax');\n"
          "  C.Free;\n"
          "  M.SaveToFile('out.emf'); M.SaveToFile('out.wmf'); M.Free; end.");
    // The whole folder is allowed so that SaveToFile may write out.emf and out.wmf, whose relative
    // names resolve in the folder Run switched to.
    const ProgramRun run = Run({"--allow-files", folder_.path().toStdString(), "mf.pas"});
    ASSERT_EQ(run.status, 0) << run.err;
    QFile emf(folder_.filePath(QStringLiteral("out.emf")));
    ASSERT_TRUE(emf.open(QIODevice::ReadOnly));
    const QByteArray emfBytes = emf.readAll();
    // The size check comes first so that reading bytes 40 to 43 stays inside the file.
    ASSERT_GE(emfBytes.size(), 108);
    EXPECT_EQ(emfBytes.mid(40, 4), QByteArray(" EMF"));
    QFile wmf(folder_.filePath(QStringLiteral("out.wmf")));
    ASSERT_TRUE(wmf.open(QIODevice::ReadOnly));
    EXPECT_EQ(wmf.read(4), QByteArray("\xD7\xCD\xC6\x9A"));

    // Each file is converted to SVG by the metafile helpers. It must hold both words of the text,
    // the rectangle's red, the ellipse's lime (0, 255, 0) and the pen's blue. SCOPED_TRACE names
    // the file in any failure, and a missing red prints the first 3000 characters of the SVG.
    for (const char* file : {"out.emf", "out.wmf"}) {
        SCOPED_TRACE(file);
        const testsupport::metafiles::SvgReadBack read =
            testsupport::metafiles::ReadBackAsSvg(folder_.filePath(QString::fromLatin1(file)));
        EXPECT_TRUE(read.texts.contains(QStringLiteral("Счётчик"))) << read.texts.toStdString();
        EXPECT_TRUE(read.texts.contains(QStringLiteral("Dax")));
        EXPECT_TRUE(testsupport::metafiles::HasColour(read, 255, 0, 0)) << read.svg.left(3000).toStdString();
        EXPECT_TRUE(testsupport::metafiles::HasColour(read, 0, 255, 0));
        EXPECT_TRUE(testsupport::metafiles::HasColour(read, 0, 0, 255));
    }
}
