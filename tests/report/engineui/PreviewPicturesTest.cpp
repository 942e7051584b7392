// Pictures the preview cannot draw, in the program's own preview window (the report start-up,
// the prepared pages shown as the program shows them): such a picture is the placeholder with
// its reason written in it, the reason is told once on the status line after the paint, no
// message box is asked for at any time, and the page's other pictures and memos are drawn.

#include "ExportFixtures.h"
#include "MetafileBytes.h"
#include "UiScope.h"

#include "report/desktop/ReportDesktop.h"
#include "report/engine/ui/rpPreview.h"
#include "report/engine/ui/rpPreviewForm.h"
#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_views.h"

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>

using exportfixtures::OneBandPages;

namespace {

constexpr TColor kMagenta = 0xFF00FF;

// The pixels of `image` within `tolerance` of the colour.
int CountNear(const QImage& image, QRgb colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                     std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
        }
    }
    return count;
}

// A page of three things: a metafile cut short (drawn as the placeholder), the sample metafile
// and a memo in magenta.
void BuildPage(TrpBand& band)
{
    const auto picture = [&band](const QString& name, double top, const QByteArray& bytes) {
        auto* view = new TrpPictureView(&band);
        view->SetName(name);
        view->SetBounds(20, top, 200, 100);
        view->KeepAspectRatio = false;
        TrpPicture data;
        data.SetData(QStringLiteral("EMF"), bytes);
        view->SetPicture(data);
    };
    band.SetHeight(400);
    picture(QStringLiteral("Broken"), 10, metafiletest::SampleEmf().left(200));
    picture(QStringLiteral("Chart"), 130, metafiletest::SampleEmf());
    auto* memo = new TrpMemoView(&band);
    memo->SetName(QStringLiteral("Total"));
    memo->SetBounds(20, 250, 300, 40);
    memo->SetText(QStringLiteral("Итого 12345"));
    memo->Font().SetName(QStringLiteral("Arial"));
    memo->Font().SetSize(20);
    memo->Font().SetColor(kMagenta);
}

} // namespace

TEST(PreviewPictures, APictureThatCannotBeDrawnIsThePlaceholderToldOnceAfterThePaint)
{
    UiScope user;
    ReportDesktop::start();
    enginetest::PreparedReport prepared = OneBandPages(2, BuildPage);
    TrpReport& report = prepared.Report();
    report.PreviewOptions().Modal = true;
    report.PreviewOptions().Maximized = false;
    report.PreviewOptions().ZoomMode = zmDefault;
    report.PreviewOptions().Zoom = 1;
    bool shown = false;
    user.ui.OnModal = [&](QObject& dialog, const QString&) {
        auto* form = dynamic_cast<TrpPreviewForm*>(&dialog);
        EXPECT_NE(form, nullptr);
        if (form == nullptr)
            return int{mrCancel};
        shown = true;
        form->resize(900, 1000);
        form->show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        TrpPreviewWorkspace* area = form->PreviewControl()->Workspace();
        const QImage drawn = area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QApplication::processEvents();
        // The placeholder's grey, the sample's red square, the memo's letters.
        EXPECT_GT(CountNear(drawn, qRgb(0xE8, 0xE8, 0xE8), 2), 5000);
        EXPECT_GT(CountNear(drawn, qRgb(255, 0, 0), 10), 9000);
        EXPECT_GT(CountNear(drawn, qRgb(255, 0, 255), 60), 40);
        // The reason, told after the paint on the status line.
        auto* status = form->findChild<QLabel*>(QStringLiteral("StatusPanel1"));
        EXPECT_NE(status, nullptr);
        if (status == nullptr)
            return int{mrNone};
        const QString told = status->text();
        EXPECT_TRUE(told.startsWith(QStringLiteral("Рисунок-метафайл (EMF) не будет нарисован: файл обрывается на записи ")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral("на его месте печатается серый прямоугольник."))) << told.toStdString();
        EXPECT_EQ(told.count(QStringLiteral("не будет нарисован")), 1) << told.toStdString();
        // Once: the next pages and paints draw the placeholder again and tell nothing more.
        status->clear();
        form->PreviewControl()->SetPageNo(2);
        area->Repaint();
        area->viewport()->grab();
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(status->text().toStdString(), "");
        form->close();
        return int{mrNone};
    };
    report.ShowPreparedReport();
    EXPECT_TRUE(shown);
    // Nothing but the preview itself was asked of the user: no message box, during the paint
    // or after it.
    ASSERT_EQ(user.ui.Prompts.size(), 1u);
    EXPECT_EQ(user.ui.Prompts[0].Kind, QStringLiteral("ShowModal"));
}
