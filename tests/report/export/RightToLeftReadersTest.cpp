// Memos read right to left, exported, and read back by the programs people open the files
// with: LibreOffice (the .xlsx of both writers, converted to flat spreadsheets, and the RTF,
// converted to a flat text document) and Chromium (the HTML document, the direction each cell
// computes to). The memos beside them keep reading left to right. Labelled heavy and office.

#include "ExportFixtures.h"
#include "PreparedPagesBuilder.h"
#include "Subprocess.h"

#include "report/export/rpExportHTML.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace enginetest;

namespace {

const QString kHebrew = QStringLiteral("שלום עולם");
const QString kArabic = QStringLiteral("مرحبا بالعالم");
const QString kRussian = QStringLiteral("Слева направо");

// Two right-to-left memos (one aligned left, one right) and a left-to-right one.
PreparedReport Memos()
{
    PreparedReport prepared = exportfixtures::OneBandPages(1, [](TrpBand& band) {
        AddMemo(&band, QStringLiteral("H"), 0, 0, 200, 20, kHebrew)->RTLReading = true;
        AddMemo(&band, QStringLiteral("L"), 200, 0, 200, 20, kRussian);
        TrpMemoView* arabic = AddMemo(&band, QStringLiteral("A"), 0, 20, 400, 20, kArabic);
        arabic->RTLReading = true;
        arabic->HAlign = haRight;
    });
    prepared.Report().EngineOptions().NewSilentMode = simSilent;
    return prepared;
}

template <class Filter>
void Export(const QString& path, const std::function<void(Filter&)>& set = {})
{
    PreparedReport prepared = Memos();
    auto filter = TrpCustomExportFilter::CreateNoRegister<Filter>();
    filter->ShowDialog = false;
    filter->ShowProgress = false;
    filter->FileName = path;
    if (set)
        set(*filter);
    ASSERT_TRUE(prepared.Report().Export(filter.get())) << prepared.Report().Errors().join(u'\n').toStdString();
    ASSERT_TRUE(prepared.Report().Errors().isEmpty()) << prepared.Report().Errors().join(u'\n').toStdString();
}

QJsonObject Directions(const QString& file)
{
    const std::string tool = QDir(QFileInfo(QStringLiteral(DAX_EXPORT_TOOLS)).absoluteFilePath())
                                 .filePath(QStringLiteral("office_directions.py"))
                                 .toStdString();
    const auto run = testsupport::RunProgram({"/usr/bin/python3", tool, file.toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

QString Mode(const QJsonObject& directions, const QString& text)
{
    return directions.value(text).toObject().value(QStringLiteral("writing_mode")).toString();
}

} // namespace

TEST(RightToLeftReaders, LibreOfficeReadsTheDirectionOfCellsAndParagraphs)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    Export<TrpXLSExport>(dir.filePath(QStringLiteral("fast.xlsx")), [](TrpXLSExport& f) { f.FastExport = true; });
    Export<TrpXLSExport>(dir.filePath(QStringLiteral("cells.xlsx")), [](TrpXLSExport& f) { f.FastExport = false; });
    Export<TrpRTFExport>(dir.filePath(QStringLiteral("text.rtf")));
    const std::string profile = "-env:UserInstallation=file://" + dir.filePath(QStringLiteral("profile")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("flat")).toStdString();
    // Two runs of the office program, one per target format; the second reuses the profile.
    const auto sheets = testsupport::RunProgram({"timeout", "240", "soffice", profile, "--headless", "--convert-to", "fods",
                                                 "--outdir", out, dir.filePath(QStringLiteral("fast.xlsx")).toStdString(),
                                                 dir.filePath(QStringLiteral("cells.xlsx")).toStdString()});
    ASSERT_EQ(sheets.status, 0) << sheets.out << sheets.err;
    const auto text = testsupport::RunProgram({"timeout", "240", "soffice", profile, "--headless", "--convert-to", "fodt",
                                               "--outdir", out, dir.filePath(QStringLiteral("text.rtf")).toStdString()});
    ASSERT_EQ(text.status, 0) << text.out << text.err;

    for (const char* name : {"flat/fast.fods", "flat/cells.fods", "flat/text.fodt"}) {
        SCOPED_TRACE(name);
        const QJsonObject directions = Directions(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(directions.contains(kHebrew)) << QJsonDocument(directions).toJson().toStdString();
        EXPECT_EQ(Mode(directions, kHebrew), QStringLiteral("rl-tb"));
        EXPECT_EQ(Mode(directions, kArabic), QStringLiteral("rl-tb"));
        EXPECT_NE(Mode(directions, kRussian), QStringLiteral("rl-tb"));
    }
    // The text document keeps each paragraph where the report puts its text: a left-aligned
    // right-to-left paragraph ends at the left, a right-aligned one starts at the right.
    const QJsonObject paragraphs = Directions(dir.filePath(QStringLiteral("flat/text.fodt")));
    const auto align = [&](const QString& text) {
        return paragraphs.value(text).toObject().value(QStringLiteral("text_align")).toString();
    };
    EXPECT_EQ(align(kHebrew), QStringLiteral("end"));
    EXPECT_EQ(align(kArabic), QStringLiteral("start"));
    EXPECT_EQ(align(kRussian), QStringLiteral("start"));
}

TEST(RightToLeftReaders, ChromiumComputesTheCellsDirection)
{
    std::string output;
    if (testsupport::RunCommand("command -v chromium", output) != 0)
        GTEST_FAIL() << "chromium is not installed: run scripts/test --heavy";
    QTemporaryDir folder;
    const QDir dir(folder.path());
    const QString page = dir.filePath(QStringLiteral("r.html"));
    Export<TrpHTMLExport>(page);
    // The browser reports, into the document it dumps, each text cell's computed direction.
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString html = QString::fromUtf8(file.readAll());
    file.close();
    ASSERT_TRUE(html.contains(QStringLiteral("</body>")));
    html.replace(QStringLiteral("</body>"),
                 QStringLiteral("<script>document.body.setAttribute('data-directions', JSON.stringify("
                                "Array.from(document.querySelectorAll('td')).filter(td => td.textContent.trim())"
                                ".map(td => [td.textContent.trim(), getComputedStyle(td).direction])));</script></body>"));
    const QString probe = dir.filePath(QStringLiteral("probe.html"));
    QFile written(probe);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(html.toUtf8());
    written.close();
    const auto run = testsupport::RunProgram({"timeout", "180", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                              "--user-data-dir=" + dir.filePath(QStringLiteral("profile")).toStdString(),
                                              "--dump-dom", ("file://" + probe).toStdString()});
    const QString dom = QString::fromStdString(run.out);
    const QRegularExpression attribute(QStringLiteral("data-directions=\"([^\"]*)\""));
    const QRegularExpressionMatch match = attribute.match(dom);
    ASSERT_TRUE(match.hasMatch()) << run.err;
    QString json = match.captured(1);
    json.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    QJsonObject directions;
    for (const QJsonValue& pair : QJsonDocument::fromJson(json.toUtf8()).array())
        directions[pair.toArray().at(0).toString()] = pair.toArray().at(1).toString();
    ASSERT_TRUE(directions.contains(kHebrew)) << json.toStdString();
    EXPECT_EQ(directions.value(kHebrew).toString(), QStringLiteral("rtl"));
    EXPECT_EQ(directions.value(kArabic).toString(), QStringLiteral("rtl"));
    EXPECT_EQ(directions.value(kRussian).toString(), QStringLiteral("ltr"));
}
