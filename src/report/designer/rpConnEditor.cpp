/*
 * Edits the named database connections kept under one key in two settings stores: the machine-wide
 * store, listed as type System, and the current user's store, listed as type User. FormShow loads
 * both into a four-column list and keeps a snapshot. New, Edit and Delete change only the list,
 * and TrpConnectionItemEdit edits one row at a time. FormHide, on an OK close, compares each
 * type's rows with the snapshot and rewrites only the stores whose rows differ, and StoreRows
 * skips any file it may not rewrite. Columns 0 to 3 always hold name, type, kind and connection
 * string; the last is hidden.
 */
#include "rpConnEditor.h"

#include "platform/RegistryStore.h"
#include "report/core/Services.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_services.h"
#include "report/model/rpRes.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace {

// The connection string lives in the fourth column, which the constructor hides.
constexpr int kConnectionColumn = 3;

QString SystemType()
{
    return QStringLiteral("System");
}

QString UserType()
{
    return QStringLiteral("User");
}

// Whether the settings file may be rewritten. The store replaces its file by renaming a new
// one over it, which a folder open for writing allows even for a file marked read-only: a
// read-only file (shared system settings) must stay as it is.
bool MayRewrite(const platform::RegistryStore& store)
{
    // Errors from exists and status are reported in `error` instead of being thrown.
    std::error_code error;
    const std::filesystem::path& file = store.File();
    // A missing file may be created. exists also returns false when it fails, so a failed check
    // counts as missing too.
    if (!std::filesystem::exists(file, error))
        return true;
    const auto writeBits = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                           std::filesystem::perms::others_write;
    const std::filesystem::perms perms = std::filesystem::status(file, error).permissions();
    // A file with no write bit for anyone, or whose status could not be read, counts as read-only.
    if (error || (perms & writeBits) == std::filesystem::perms::none)
        return false;
    // Finally the OS decides whether this process may write the file; a write bit for some other
    // user is not enough.
    return ::access(file.c_str(), W_OK) == 0;
}

// Rewrites the key of one store with the rows of one type, in one write (a refusal keeps every
// row it had); a store that cannot be written is left unsaved.
void StoreRows(platform::RegistryStore store, const QTreeWidget& list, const QString& type)
{
    if (!MayRewrite(store))
        return;
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem& row = *list.topLevelItem(i);
        // Only database rows of this store's type are kept, so the rewritten key holds just this
        // store's connections.
        if (TrpConnEditorForm::RowKind(row) != TrpConnEditorForm::DatabaseKind() ||
            TrpConnEditorForm::RowType(row) != type)
            continue;
        values.emplace_back(TrpConnEditorForm::RowName(row).toStdString(), TrpConnEditorForm::RowConnection(row).toStdString());
    }
    // The whole list goes in one ReplaceKey call; an empty list, when every row of the type was
    // deleted, is passed on as well.
    store.ReplaceKey(TrpConnEditorForm::ConnectionsKey().toStdString(), values);
}

} // namespace

// --- one connection

