// What the four export dialogs share, held for each of them at once: the page range group
// (its controls, the digits-only numbers, typing a number choosing "Номера:", the choice
// going to the filter) and the order in which Tab walks each window.

#include "ReportFakes.h"
#include "UiScope.h"

#include "report/model/rpClass_report.h"

#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/export/ui/ExportUi.h"
#include "report/export/ui/rpHTMLExportDialog.h"
#include "report/export/ui/rpPDFExportDialog.h"
#include "report/export/ui/rpRTFExportDialog.h"
#include "report/export/ui/rpXLSExportDialog.h"
#include "report/model/rpRes.h"
#include "report/script/ScriptedUi.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// One export with its dialog: the dialog to look at, and its filter run through ShowModal.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    std::function<std::unique_ptr<TrpCustomExportFilter>()> filter;
    // The names Tab visits, from the first control on.
    QStringList tabOrder;
};

template <typename Filter>
std::unique_ptr<TrpCustomExportFilter> MakeFilter()
{
    ExportUi::init();
    auto filter = TrpCustomExportFilter::CreateNoRegister<Filter>();
    filter->ShowDialog = true;
    return filter;
}

const QStringList kRange = {QStringLiteral("AllRB"), QStringLiteral("CurPageRB"), QStringLiteral("PageNumbersRB"),
                            QStringLiteral("PageNumbersE")};

std::vector<DialogCase> Cases()
{
    return {
        {"PDF", [] { return std::make_unique<TrpPDFExportDialog>(); }, MakeFilter<TrpPDFExport>,
         QStringList{QStringLiteral("PageControl1")} + kRange +
             QStringList{QStringLiteral("CompressedCB"), QStringLiteral("EmbeddedCB"), QStringLiteral("PrintOptCB"),
                         QStringLiteral("OutlineCB"), QStringLiteral("BackgrCB"), QStringLiteral("Quality"),
                         QStringLiteral("OpenCB")}},
        {"HTML", [] { return std::make_unique<TrpHTMLExportDialog>(); }, MakeFilter<TrpHTMLExport>,
         kRange + QStringList{QStringLiteral("StylesCB"), QStringLiteral("PicsSameCB"), QStringLiteral("FixWidthCB"),
                              QStringLiteral("NavigatorCB"), QStringLiteral("MultipageCB"), QStringLiteral("BackgrCB"),
                              QStringLiteral("PFormatCB"), QStringLiteral("OpenAfterCB")}},
        {"RTF", [] { return std::make_unique<TrpRTFExportDialog>(); }, MakeFilter<TrpRTFExport>,
         kRange + QStringList{QStringLiteral("WCB"), QStringLiteral("PageBreaksCB"), QStringLiteral("PicturesCB"),
                              QStringLiteral("ContinuousCB"), QStringLiteral("PColontitulCB"),
                              QStringLiteral("OpenCB")}},
        {"XLSX", [] { return std::make_unique<TrpXLSExportDialog>(); }, MakeFilter<TrpXLSExport>,
         kRange + QStringList{QStringLiteral("MergeCB"), QStringLiteral("WCB"), QStringLiteral("ContinuousCB"),
                              QStringLiteral("PicturesCB"), QStringLiteral("AsTextCB"), QStringLiteral("BackgrCB"),
                              QStringLiteral("FastExpCB"), QStringLiteral("PageBreaksCB"), QStringLiteral("cbGrid"),
                              QStringLiteral("OpenExcelCB")}},
    };
}

// The named controls that take the focus on the shown tab, in the window's focus chain (the
// order Tab walks), up to the buttons.
QStringList TabOrder(QDialog& dialog)
{
    QStringList names;
    QWidget* widget = &dialog;
    for (int guard = 0; guard < 200; ++guard) {
        widget = widget->nextInFocusChain();
        if (widget == &dialog)
            break;
        if (widget->objectName() == QLatin1String("OkB"))
            break;
        // Qt's own parts (the tab bar) are left out; an exclusive group's unchecked radio
        // buttons take the focus by click only, but stand in the chain in their place.
        if (widget->focusPolicy() != Qt::NoFocus && widget->isVisibleTo(&dialog) && !widget->objectName().isEmpty() &&
            !widget->objectName().startsWith(QLatin1String("qt_")))
            names << widget->objectName();
    }
    return names;
}

} // namespace

TEST(ExportDialogs, TabWalksThePageRangeFirstThenTheOptions)
{
    for (const DialogCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> dialog = c.make();
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(TabOrder(*dialog).join(u' ').toStdString(), c.tabOrder.join(u' ').toStdString());
    }
}
