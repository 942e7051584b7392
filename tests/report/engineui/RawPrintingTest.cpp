// Raw documents (a text printer's commands and characters) through the printer list the program
// uses: on a real CUPS scheduler of the test's own (OwnCupsScheduler), whose raw queue keeps the
// data each job brings, the bytes arrive as they were written; a stopped raw job sends nothing; a
// queue that takes no jobs is reported; a raw job used out of turn is refused in words. The
// PDF-file printer refuses raw bytes.

#include "OwnCupsScheduler.h"
#include "Subprocess.h"

#include "report/engine/rpPdfFilePrinter.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/EngineUi.h"
#include "report/model/rpRes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testsupport::CupsServerScope;
using testsupport::OwnCupsScheduler;
using testsupport::WaitForFile;

std::string Quote(const QString& text)
{
    return "'" + text.toStdString() + "'";
}

// A command's exit status; its output goes to the test's log.
int Status(const std::string& command)
{
    std::string output;
    const int status = testsupport::RunCommand(command, output);
    if (status != 0)
        std::fprintf(stderr, "%s: %s\n", command.c_str(), output.c_str());
    return status;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every byte value, and a text printer's usual run: reset, bold on, a Cyrillic line in code page
// 866, bold off, a line feed and a form feed.
QByteArray PrinterBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    bytes.append("\x1b@\x1b" "E", 4);
    bytes.append("\x88\xe2\xae\xa3\xae 12345\r\n", 13); // "Итого" in code page 866
    bytes.append("\x1b" "F\r\n\x0c\x00", 6);
    return bytes;
}

// The program's printer list over the test's scheduler with one raw queue, "Capture".
class RawQueue : public testing::Test {
protected:
    RawQueue() : scheduler_(folder_.path()), server_(scheduler_.Socket()) {}

    void SetUp() override
    {
        ASSERT_TRUE(scheduler_.Started()) << scheduler_.ErrorLog();
        ASSERT_EQ(Status(AddQueue()), 0) << scheduler_.ErrorLog();
        EngineUi::init();
        ResetPrintersInstance();
        TrpPrinters& printers = GetPrintersInstance();
        const int32_t index = printers.IndexOf(QStringLiteral("Capture"));
        ASSERT_GE(index, 0) << printers.Printers().join(u',').toStdString();
        printers.SetPrinterIndex(index);
        printer_ = printers.Printer();
        ASSERT_NE(printer_, nullptr);
    }

    void TearDown() override { ResetPrintersInstance(); }

    // The command that adds the raw queue (again).
    std::string AddQueue() const
    {
        return "lpadmin -p Capture -E -v " + Quote(QStringLiteral("capture:") + scheduler_.Jobs()) + " -m raw";
    }

    // The data and arguments (one a line) of the queue's job `job`, once its back end has them.
    QByteArray JobData(int job) const
    {
        const QString args = scheduler_.Jobs() + QStringLiteral("/job-%1.args").arg(job);
        EXPECT_TRUE(WaitForFile(args)) << scheduler_.ErrorLog();
        return ReadAll(scheduler_.Jobs() + QStringLiteral("/job-%1.data").arg(job));
    }
    QStringList JobArguments(int job) const
    {
        JobData(job);
        return QString::fromUtf8(ReadAll(scheduler_.Jobs() + QStringLiteral("/job-%1.args").arg(job))).split(u'\n');
    }

    QTemporaryDir folder_;
    OwnCupsScheduler scheduler_;
    CupsServerScope server_;
    TrpCustomPrinter* printer_ = nullptr;
};

TEST_F(RawQueue, TheBytesArriveAsTheyWereWritten)
{
    const QByteArray bytes = PrinterBytes();
    printer_->Title = QStringLiteral("Ведомость");
    printer_->BeginRAWDoc();
    printer_->WriteRAWDoc(bytes.left(100));
    printer_->WriteRAWDoc(QByteArray());
    printer_->WriteRAWDoc(bytes.mid(100));
    printer_->EndRAWDoc();
    EXPECT_EQ(JobData(1), bytes);
    const QStringList arguments = JobArguments(1);
    ASSERT_GE(arguments.size(), 3);
    EXPECT_EQ(arguments[2].toStdString(), "Ведомость") << "the job's title";

    // Without a title the job has the default one; a larger document arrives whole.
    printer_->Title.clear();
    QByteArray large;
    for (int i = 0; i < 3000; ++i)
        large.append(bytes);
    printer_->BeginRAWDoc();
    printer_->WriteRAWDoc(large);
    printer_->EndRAWDoc();
    EXPECT_EQ(JobData(2), large);
    EXPECT_EQ(JobArguments(2).value(2).toStdString(), kDefaultJobTitle);
}