TrpConnectionItemEdit::TrpConnectionItemEdit(QWidget* owner, TrpCustomDesigner* designer)
    : TrpDesignerDialog(owner, designer, QStringLiteral("TrpConnectionItemEdit"))
{
    setObjectName(QStringLiteral("TrpConnectionItemEdit"));
    setWindowTitle(QStringLiteral("Connection"));
    // Without a designer, Report stays null and the "..." button does nothing.
    Report = designer != nullptr ? designer->Report() : nullptr;
    NameE = new QLineEdit(this);
    NameE->setObjectName(QStringLiteral("NameE"));
    ConnE = new QLineEdit(this);
    ConnE->setObjectName(QStringLiteral("ConnE"));
    ConnB = new QPushButton(QStringLiteral("..."), this);
    ConnB->setObjectName(QStringLiteral("ConnB"));
    ConnB->setFixedWidth(24);
    SystemRB = new QRadioButton(QStringLiteral("System connection"), this);
    SystemRB->setObjectName(QStringLiteral("SystemRB"));
    // System is preselected; EditBClick checks User for user rows.
    SystemRB->setChecked(true);
    UserRB = new QRadioButton(QStringLiteral("User connection"), this);
    UserRB->setObjectName(QStringLiteral("UserRB"));
    OKB = new QPushButton(QStringLiteral("OK"), this);
    OKB->setObjectName(QStringLiteral("OKB"));
    CancelB = new QPushButton(QStringLiteral("Cancel"), this);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    MakeOkCancel(OKB, CancelB);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Name"), this));
    layout->addWidget(NameE);
    layout->addWidget(new QLabel(QStringLiteral("Connection string"), this));
    auto* connRow = new QHBoxLayout;
    connRow->addWidget(ConnE, 1);
    connRow->addWidget(ConnB);
    layout->addLayout(connRow);
    auto* kind = new QGroupBox(this);
    auto* kindLayout = new QVBoxLayout(kind);
    kindLayout->addWidget(SystemRB);
    kindLayout->addWidget(UserRB);
    layout->addWidget(kind);
    auto* buttons = DesignerDialogs::ButtonRow({OKB, CancelB});
    layout->addLayout(buttons);
    resize(380, 210);
    connect(ConnB, &QPushButton::clicked, this, [this] { Guard([this] { ConnBClick(); }); });
}

void TrpConnectionItemEdit::ConnBClick()
{
    // The handler receives the current text, and its result replaces the field; without a report
    // or a handler the click is ignored.
    if (Report != nullptr && Report->OnEditConnection)
        ConnE->setText(Report->OnEditConnection(ConnE->text()));
}

// --- the list

TrpConnEditorForm::TrpConnEditorForm(QWidget* owner, TrpCustomDesigner* designer)
    : TrpDesignerDialog(owner, designer, QStringLiteral("TrpConnEditorForm"))
{
    setObjectName(QStringLiteral("TrpConnEditorForm"));
    setSizeGripEnabled(true);
    Report = designer != nullptr ? designer->Report() : nullptr;
    ConnLV = new QTreeWidget(this);
    ConnLV->setObjectName(QStringLiteral("ConnLV"));
    ConnLV->setColumnCount(4);
    ConnLV->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Database"), QString()});
    ConnLV->setColumnHidden(kConnectionColumn, true);
    ConnLV->setColumnWidth(0, 300);
    ConnLV->setColumnWidth(1, 150);
    ConnLV->setColumnWidth(2, 150);
    ConnLV->setRootIsDecorated(false);
    ConnLV->setSelectionBehavior(QAbstractItemView::SelectRows);
    ConnLV->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows cannot be edited in place; every change goes through the item dialog or Delete.
    ConnLV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ConnLV->setStyleSheet(QStringLiteral("QTreeWidget::item { border-right: 1px solid #d0d0d0; "
                                         "border-bottom: 1px solid #d0d0d0; }"));
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With auto-default off, Enter does not press a focused side button; the default button,
        // OKB, takes it.
        b->setAutoDefault(false);
        return b;
    };
    NewB = button("NewB", QStringLiteral("New"));
    EditB = button("EditB", QStringLiteral("Edit"));
    DeleteB = button("DeleteB", QStringLiteral("Delete"));
    // What a connection test does is open: the button stays out of sight.
    TestB = button("TestB", QStringLiteral("Test"));
    TestB->setVisible(false);
    OKB = button("OKB", QStringLiteral("Close"));
    OKB->setDefault(true);

    auto* side = new QVBoxLayout;
    side->addWidget(NewB);
    side->addWidget(EditB);
    side->addWidget(DeleteB);
    side->addWidget(TestB);
    side->addStretch(1);
    side->addWidget(OKB);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(ConnLV, 1);
    layout->addLayout(side);
    resize(720, 300);

    connect(NewB, &QPushButton::clicked, this, [this] { Guard([this] { NewBClick(); }); });
    connect(EditB, &QPushButton::clicked, this, [this] { Guard([this] { EditBClick(); }); });
    connect(DeleteB, &QPushButton::clicked, this, [this] { Guard([this] { DeleteBClick(); }); });
    connect(TestB, &QPushButton::clicked, this, [this] { Guard([this] { TestBClick(); }); });
    connect(OKB, &QPushButton::clicked, this, [this] { Guard([this] { OKBClick(); }); });
    // A double-click runs the same handler as Edit, including its checks on the row.
    connect(ConnLV, &QTreeWidget::itemDoubleClicked, this, [this] { Guard([this] { EditBClick(); }); });
}

