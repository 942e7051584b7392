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

#include <mutex>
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

class DeviceReportPages : public testing::TestWithParam<PagesCase> {};

TEST_P(DeviceReportPages, EveryTextShowsWholeAndNoHeaderIsLeftAlone)
{
    const PagesCase& c = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    daxsim::Instrument instrument(daxsim::DemoState(c.Model), 1);
    const std::vector<uint8_t> bytes = daxsim::DataFileBytesOfInstrument(instrument);
    QFile file(folder.filePath(QStringLiteral("demo.daxdat")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    file.close();

    DeviceReportRequest request;
    request.Kind = c.Kind;
    request.DataFile = file.fileName();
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
            for (auto it = bands.rbegin(); it != bands.rend(); ++it) {
                if (IsA<TrpPageFooter>(report, it->name))
                    continue;
                const bool alone = IsA<TrpHeader>(report, it->name) || IsA<TrpGroupHeader>(report, it->name) ||
                                   IsA<TrpReportTitle>(report, it->name);
                if (alone && page + 1 < pages)
                    failures.push_back((where + QStringLiteral("ends on ") + it->name).toStdString());
                break;
            }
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

} // namespace
