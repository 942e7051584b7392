/*
 * Implements the helpers all designer dialogs share and the TrpDesignerDialog base. The
 * DesignerDialogs functions fetch resource texts, build tool buttons, file filters and button
 * rows, and keep two stores (placement procedures, folders) that the designer window fills through
 * the setters and the dialogs read through the getters; an empty procedure in a store means the
 * step is skipped. Execute runs Showing, the modal seam, then Hiding, each handler inside Guard,
 * so an error shows as a message box instead of escaping. showEvent and keyPressEvent together
 * steer Return to the button named OkB or OKB, and accept closes only after CheckValues returns
 * without raising.
 */
#include "rpDsgnDialog.h"

#include "rpDesgn.h"
#include "rpDsgnImages.h"
#include "DesignerRuntime.h"

#include "report/core/Services.h"
#include "report/model/rpClass_ini.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"
#include "report/model/rpUtils.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPixmap>
#include <QIcon>
#include <QToolButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>

namespace DesignerDialogs {

namespace {

PlacementProcedures& PlacementStore()
{
    // A function-local static is built on first use, so the store exists whenever a setter or
    // getter first runs, whatever the order of static initialisation.
    static PlacementProcedures procedures;
    return procedures;
}

DesignerFolders& FolderStore()
{
    static DesignerFolders folders;
    return folders;
}

void SetCaptionText(QWidget* widget, const QString& text)
{
    // Tried in this order; a widget of none of these kinds that is not a window gets no text.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(widget))
        box->setTitle(text);
    else if (widget->isWindow())
        widget->setWindowTitle(text);
}

} // namespace

QString Text(QStringView name)
{
    return GetResourcesInstance().Get(name);
}

QToolButton* ToolButton(QToolBar* bar, const char* name, int image, int hint, const QString& fallback)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    const auto& images = MainButtonImages();
    // An index outside the image list, -1 for one, falls back to the text.
    if (image >= 0 && image < static_cast<int>(images.size())) {
        button->setIcon(QIcon(QPixmap::fromImage(images[image])));
    } else {
        // No picture of its own: the button shows its hint as text.
        button->setText(fallback);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    button->setToolTip(fallback);
    // Hint replaces the fallback tool tip set just above with the resource text of `hint`.
    Hint(button, hint);
    bar->addWidget(button);
    return button;
}

void Caption(QWidget* widget, int id)
{
    if (widget != nullptr)
        SetCaptionText(widget, GetResourcesInstance().GetResourceTextById(id));
}

void Captions(std::initializer_list<std::pair<QWidget*, int>> captions)
{
    for (const auto& [widget, id] : captions)
        Caption(widget, id);
}

void Hint(QWidget* widget, int id)
{
    if (widget != nullptr)
        widget->setToolTip(GetResourcesInstance().GetResourceTextById(id));
}

QString QtFilter(const QString& descriptionsAndMasks)
{
    const QStringList parts = descriptionsAndMasks.split(u'|');
    QStringList filters;
    // Takes parts two at a time; an odd last part has no mask and is dropped. Example:
    // "Reports|*.fr3;*.xml|Extra" splits into three parts and yields only "Reports (*.fr3 *.xml)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        patterns = patterns.simplified();
        // "Text (*.txt)" is kept as it stands, so the patterns are not written a second time.
        if (description.contains(u'(') && description.endsWith(u')'))
            filters.append(description);
        else
            filters.append(description + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString NumberText(double value)
{
    return FloatToShortText(value, DesignerRuntime::Formats());
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first so the buttons gather at the right end.
    row->addStretch(1);
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

QStringList DataSetNames(const TrpReport& report)
{
    QStringList names;
    // Only the names are answered; the data set list is filled because GetDataSetList takes both.
    std::vector<TrpDataSet*> dataSets;
    report.GetDataSetList(names, dataSets);
    return names;
}

double ParseNumber(const QString& text)
{
    return ParseLocaleFloat(text);
}

void SetPlacementProcedures(PlacementProcedures procedures)
{
    PlacementStore() = std::move(procedures);
}

const PlacementProcedures& Placement()
{
    return PlacementStore();
}

void SetDesignerFolders(DesignerFolders folders)
{
    FolderStore() = std::move(folders);
}

QString OpenDir()
{
    // Without an installed procedure the folder is an empty string.
    return FolderStore().OpenDir ? FolderStore().OpenDir() : QString();
}

QString SaveDir()
{
    return FolderStore().SaveDir ? FolderStore().SaveDir() : QString();
}

} // namespace DesignerDialogs

TrpDesignerDialog::TrpDesignerDialog(QWidget* owner, TrpCustomDesigner* designer, const QString& className)
    : QDialog(owner), FDesigner(designer), FClassName(className)
{
    setObjectName(className);
    // The placement helpers name a window's section by its class.
    setProperty("formClass", className);
    // The dialog outlives its closing, so the caller of Execute can still read its fields after
    // the seam returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Right-to-left follows either the owner or the designer-wide setting.
    if ((owner != nullptr && owner->layoutDirection() == Qt::RightToLeft) || DesignerRightToLeft())
        setLayoutDirection(Qt::RightToLeft);
}

int TrpDesignerDialog::Execute()
{
    int result = mrCancel;
    Guard([&] { Showing(); });
    result = ReportServices::Ui().RunModal(*this, windowTitle());
    // Whatever the seam answers other than mrOk becomes mrCancel, so Hiding and the caller only
    // ever see these two values.
    if (result != mrOk)
        result = mrCancel;
    Guard([&] { Hiding(result); });
    return result;
}

std::unique_ptr<TrpIniFile> TrpDesignerDialog::Settings() const
{
    if (FDesigner == nullptr || FDesigner->Report() == nullptr)
        return nullptr;
    return FDesigner->Report()->GetIniFile();
}

void TrpDesignerDialog::RestorePlacement()
{
    std::unique_ptr<TrpIniFile> settings = Settings();
    if (!settings)
        return;
    // "Visible" is written even when no restore procedure is installed.
    settings->WriteBool(Section(), QStringLiteral("Visible"), true);
    if (DesignerDialogs::Placement().Restore)
        DesignerDialogs::Placement().Restore(*this, *settings, Section());
}

void TrpDesignerDialog::SavePlacement()
{
    std::unique_ptr<TrpIniFile> settings = Settings();
    // With no designer or no report there is no store, and nothing is saved.
    if (settings && DesignerDialogs::Placement().Save)
        DesignerDialogs::Placement().Save(*this, *settings, Section());
}

void TrpDesignerDialog::EditExpression(QComboBox* edit)
{
    if (Designer() == nullptr)
        return;
    const QString expression = Designer()->InsertExpression(edit->currentText());
    // An empty answer (Cancel in the expression editor) leaves the text as it was.
    if (!expression.isEmpty())
        edit->setEditText(expression);
}

void TrpDesignerDialog::HostWidget(QWidget* widget, QWidget* host)
{
    widget->setParent(host);
    // Only a host without a layout gets the margin-4 column; a host that already has a layout
    // takes the widget in that layout.
    if (host->layout() == nullptr)
        (new QVBoxLayout(host))->setContentsMargins(4, 4, 4, 4);
    host->layout()->addWidget(widget);
    widget->show();
}

void TrpDesignerDialog::MakeOkCancel(QAbstractButton* ok, QAbstractButton* cancel)
{
    if (ok != nullptr) {
        // A name the caller gave is kept; an unnamed button becomes "OkB", the name OkOf looks
        // for.
        ok->setObjectName(ok->objectName().isEmpty() ? QStringLiteral("OkB") : ok->objectName());
        DesignerDialogs::Caption(ok, 1);
        connect(ok, &QAbstractButton::clicked, this, &QDialog::accept);
    }
    if (cancel != nullptr) {
        cancel->setObjectName(cancel->objectName().isEmpty() ? QStringLiteral("CancelB") : cancel->objectName());
        DesignerDialogs::Caption(cancel, 2);
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    }
}

QHBoxLayout* TrpDesignerDialog::OkCancelButtons(QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(this);
    cancel = new QPushButton(this);
    MakeOkCancel(ok, cancel);
    return DesignerDialogs::ButtonRow({ok, cancel});
}

namespace {

// The dialog's OK: the button named so (the connections editor's "Close" is its OK).
QAbstractButton* OkOf(const QDialog& dialog)
{
    // findChild searches all descendants; "OkB" is tried before "OKB" and the first match wins.
    for (const char* name : {"OkB", "OKB"}) {
        if (auto* ok = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name)))
            return ok;
    }
    return nullptr;
}

} // namespace

void TrpDesignerDialog::showEvent(QShowEvent* event)
{
    // A push button that is not OK (a colour, a font, "Обзор", "Добавить") would otherwise be the
    // default as the dialog opens, or take Return whenever it has the focus: Return with nothing
    // chosen would open a picker or add a row instead of closing the dialog as it was. OK keeps
    // what the dialog made of it (the memo editor gives Return to its text).
    QAbstractButton* ok = OkOf(*this);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Push buttons belonging to another window inside the dialog keep their default settings.
        if (button != ok && button->window() == this) {
            button->setDefault(false);
            button->setAutoDefault(false);
        }
    }
    QDialog::showEvent(event);
}

void TrpDesignerDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        GetResourcesInstance().Help(FClassName);
        return;
    }
    // The keypad modifier is ignored so keypad Enter counts; Return with any other modifier goes
    // on to QDialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QAbstractButton* ok = OkOf(*this);
        // Only an OK that is not a push button (a tool bar button) is clicked here; a push-button
        // OK is left to QDialog's default-button handling.
        if (ok != nullptr && qobject_cast<QPushButton*>(ok) == nullptr && ok->isVisible() && ok->isEnabled()) {
            ok->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void TrpDesignerDialog::accept()
{
    // Set only when CheckValues returns; when it raises, Guard shows the message and the dialog
    // stays open.
    bool sound = false;
    Guard([&] {
        CheckValues();
        sound = true;
    });
    if (sound)
        QDialog::accept();
}

void TrpDesignerDialog::Guard(const std::function<void()>& body)
{
    // The error's title is dropped; only its message is shown.
    ReportServices::Guarded(body, [](const QString&, const QString& message) { ErrorMessageBox(message); });
}