QString TrpConnEditorForm::RowName(const QTreeWidgetItem& row)
{
    return row.text(0);
}

QString TrpConnEditorForm::RowType(const QTreeWidgetItem& row)
{
    return row.text(1);
}

QString TrpConnEditorForm::RowKind(const QTreeWidgetItem& row)
{
    return row.text(2);
}

QString TrpConnEditorForm::RowConnection(const QTreeWidgetItem& row)
{
    return row.text(kConnectionColumn);
}

void TrpConnEditorForm::SetRow(QTreeWidgetItem& row, const QString& name, const QString& type, const QString& kind,
                               const QString& connection)
{
    row.setText(0, name);
    row.setText(1, type);
    row.setText(2, kind);
    row.setText(kConnectionColumn, connection);
}

QTreeWidgetItem* TrpConnEditorForm::AddRow(const QString& name, const QString& type, const QString& kind,
                                           const QString& connection)
{
    auto* row = new QTreeWidgetItem(ConnLV);
    SetRow(*row, name, type, kind, connection);
    return row;
}

void TrpConnEditorForm::FormShow()
{
    DesignerDialogs::Captions({{this, 5800}, {NewB, 5801}, {DeleteB, 5802}, {EditB, 132}});
    OKB->setText(DesignerDialogs::Text(QStringLiteral("clClose")));
    ConnLV->headerItem()->setText(0, DesignerDialogs::Text(QStringLiteral("cpName")));
    // The list is rebuilt from the stores on every show, so edits left unsaved by a non-OK close
    // are gone.
    ConnLV->clear();
    const std::string key = ConnectionsKey().toStdString();
    // The machine store comes first, so System rows are listed above User rows.
    const std::pair<platform::RegistryStore, QString> stores[] = {
        {platform::RegistryStore::LocalMachine(), SystemType()},
        {platform::RegistryStore::CurrentUser(), UserType()}};
    for (const auto& [store, type] : stores)
        for (const std::string& name : store.ValueNames(key))
            AddRow(QString::fromStdString(name), type, DatabaseKind(),
                   QString::fromStdString(store.ReadString(key, name, "")));
    // This snapshot is what FormHide compares against to decide which stores to rewrite.
    FLoadedRows = ListedRows();
}

std::vector<QStringList> TrpConnEditorForm::ListedRows() const
{
    std::vector<QStringList> rows;
    for (int i = 0; i < ConnLV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem& row = *ConnLV->topLevelItem(i);
        // The field order matches the columns, and ofType in FormHide reads index 1 as the type.
        rows.push_back({RowName(row), RowType(row), RowKind(row), RowConnection(row)});
    }
    return rows;
}

void TrpConnEditorForm::FormHide(int modalResult)
{
    // Closed with the list as it was loaded, nothing is written: the settings stay byte for
    // byte as they were (no key made where there was none).
    if (modalResult != mrOk)
        return;
    // Each store is rewritten only when its own rows changed: a change of the user's
    // connections makes no shared file where there was none, and asks nothing of its folder.
    const std::vector<QStringList> listed = ListedRows();
    // Example: loaded [A System, B User] and listed [A System, B User, C User]. The System rows
    // are equal, so only the user store is rewritten. The comparison is by order and content, so a
    // row edited back to its loaded values writes nothing.
    const auto ofType = [](const std::vector<QStringList>& rows, const QString& type) {
        std::vector<QStringList> kept;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept),
                     [&type](const QStringList& row) { return row.value(1) == type; });
        return kept;
    };
    for (const auto& [store, type] : {std::pair{platform::RegistryStore::LocalMachine(), SystemType()},
                                       std::pair{platform::RegistryStore::CurrentUser(), UserType()}}) {
        if (ofType(listed, type) != ofType(FLoadedRows, type))
            StoreRows(store, *ConnLV, type);
    }
}