TEST_F(RawQueue, AStoppedRawJobSendsNothing)
{
    printer_->BeginRAWDoc();
    printer_->WriteRAWDoc(QByteArrayLiteral("dropped"));
    printer_->Abort();
    EXPECT_THROW(printer_->EndRAWDoc(), std::exception) << "nothing left to end";
    printer_->BeginRAWDoc();
    printer_->WriteRAWDoc(QByteArrayLiteral("kept"));
    printer_->EndRAWDoc();
    EXPECT_EQ(JobData(1), QByteArrayLiteral("kept")) << "the stopped job never reached the queue";
    EXPECT_FALSE(QFile::exists(scheduler_.Jobs() + QStringLiteral("/job-2.args")));
}

TEST_F(RawQueue, AQueueThatTakesNoJobsIsReported)
{
    ASSERT_EQ(Status("cupsreject Capture"), 0);
    printer_->BeginRAWDoc();
    printer_->WriteRAWDoc(PrinterBytes());
    try {
        printer_->EndRAWDoc();
        ADD_FAILURE() << "no refusal";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Принтер Capture не принял задание: ", 0), 0u) << e.what();
    }
    ASSERT_EQ(Status("cupsaccept Capture"), 0);
    printer_->BeginRAWDoc();
    printer_->WriteRAWDoc(QByteArrayLiteral("again"));
    printer_->EndRAWDoc();
    // The refused job may or may not have taken a job number.
    const QDir jobs(scheduler_.Jobs());
    QElapsedTimer waited;
    waited.start();
    while (jobs.entryList({QStringLiteral("job-*.args")}).isEmpty() &&
           waited.elapsed() < testsupport::kCupsWaitMilliseconds)
        QThread::msleep(50);
    const QStringList kept = jobs.entryList({QStringLiteral("job-*.data")});
    ASSERT_EQ(kept.size(), 1) << kept.join(u',').toStdString();
    EXPECT_EQ(ReadAll(scheduler_.Jobs() + u'/' + kept.front()), QByteArrayLiteral("again"));
}

