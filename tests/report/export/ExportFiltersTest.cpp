// What the four export filters share on the export road: the options window each one shows is
// the one registered for its class (none registered: the options as they are); a slave export
// writes a file of its own, under a name nobody could predict, in the report's temporary folder
// or the system's, refusing an unwritable one with the error that names it; and a file name
// without a folder goes into the filter's DefaultPath.

#include "ExportFixtures.h"
#include "ReadOnlyFolder.h"

#include "report/core/Services.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDialogs.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_options.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace enginetest;
using exportfixtures::OneBandPages;

namespace {

struct FilterCase {
    const char* name;
    const char* extension;  // of a slave export's file
    bool asksWithStream;    // the window is shown also when the output is a stream
    std::function<std::unique_ptr<TrpCustomExportFilter>()> make;
};

void PrintTo(const FilterCase& filter, std::ostream* out) { *out << filter.name; }

template <class Filter>
std::unique_ptr<TrpCustomExportFilter> Quiet()
{
    auto filter = TrpCustomExportFilter::CreateNoRegister<Filter>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    return filter;
}

const FilterCase kFilters[] = {
    {"PDF", ".pdf", false, Quiet<TrpPDFExport>},
    {"RTF", ".rtf", false, Quiet<TrpRTFExport>},
    {"HTML", ".html", false, Quiet<TrpHTMLExport>},
    {"spreadsheet", ".xlsx", true, Quiet<TrpXLSExport>},
};

class ExportFilters : public testing::TestWithParam<FilterCase> {
protected:
    void SetUp() override { ExportRuntime::init(); }

    // One page with one memo; the report's errors are kept in its list.
    PreparedReport Prepared()
    {
        PreparedReport prepared = OneBandPages(1, [](TrpBand& band) {
            AddMemo(&band, QStringLiteral("M"), 0, 0, 200, 20, QStringLiteral("Строка"));
        });
        prepared.Report().EngineOptions().NewSilentMode = simSilent;
        return prepared;
    }

    std::unique_ptr<TrpCustomExportFilter> Slave()
    {
        auto filter = GetParam().make();
        filter->SlaveExport = true;
        filter->FileName = QStringLiteral("chosen") + QString::fromLatin1(GetParam().extension);
        return filter;
    }