void TrpConnEditorForm::NewBClick()
{
    TrpConnectionItemEdit editor(this, Designer());
    editor.Report = Report;
    // FItemEditor points at the stack-allocated dialog only while Execute runs, and is cleared
    // before that dialog is destroyed.
    FItemEditor = &editor;
    const int result = editor.Execute();
    FItemEditor = nullptr;
    if (result != mrOk)
        return;
    // New rows always get the database kind; the type is User whenever System is not checked.
    QTreeWidgetItem* row = AddRow(editor.NameE->text(), editor.SystemRB->isChecked() ? SystemType() : UserType(),
                                  DatabaseKind(), editor.ConnE->text());
    ConnLV->setCurrentItem(row);
}

void TrpConnEditorForm::EditBClick()
{
    QTreeWidgetItem* row = ConnLV->currentItem();
    // Only a selected database row can be edited; rows of any other kind are ignored.
    if (row == nullptr || !row->isSelected() || RowKind(*row) != DatabaseKind())
        return;
    TrpConnectionItemEdit editor(this, Designer());
    editor.Report = Report;
    editor.NameE->setText(RowName(*row));
    // A type that is neither System nor User leaves System checked, so saving turns it into
    // System.
    if (RowType(*row) == SystemType())
        editor.SystemRB->setChecked(true);
    else if (RowType(*row) == UserType())
        editor.UserRB->setChecked(true);
    editor.ConnE->setText(RowConnection(*row));
    FItemEditor = &editor;
    const int result = editor.Execute();
    FItemEditor = nullptr;
    if (result != mrOk)
        return;
    // The row keeps its kind; its name, type and connection string are taken from the dialog.
    SetRow(*row, editor.NameE->text(), editor.SystemRB->isChecked() ? SystemType() : UserType(), RowKind(*row),
           editor.ConnE->text());
    ConnLV->setCurrentItem(row);
}

void TrpConnEditorForm::DeleteBClick()
{
    QTreeWidgetItem* row = ConnLV->currentItem();
    if (row == nullptr || !row->isSelected())
        return;
    const int answer = ReportServices::Ui().MessageDlg(
        ResourceText(u"mbConfirm"), QStringLiteral("Delete connection ") + RowName(*row) + QStringLiteral("?"),
        UiMessageType::Confirmation, UiButtons({mbYes, mbNo}));
    if (answer == mrYes)
        delete row;
}

void TrpConnEditorForm::OKBClick()
{
    // The selection is cleared before the dialog closes as Accepted.
    ConnLV->clearSelection();
    done(QDialog::Accepted);
}

void TrpConnEditorForm::TestBClick()
{
    // Only the selection is read; what testing a connection means is left open.
    QTreeWidgetItem* row = ConnLV->currentItem();
    Q_UNUSED(row);
}

void TrpConnEditorForm::keyPressEvent(QKeyEvent* event)
{
    // The close button is also the cancel button: Esc closes with OK, as it does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A bare Esc clicks Close, so it closes the same way Close does; Esc with any modifier
        // goes to the base dialog.
        OKB->click();
        return;
    }
    TrpDesignerDialog::keyPressEvent(event);
}

namespace DesignerDialogs {

int RunConnectionsEditor(TrpCustomDesigner& designer, QWidget* owner)
{
    TrpConnEditorForm form(owner, &designer);
    // The form lives only for this call, and the result of Execute is returned unchanged.
    return form.Execute();
}

} // namespace DesignerDialogs
