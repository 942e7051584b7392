// The four device reports as a user makes them (app-screens' road: the main window opens the
// demo's data file, "Отчет" runs the settings dialog with every content option on, the preview
// follows), over both models, in both orientations. On the prepared pages every text of every
// memo (each caption and value of every table column, the titles, the footers, the settings
// report's labels and values) shows whole in its memo, measured with the text layout the memos
// draw with; no page ends on a title or a header without the row that belongs under it; and
// every page that continues a table repeats its header, the hour table also the day's date.

#include "DataFile.h"
#include "DemoState.h"
#include "PreparedPagesBuilder.h"
#include "ReportScreens.h"

#include "app/DaxFrame.h"
#include "platform/DateTime.h"
#include "report/engine/rpPreviewPages.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpDrawText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

struct PagesCase {
    int Kind;
    daxsim::Model Model;
    bool Portrait;
};

void PrintTo(const PagesCase& c, std::ostream* out)
{
    *out << "report " << c.Kind << (c.Model == daxsim::Model::Dax01 ? " DAX-01" : " DAX-02")
         << (c.Portrait ? " portrait" : " landscape");
}

// What did not show whole: the memo's text, the width it needs and the width it has.
struct Clipped {
    QString Text;
    double Needed = 0;
    double Width = 0;
};

// The lines of the memo's text as the memo lays them out in its own box, each measured against
// the box's width (a line wider than its box is cut at the box's edge).
void CheckFits(TrpCustomMemoView& memo, std::vector<Clipped>& clipped)
{
    TrpDrawText& renderer = TrpCustomMemoView::Renderer();
    std::lock_guard lock(renderer.Mutex());
    memo.LayOutForExport(renderer, memo.AllowHTMLTags);
    const double width = memo.TextRect().DX();
    for (int i = 0; i < renderer.LineCount(); ++i) {
        const double needed = renderer.LineWidth(i);
        if (needed > width + 0.5)
            clipped.push_back({renderer.Line(i), needed, width});
    }
    // And a wrapped text's lines within the box's height: a line whose lower half falls below the
    // box is lost (a single line may touch the frame by a pixel at the small scales).
    const double height = memo.TextRect().DY();
    if (renderer.LineCount() > 1 && renderer.CalcHeight() > height + renderer.TextHeight() / 2)
        clipped.push_back({QStringLiteral("%1 lines of %2").arg(renderer.LineCount()).arg(memo.Text().trimmed()),
                           renderer.CalcHeight(), height});
}

template <typename Band>
bool IsA(TrpReport& report, const QString& bandName)
{
    return dynamic_cast<Band*>(report.FindObject(bandName)) != nullptr;
}

// The demo instrument's data file in the folder, as "Сохранить Как..." writes it; empty when it
// cannot be written.
QString WriteDemoFile(const QTemporaryDir& folder, daxsim::Model model)
{
    daxsim::Instrument instrument(daxsim::DemoState(model), 1);
    const std::vector<uint8_t> bytes = daxsim::DataFileBytesOfInstrument(instrument);
    QFile file(folder.filePath(QStringLiteral("demo.daxdat")));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    const qint64 size = static_cast<qint64>(bytes.size());
    return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size ? file.fileName() : QString();
}

// The name of the band that ends the page above its footer: a title or a header there has its
// rows on the next page.
QString LastBandAboveTheFooter(TrpReport& report, const std::vector<enginetest::PrintedBand>& bands)
{
    for (auto it = bands.rbegin(); it != bands.rend(); ++it)
        if (!IsA<TrpPageFooter>(report, it->name))
            return it->name;
    return QString();
}

bool IsTitleOrHeader(TrpReport& report, const QString& band)
{
    return IsA<TrpHeader>(report, band) || IsA<TrpGroupHeader>(report, band) || IsA<TrpReportTitle>(report, band);
}

class DeviceReportPages : public testing::TestWithParam<PagesCase> {};

