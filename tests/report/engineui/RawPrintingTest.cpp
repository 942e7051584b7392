// Raw documents (a text printer's commands and characters) through the printer list the program
// uses: on a real CUPS scheduler of the test's own (OwnCupsScheduler), whose raw queue keeps the
// data each job brings, the bytes arrive as they were written; a stopped raw job sends nothing; a
// queue that takes no jobs is reported. The PDF-file printer refuses raw bytes.

#include "OwnCupsScheduler.h"
#include "Subprocess.h"

#include "report/engine/rpPdfFilePrinter.h"
#include "report/engine/rpPrinter.h"
#include "report/engine/ui/EngineUi.h"
#include "report/model/rpRes.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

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
        ASSERT_EQ(Status("lpadmin -p Capture -E -v " + Quote(QStringLiteral("capture:") + scheduler_.Jobs()) + " -m raw"),
                  0)
            << scheduler_.ErrorLog();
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
    printer_->EndRAWDoc(); // nothing left to end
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
    EXPECT_FALSE(QFile::exists(printer.FileName));
}

} // namespace