    // A slave export's file: named rpXXXXXX with the filter's extension in `folder`, written.
    void ExpectOwnFile(const QString& fileName, const QString& folder)
    {
        const QFileInfo file(fileName);
        EXPECT_EQ(QDir::cleanPath(file.absolutePath()), QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
            << fileName.toStdString();
        const QRegularExpression name(QStringLiteral("^rp.{6}") +
                                      QRegularExpression::escape(QString::fromLatin1(GetParam().extension)) +
                                      QStringLiteral("$"));
        EXPECT_TRUE(name.match(file.fileName()).hasMatch()) << fileName.toStdString();
        EXPECT_GT(file.size(), 0) << fileName.toStdString();
    }
};

TEST_P(ExportFilters, TheOptionsWindowIsTheOneRegisteredForTheClass)
{
    auto filter = GetParam().make();
    const QString name = filter->ClassName();
    auto& dialogs = ExportDialogs();
    ASSERT_EQ(dialogs.count(name), 0u) << "no export window is registered in this program";
    // None registered: the options as they are.
    EXPECT_EQ(filter->ShowModal(), mrOk);

    std::vector<TrpCustomExportFilter*> shown;
    dialogs[name] = [&shown](TrpCustomExportFilter& asked) {
        shown.push_back(&asked);
        return static_cast<int>(mrCancel);
    };
    EXPECT_EQ(filter->ShowModal(), mrCancel);
    EXPECT_EQ(shown, std::vector<TrpCustomExportFilter*>{filter.get()});

    // Writing into a caller's stream needs no window, except for the spreadsheet, whose
    // options window is shown whatever the output.
    shown.clear();
    QBuffer buffer;
    filter->Stream = &buffer;
    EXPECT_EQ(filter->ShowModal(), GetParam().asksWithStream ? mrCancel : mrOk);
    EXPECT_EQ(shown.size(), GetParam().asksWithStream ? 1u : 0u);
    dialogs.erase(name);
}

TEST_P(ExportFilters, SlaveExportWritesAFileOfItsOwnInTheReportsTemporaryFolder)
{
    QTemporaryDir folder;
    PreparedReport prepared = Prepared();
    prepared.Report().EngineOptions().TempDir = folder.path();
    auto first = Slave();
    ASSERT_TRUE(prepared.Report().Export(first.get())) << prepared.Report().Errors().join(u'\n').toStdString();
    auto second = Slave();
    ASSERT_TRUE(prepared.Report().Export(second.get())) << prepared.Report().Errors().join(u'\n').toStdString();
    EXPECT_NE(first->FileName, second->FileName);
    ExpectOwnFile(first->FileName, folder.path());
    ExpectOwnFile(second->FileName, folder.path());
    EXPECT_TRUE(prepared.Report().Errors().isEmpty());
}

TEST_P(ExportFilters, SlaveExportOfAReportWithoutAFolderWritesIntoTheSystemOne)
{
    PreparedReport prepared = Prepared();
    prepared.Report().EngineOptions().TempDir.clear();
    auto filter = Slave();
    ASSERT_TRUE(prepared.Report().Export(filter.get())) << prepared.Report().Errors().join(u'\n').toStdString();
    ExpectOwnFile(filter->FileName, GetTempFolder());
    EXPECT_TRUE(QFile::remove(filter->FileName));
}

TEST_P(ExportFilters, SlaveExportIntoAnUnwritableFolderFailsNamingIt)
{
    QTemporaryDir folder;
    testsupport::ReadOnlyFolder locked(folder.path().toStdString());
    if (!locked.Ok())
        GTEST_SKIP() << "the file system cannot make a folder read-only";
    PreparedReport prepared = Prepared();
    prepared.Report().EngineOptions().TempDir = folder.path();
    auto filter = Slave();
    EXPECT_FALSE(prepared.Report().Export(filter.get()));
    const QStringList errors = prepared.Report().Errors();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    const QString expected = QStringLiteral("Cannot create file \"") +
                             QDir(folder.path()).filePath(QStringLiteral("rpXXXXXX")) +
                             QString::fromLatin1(GetParam().extension) + u'"';
    EXPECT_TRUE(errors.front().startsWith(expected)) << errors.front().toStdString();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_P(ExportFilters, AFileNameWithoutAFolderGoesIntoTheDefaultPath)
{
    QTemporaryDir defaultPath;
    QTemporaryDir elsewhere;
    const QString extension = QString::fromLatin1(GetParam().extension);
    PreparedReport prepared = Prepared();
    const struct {
        QString given;
        QString written;
    } cases[] = {
        {QStringLiteral("bare") + extension, QDir(defaultPath.path()).filePath(QStringLiteral("bare") + extension)},
        {QDir(elsewhere.path()).filePath(QStringLiteral("placed") + extension),
         QDir(elsewhere.path()).filePath(QStringLiteral("placed") + extension)},
    };
    for (const auto& c : cases) {
        auto filter = GetParam().make();
        filter->FileName = c.given;
        filter->DefaultPath = defaultPath.path();
        ASSERT_TRUE(prepared.Report().Export(filter.get())) << prepared.Report().Errors().join(u'\n').toStdString();
        EXPECT_EQ(filter->FileName, c.written);
        EXPECT_GT(QFileInfo(c.written).size(), 0) << c.written.toStdString();
    }
    EXPECT_TRUE(prepared.Report().Errors().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Four, ExportFilters, testing::ValuesIn(kFilters),
                         [](const testing::TestParamInfo<FilterCase>& info) {
                             return info.param.name == std::string("spreadsheet") ? std::string("Spreadsheet")
                                                                                   : std::string(info.param.name);
                         });

} // namespace