TEST_P(DeviceReportPages, EveryTextShowsWholeAndNoHeaderIsLeftAlone)
{
    const PagesCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DeviceReportRequest request;
    request.Kind = c.Kind;
    request.DataFile = WriteDemoFile(folder, c.Model);
    ASSERT_FALSE(request.DataFile.isEmpty());
    request.OutDir = folder.path();
    if (c.Kind == 0) {
        // May: the widest day and hour tables the demo has, with every abnormal situation.
        request.From = EncodeDate(2024, 5, 1);
        request.To = EncodeDate(2024, 5, 31);
    }
    request.Totals = request.Hours = request.Codes = true;
    request.Mass = request.Volume = request.Pressure = true;
    request.Hardware = request.Modes = true;
    request.Consumer = QStringLiteral("ООО «Теплоснабжающая компания» O'Brien и партнёры");
    request.Supplier = QStringLiteral("АО «Городские тепловые сети»");
    request.Portrait = c.Portrait;

    int pages = 0;
    std::vector<std::string> failures;
    const QStringList said = MakeDeviceReport(request, [&](TrpPreviewForm& preview, TDax_Frame&) {
        TrpReport& report = *preview.Report();
        pages = report.PreviewPages()->GetCount();
        auto& store = dynamic_cast<TrpPreviewPages&>(*report.PreviewPages());
        for (int page = 0; page < pages; ++page) {
            const double printable = store.GetPage(page)->PrintableWidth();
            const std::vector<enginetest::PrintedBand> bands = enginetest::BandsOfPage(report, page);
            const QString where = QStringLiteral("page %1: ").arg(page + 1);
            // Every memo's text, as it prints, within its memo.
            for (const enginetest::PrintedBand& band : bands) {
                for (TrpCustomMemoView* memo : band.memos) {
                    memo->TotalPages = pages;
                    memo->CopyNo = 1;
                    memo->ExtractMacros();
                    std::vector<Clipped> clipped;
                    CheckFits(*memo, clipped);
                    // And the memo within the printable width of the page.
                    if (memo->Left() + memo->Width() > printable + 0.5 && !memo->Text().trimmed().isEmpty())
                        clipped.push_back({memo->Text().trimmed(), memo->Left() + memo->Width(), printable});
                    for (const Clipped& cut : clipped)
                        failures.push_back((where + band.name + u' ' + u'"' + cut.Text + u'"' +
                                            QStringLiteral(" needs %1 px, has %2").arg(cut.Needed).arg(cut.Width))
                                               .toStdString());
                }
            }
            // The last band above the page footer is no title or header left without its rows.
            const QString last = LastBandAboveTheFooter(report, bands);
            if (IsTitleOrHeader(report, last) && page + 1 < pages)
                failures.push_back((where + QStringLiteral("ends on ") + last).toStdString());
            // A table's rows on a page stand under its repeated header, the hours under their day.
            const std::pair<const char*, const char*> under[] = {{"DayArchiveData", "DayArchiveHeader"},
                                                                 {"HourArchiveData", "HourArchiveHeader"},
                                                                 {"HourArchiveData", "HourArchiveGroupHeader"},
                                                                 {"ReportData", "ReportHeader"}};
            for (const auto& [rows, header] : under) {
                for (const enginetest::PrintedBand& band : bands) {
                    if (band.name == QString::fromLatin1(header))
                        break;
                    if (band.name == QString::fromLatin1(rows)) {
                        failures.push_back((where + QString::fromLatin1(rows) + QStringLiteral(" without ") +
                                            QString::fromLatin1(header))
                                               .toStdString());
                        break;
                    }
                }
            }
        }
    });
    ASSERT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    EXPECT_GT(pages, 0);
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

std::vector<PagesCase> AllCases()
{
    std::vector<PagesCase> cases;
    for (int kind = 0; kind <= 3; ++kind)
        for (daxsim::Model model : {daxsim::Model::Dax01, daxsim::Model::Dax02})
            for (bool portrait : {false, true})
                cases.push_back({kind, model, portrait});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Demo, DeviceReportPages, testing::ValuesIn(AllCases()));

// The report pages after the title go on below what the page before them left on the sheet
// ("Продолжать отчет на предыдущей странице"). Where the sheet runs out just below a table's
// title, its header or a day's date, they go over to the next sheet with the rows they stand
// above, and a day of the hour table that does not fit below the days table starts on the next
// sheet whole. The periods end where the demo's May left the title, the header, the date and
// the code list's first group alone at the foot of the first sheet, and where the first day
// of the hours broke over two sheets.
struct ContinuedCase {
    int FirstDay;
    int LastDay;
    bool Portrait;
};

void PrintTo(const ContinuedCase& c, std::ostream* out)
{
    *out << "May " << c.FirstDay << " to " << c.LastDay << (c.Portrait ? " portrait" : " landscape");
}

class ContinuedPages : public testing::TestWithParam<ContinuedCase> {};

TEST_P(ContinuedPages, NoTitleHeaderOrDayIsLeftAtTheFootOfASheet)
{
    const ContinuedCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    DeviceReportRequest request;
    request.Kind = 0;
    request.DataFile = WriteDemoFile(folder, daxsim::Model::Dax02);
    ASSERT_FALSE(request.DataFile.isEmpty());
    request.OutDir = folder.path();
    request.From = EncodeDate(2024, 5, c.FirstDay);
    request.To = EncodeDate(2024, 5, c.LastDay);
    request.Totals = request.Hours = request.Codes = true;
    request.Mass = request.Volume = request.Pressure = true;
    request.Hardware = request.Modes = true;
    request.Portrait = c.Portrait;

    std::vector<std::string> failures;
    int hourRows = 0;
    const QStringList said = MakeDeviceReport(request, [&](TrpPreviewForm& preview, TDax_Frame&) {
        TrpReport& report = *preview.Report();
        const int pages = report.PreviewPages()->GetCount();
        // The pages each day's hours print on.
        std::map<QString, std::set<int>> dayPages;
        for (int page = 0; page < pages; ++page) {
            const std::vector<enginetest::PrintedBand> bands = enginetest::BandsOfPage(report, page);
            const QString last = LastBandAboveTheFooter(report, bands);
            if (IsTitleOrHeader(report, last) && page + 1 < pages)
                failures.push_back(QStringLiteral("page %1 ends on %2").arg(page + 1).arg(last).toStdString());
            QString day;
            for (const enginetest::PrintedBand& band : bands) {
                if (band.name == u"HourArchiveGroupHeader")
                    day = band.texts.value(0);
                if (band.name == u"HourArchiveData") {
                    ++hourRows;
                    dayPages[day].insert(page + 1);
                }
            }
        }
        for (const auto& [day, on] : dayPages)
            if (on.size() > 1)
                failures.push_back((day + QStringLiteral(" prints its hours on %1 pages").arg(on.size())).toStdString());
    });
    ASSERT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    EXPECT_EQ(hourRows, 24 * (c.LastDay - c.FirstDay + 1));
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Demo, ContinuedPages,
                         testing::Values(ContinuedCase{1, 25, false}, ContinuedCase{1, 26, false},
                                         ContinuedCase{1, 27, false}, ContinuedCase{19, 21, false},
                                         ContinuedCase{1, 2, true}));

} // namespace
