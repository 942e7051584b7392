// The start-up every program with report windows shares: after it, each window finds what it
// offers. In a test program of its own, since Qt's translation stays installed afterwards.
#include "report/desktop/ReportDesktop.h"

#include "report/export/rpExportDialogs.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"
#include "report/designer/rpDsgnImages.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpGraphicUtils.h"
#include "report/model/rpRes.h"
#include "report/script/sc_iconsts.h"

#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(ReportStartUp, ExportDialogsDesignerAndRussianButtonsAreThere)
{
    ReportDesktop::start();
    ReportDesktop::start(); // a second call changes nothing

    // The preview's export menu and PDF button open these dialogs; without them an export
    // had no file name and wrote nothing.
    for (const QString& filter : {TrpPDFExport::Class().Name, TrpHTMLExport::Class().Name,
                                  TrpRTFExport::Class().Name, TrpXLSExport::Class().Name})
        EXPECT_EQ(ExportDialogs().count(filter), 1u) << filter.toStdString();
    // The preview's edit button opens the designer.
    EXPECT_TRUE(static_cast<bool>(ModelServices().CreateDesigner));

    // What the start-up leaves to be read or drawn when first needed is there when asked for:
    // the script engine's messages and every library's texts in Russian, the designer's pictures.
    EXPECT_EQ(ScMessage(TscMessage::SLangNotFound), QStringLiteral("Язык '%s' не найден"));
    EXPECT_EQ(GetResourcesInstance().Get(u"enExportTerminated"), QStringLiteral("Экспорт прерван пользователем"));
    EXPECT_EQ(GetResourcesInstance().Get(u"dsClipTooLarge"), QStringLiteral("Текст в буфере обмена слишком велик"));
    EXPECT_EQ(GetResourcesInstance().Get(u"2604"), QStringLiteral("Отдел продаж:"));
    EXPECT_EQ(ObjectImage(kPictureObjectImage).size(), QSize(16, 16));
    EXPECT_FALSE(MainButtonImages().empty());

    QMessageBox question;
    question.addButton(QMessageBox::Yes);
    question.addButton(QMessageBox::No);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).toStdString(), "Да");
    EXPECT_EQ(question.button(QMessageBox::No)->text().remove(QLatin1Char('&')).toStdString(), "Нет");
}

} // namespace