// A raw job used out of turn is refused in words, and what the queue's back end receives shows
// what became of the bytes: a second BeginRAWDoc leaves the job begun going on, bytes written
// outside a job are refused, not dropped unseen, and a queue removed before EndRAWDoc is named
// as gone, its job's bytes dropped. Each case ends with a job of its own that must arrive whole,
// so that every job the case sent has arrived before it.
TEST_F(RawQueue, MisuseIsRefusedInWords)
{
    enum class Step { Begin, Write, End, Abort, RemoveQueue };
    struct Action {
        Step step;
        QByteArray bytes;     // for Write
        const char* refusal;  // the message expected, or none
    };
    struct Case {
        const char* name;
        std::vector<Action> actions;
        QByteArrayList arrived; // the data of the jobs the queue got, in order
    };
    const char* const notBegun = "Принтер Capture: задание с командами принтера не начато, данные не отправлены";
    const char* const nothingToEnd = "Принтер Capture: задание с командами принтера не начато, завершать нечего";
    const char* const alreadyBegun =
        "Принтер Capture: задание с командами принтера уже начато; оно сохранено, новое можно начать после его "
        "завершения";
    const char* const queueGone = "Принтера Capture больше нет в системе: задание не отправлено, его данные удалены";
    const std::vector<Case> cases = {
        {"write without begin", {{Step::Write, "lost", notBegun}}, {}},
        {"end without begin", {{Step::End, {}, nothingToEnd}}, {}},
        {"a second begin keeps the first job",
         {{Step::Begin, {}, nullptr},
          {Step::Write, "first ", nullptr},
          {Step::Begin, {}, alreadyBegun},
          {Step::Write, "and more", nullptr},
          {Step::End, {}, nullptr}},
         {"first and more"}},
        {"write and end after the end",
         {{Step::Begin, {}, nullptr},
          {Step::Write, "sent", nullptr},
          {Step::End, {}, nullptr},
          {Step::Write, "late", notBegun},
          {Step::End, {}, nothingToEnd}},
         {"sent"}},
        {"end after abort",
         {{Step::Begin, {}, nullptr},
          {Step::Write, "dropped", nullptr},
          {Step::Abort, {}, nullptr},
          {Step::Write, "late", notBegun},
          {Step::End, {}, nothingToEnd}},
         {}},
        {"abort without a job", {{Step::Abort, {}, nullptr}}, {}},
        {"queue removed between begin and end",
         {{Step::Begin, {}, nullptr},
          {Step::Write, "orphan", nullptr},
          {Step::RemoveQueue, {}, nullptr},
          {Step::End, {}, queueGone},
          {Step::End, {}, nothingToEnd}},
         {}},
    };

    // The data of every job the back end has finished, by job number.
    const auto arrived = [&] {
        QMap<int, QByteArray> jobs;
        for (const QString& args : QDir(scheduler_.Jobs()).entryList({QStringLiteral("job-*.args")})) {
            const int number = args.section(u'-', 1).section(u'.', 0, 0).toInt();
            jobs[number] = ReadAll(scheduler_.Jobs() + QStringLiteral("/job-%1.data").arg(number));
        }
        return QByteArrayList(jobs.begin(), jobs.end());
    };
    qsizetype seen = 0;
    for (size_t c = 0; c < cases.size(); ++c) {
        const Case& item = cases[c];
        SCOPED_TRACE(item.name);
        bool removed = false;
        for (size_t a = 0; a < item.actions.size(); ++a) {
            const Action& action = item.actions[a];
            if (action.step == Step::RemoveQueue) {
                ASSERT_EQ(Status("lpadmin -x Capture"), 0);
                removed = true;
                continue;
            }
            std::string said;
            try {
                switch (action.step) {
                case Step::Begin: printer_->BeginRAWDoc(); break;
                case Step::Write: printer_->WriteRAWDoc(action.bytes); break;
                case Step::End: printer_->EndRAWDoc(); break;
                case Step::Abort: printer_->Abort(); break;
                case Step::RemoveQueue: break;
                }
            } catch (const std::exception& e) {
                said = e.what();
            }
            EXPECT_EQ(said, action.refusal != nullptr ? action.refusal : "") << "step " << a;
        }
        if (removed) {
            ASSERT_EQ(Status(AddQueue()), 0);
        }
        const QByteArray marker = QByteArrayLiteral("end of case ") + QByteArray::number(static_cast<int>(c));
        printer_->BeginRAWDoc();
        printer_->WriteRAWDoc(marker);
        printer_->EndRAWDoc();
        QElapsedTimer waited;
        waited.start();
        QByteArrayList jobs = arrived();
        while ((jobs.isEmpty() || jobs.back() != marker) && waited.elapsed() < testsupport::kCupsWaitMilliseconds) {
            QThread::msleep(50);
            jobs = arrived();
        }
        ASSERT_FALSE(jobs.isEmpty()) << scheduler_.ErrorLog();
        ASSERT_EQ(jobs.back(), marker) << scheduler_.ErrorLog();
        EXPECT_EQ(jobs.mid(seen, jobs.size() - seen - 1), item.arrived);
        seen = jobs.size();
    }
}

TEST(RawDocuments, ThePdfFilePrinterTakesNone)
{
    EngineUi::init();
    TrpPdfFilePrinter printer;
    printer.FileName = QDir::temp().filePath(QStringLiteral("raw-never.pdf"));
    try {
        printer.BeginRAWDoc();
        ADD_FAILURE() << "no refusal";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Принтер Файл PDF печатает только страницы: команды принтера ему не отправить");
    }
    // Nor are bytes or the end of a job it never began taken without a word.
    for (const auto& step : std::vector<std::function<void()>>{
             [&] { printer.WriteRAWDoc(QByteArrayLiteral("bytes")); }, [&] { printer.EndRAWDoc(); }}) {
        std::string said;
        try {
            step();
        } catch (const std::exception& e) {
            said = e.what();
        }
        EXPECT_EQ(said, "Принтер Файл PDF печатает только страницы: команды принтера ему не отправить");
    }
    EXPECT_FALSE(QFile::exists(printer.FileName));
}

} // namespace
