/*
 * Keeps a list of watch expressions, each with an on/off tick, and shows every enabled one with
 * its current value from the attached script. Each change (add, edit, delete, toggle, or replacing
 * the list from text) edits FWatches and then calls UpdateWatches, which rebuilds the whole list
 * widget and evaluates every enabled expression again. The add and edit buttons get their
 * expression through the AskExpression callback, so they do nothing while it is unset. Ticking an
 * entry goes through ToggleWatch, and FFilling keeps the rebuild's own tick changes from toggling
 * it back.
 */
#include "report/designer/rpWatchForm.h"

#include "report/designer/rpDesgn.h"
#include "report/designer/rpDsgnImages.h"
#include "report/model/rpRes.h"
#include "report/script/sc_iinterpreter_script.h"

#include "platform/Exceptions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// A tool window that stays above the other windows.
TrpWatchForm::TrpWatchForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    const TrpResources& res = GetResourcesInstance();
    setWindowTitle(res.GetResourceTextById(5900));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    const auto button = [bar](int hint) {
        auto* b = new QToolButton(bar);
        b->setToolTip(GetResourcesInstance().GetResourceTextById(hint));
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    AddB = button(5901);
    DeleteB = button(5902);
    EditB = button(5903);
    layout->addWidget(bar);
    WatchLB = new QListWidget(this);
    WatchLB->setFrameShape(QFrame::Panel);
    layout->addWidget(WatchLB);
    setLayoutDirection(DesignerRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);

    // OK with nothing but blanks typed is no expression to watch: it changes nothing, as
    // Cancel does.
    QObject::connect(AddB, &QToolButton::clicked, this, [this] {
        if (!AskExpression)
            return;
        const QString expression = AskExpression(QString());
        if (!expression.trimmed().isEmpty())
            AddWatch(expression);
    });
    const auto edit = [this] {
        const int row = WatchLB->currentRow();
        if (row < 0 || !AskExpression)
            return;
        // The expression dialog opens on the watch's current text.
        const QString expression = AskExpression(FWatches[row].expression);
        if (!expression.trimmed().isEmpty())
            EditWatch(row, expression);
    };
    QObject::connect(EditB, &QToolButton::clicked, this, edit);
    QObject::connect(WatchLB, &QListWidget::itemDoubleClicked, this, edit);
    QObject::connect(DeleteB, &QToolButton::clicked, this, [this] {
        if (WatchLB->currentRow() >= 0)
            DeleteWatch(WatchLB->currentRow());
    });
    QObject::connect(WatchLB, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // Setting the check states in UpdateWatches raises itemChanged too; without this guard the
        // rebuild would toggle the watch it has just drawn.
        if (FFilling)
            return;
        const int row = WatchLB->row(item);
        // Only a tick that disagrees with the stored state toggles, so any other change to the
        // item does nothing.
        if (row >= 0 && row < FWatches.size() && (item->checkState() == Qt::Checked) != FWatches[row].enabled)
            ToggleWatch(row);
    });
}

void TrpWatchForm::showEvent(QShowEvent* event)
{
    // The pictures are taken from the designer's button images when the window shows.
    const std::vector<QImage>& images = MainButtonImages();
    // An index past the end of the image list leaves the button without a picture.
    const auto icon = [&images](QToolButton* b, size_t index) {
        if (index < images.size())
            b->setIcon(QPixmap::fromImage(images[index]));
    };
    icon(AddB, 97);
    icon(DeleteB, 98);
    icon(EditB, 68);
    QWidget::showEvent(event);
}

void TrpWatchForm::closeEvent(QCloseEvent* event)
{
    // The list belongs to the debugger for the designer's lifetime: closing is declined.
    event->ignore();
}

void TrpWatchForm::AddWatch(const QString& expression)
{
    // A new watch starts enabled.
    FWatches.append({expression, true});
    UpdateWatches();
}

QString TrpWatchForm::WatchesText() const
{
    QStringList lines;
    for (const TrpWatch& watch : FWatches)
        lines << watch.expression;
    // Each expression ends with CR LF, the last one too; no watches give an empty text, and
    // SetWatchesText reads this form back.
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void TrpWatchForm::SetWatchesText(const QString& text)
{
    FWatches.clear();
    // Splitting on LF and dropping one trailing CR reads both CR LF and LF text: "a\r\nb\r\n"
    // yields a and b, the empty piece after the last break being skipped. Every loaded watch
    // starts enabled.
    for (const QString& line : text.split(u'\n')) {
        QString expression = line;
        if (expression.endsWith(u'\r'))
            expression.chop(1);
        if (!expression.isEmpty())
            FWatches.append({expression, true});
    }
    UpdateWatches();
}

void TrpWatchForm::EditWatch(int index, const QString& expression)
{
    // A row out of range is ignored, as in DeleteWatch and ToggleWatch.
    if (index < 0 || index >= FWatches.size())
        return;
    FWatches[index].expression = expression;
    UpdateWatches();
}

void TrpWatchForm::DeleteWatch(int index)
{
    if (index < 0 || index >= FWatches.size())
        return;
    FWatches.removeAt(index);
    UpdateWatches();
}

void TrpWatchForm::ToggleWatch(int index)
{
    if (index < 0 || index >= FWatches.size())
        return;
    FWatches[index].enabled = !FWatches[index].enabled;
    UpdateWatches();
}

QString TrpWatchForm::WatchValue(const QString& expression) const
{
    // The debugger's run counts as running also where the script's own main block does not
    // run: in an event handler or a routine that a memo's expression calls.
    if (FScript == nullptr || (!FScriptRunning && !FScript->IsRunning()))
        return QStringLiteral("not accessible");
    // A failing watch shows its error instead of stopping the debugger's refresh.
    try {
        QString error;
        // Errors come back either through the error text or as an exception; both end up as the
        // shown value.
        const Variant value = FScript->Evaluate(expression, &error);
        if (!error.isEmpty())
            return error;
        if (value.IsNull())
            return QStringLiteral("Null");
        if (value.Kind() == VariantKind::Boolean)
            return value.ToBoolean() ? QStringLiteral("True") : QStringLiteral("False");
        // Strings are shown in single quotes, so the string 5 reads '5' while the number 5 reads
        // 5.
        if (value.IsString())
            return u'\'' + value.AsString() + u'\'';
        return value.ToString();
    } catch (const platform::Exception& failure) {
        return QString::fromStdString(failure.Message());
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
}

void TrpWatchForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        GetResourcesInstance().Help(u"TrpWatchForm");
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrpWatchForm::UpdateWatches()
{
    FFilling = true;
    // The current row is restored only while it still exists, so deleting the last entry leaves no
    // current row.
    const int current = WatchLB->currentRow();
    WatchLB->clear();
    for (const TrpWatch& watch : FWatches) {
        const QString text = watch.enabled ? watch.expression + QStringLiteral(": ") + WatchValue(watch.expression)
                                           : watch.expression + QStringLiteral(": disabled");
        auto* item = new QListWidgetItem(text, WatchLB);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(watch.enabled ? Qt::Checked : Qt::Unchecked);
    }
    if (current >= 0 && current < WatchLB->count())
        WatchLB->setCurrentRow(current);
    FFilling = false;
}
