/*
 * Drives the connections editor dialog against two registry stores, a shared system store and a
 * per-user one, whose files are pointed into temporary folders through environment variables.
 * SetUp seeds one system row (Shared) and two user rows (Mine, Other), so every test starts from
 * the same three connections. Each test queues steps on the fixture's modal script with Then,
 * which run when the named dialog opens. It then runs the editor through DesignerDialogs and
 * checks the result it returns and the value names left under the key in each store. The tests
 * cover the listing order, Cancel, edit and rename, New and Delete, rows of another kind, which
 * store gets rewritten, a refused write and a read-only system file.
 */
#include "DialogTestSupport.h"
#include "FileSizeLimit.h"

#include "platform/RegistryStore.h"
#include "report/designer/rpConnEditor.h"
#include "report/model/rpClass_report.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Both stores keep every connection as a value under this one key; ValueNames lists those values,
// and the tests compare them after each run.
const std::string kKey = "\\Software\\Zuvo Dideziz\\Connections";

class ConnEditor : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(userDir.isValid());
        ASSERT_TRUE(systemDir.isValid());
        // The previous values are kept so that TearDown can put them back for the tests that run
        // after these.
        oldHome = qgetenv("DAXCONFIG_HOME");
        oldSystem = qgetenv("DAXCONFIG_SYSTEM_FILE");
        // The two variables are set before any store is written here, so the seeding below and
        // every check in the tests use the temporary folders.
        qputenv("DAXCONFIG_HOME", userDir.path().toLocal8Bit());
        qputenv("DAXCONFIG_SYSTEM_FILE", systemDir.filePath(QStringLiteral("registry.json")).toLocal8Bit());
        designer = std::make_unique<StandInDesigner>(&report);
        // The seed rows: one system row and two user rows. Each listing and value-name check in
        // the tests starts from these three.
        ASSERT_TRUE(System().WriteString(kKey, "Shared", "Provider=A"));
        ASSERT_TRUE(User().WriteString(kKey, "Mine", "Provider=B"));
        ASSERT_TRUE(User().WriteString(kKey, "Other", "Provider=C"));
    }

    void TearDown() override
    {
        std::error_code error;
        // Gives the owner write access back, in case a test made the system file read-only. The
        // error_code overload keeps a missing system file, which one test removes, from throwing.
        std::filesystem::permissions(System().File(), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_write, error);
        qputenv("DAXCONFIG_HOME", oldHome);
        qputenv("DAXCONFIG_SYSTEM_FILE", oldSystem);
    }

    static platform::RegistryStore System() { return platform::RegistryStore::LocalMachine(); }
    static platform::RegistryStore User() { return platform::RegistryStore::CurrentUser(); }

    // Reads each top-level row through the form's static row readers and joins the fields with
    // '|', in list order, for example "Shared|System|ADO Database|Provider=A".
    static QStringList Rows(const TrpConnEditorForm& form)
    {
        QStringList rows;
        for (int i = 0; i < form.ConnLV->topLevelItemCount(); ++i) {
            const QTreeWidgetItem& row = *form.ConnLV->topLevelItem(i);
            rows.append(QStringList{TrpConnEditorForm::RowName(row), TrpConnEditorForm::RowType(row),
                                    TrpConnEditorForm::RowKind(row), TrpConnEditorForm::RowConnection(row)}
                            .join(u'|'));
        }
        return rows;
    }

    // Matches column 0 exactly. It returns null when no row has that name and the first row when
    // several do.
    static QTreeWidgetItem* RowNamed(const TrpConnEditorForm& form, const QString& name)
    {
        const auto found = form.ConnLV->findItems(name, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Returns empty bytes when the file cannot be opened, so a missing file compares equal to an
    // empty one.
    static QByteArray Bytes(const std::filesystem::path& file)
    {
        QFile f(QString::fromStdString(file.string()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir userDir;
    QTemporaryDir systemDir;
    QByteArray oldHome;
    QByteArray oldSystem;
    // The fixture's modal script: its ui answers the editor's questions and records them in
    // Errors, and the steps queued with Then run when each dialog opens.
    ModalScript modal;
    TrpReport report;
    std::unique_ptr<StandInDesigner> designer;
};

TEST_F(ConnEditor, ListsSystemRowsThenUserRowsWithTheirCaptions)
{
    // The seeded system row comes first, then the two user rows.
    modal.Then<TrpConnEditorForm>([](TrpConnEditorForm& form) {
        EXPECT_EQ(Rows(form), (QStringList{"Shared|System|ADO Database|Provider=A", "Mine|User|ADO Database|Provider=B",
                                           "Other|User|ADO Database|Provider=C"}));
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Соединения"));
        EXPECT_EQ(form.NewB->text(), QStringLiteral("Новое"));
        EXPECT_EQ(form.DeleteB->text(), QStringLiteral("Удалить"));
        EXPECT_EQ(form.EditB->text(), QStringLiteral("Правка"));
        EXPECT_EQ(form.OKB->text(), QStringLiteral("Закрыть"));
        EXPECT_EQ(form.ConnLV->headerItem()->text(0), QStringLiteral("Имя"));
        // The connection column is hidden in the dialog, yet Rows still reads it through
        // RowConnection.
        EXPECT_TRUE(form.ConnLV->isColumnHidden(3));
        SaveScreenshot(form, QStringLiteral("connections-editor"));
        form.reject();
    });
    EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrCancel);
}

TEST_F(ConnEditor, TheCloseBoxStoresNothing)
{
    // The user file is snapshotted before the dialog opens, so the check after the run can compare
    // it byte for byte.
    const QByteArray userBefore = Bytes(User().File());
    modal.Then<TrpConnEditorForm>([](TrpConnEditorForm& form) {
        // Deleting a QTreeWidgetItem takes it out of its tree. Both this deletion and the added
        // row exist only in the dialog, and closing with the close box discards them.
        delete RowNamed(form, QStringLiteral("Mine"));
        form.AddRow(QStringLiteral("New"), QStringLiteral("User"), TrpConnEditorForm::DatabaseKind(),
                    QStringLiteral("x"));
        form.close();
    });
    EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrCancel);
    EXPECT_EQ(Bytes(User().File()), userBefore);
}

TEST_F(ConnEditor, OkRewritesTheUserKeyWholeAfterARename)
{
    // The report's hook appends ";Edited" to the string it is given. ConnB in the item editor goes
    // through this hook, so "Provider=B" becomes "Provider=B;Edited".
    report.OnEditConnection = [](const QString& current) { return current + QStringLiteral(";Edited"); };
    modal.Then<TrpConnEditorForm>([this](TrpConnEditorForm& form) {
        form.ConnLV->setCurrentItem(RowNamed(form, QStringLiteral("Mine")));
        // This step is queued from inside the first one, so it runs when EditB opens the item
        // editor for the current row.
        modal.Then<TrpConnectionItemEdit>([](TrpConnectionItemEdit& item) {
            EXPECT_EQ(item.NameE->text(), QStringLiteral("Mine"));
            EXPECT_TRUE(item.UserRB->isChecked());
            item.NameE->setText(QStringLiteral("Renamed"));
            item.ConnB->click();
            item.OKB->click();
        });
        form.EditB->click();
        EXPECT_EQ(form.ConnLV->currentItem()->text(0), QStringLiteral("Renamed"));
        form.OKB->click();
    });
    EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrOk);
    // Mine is gone rather than kept beside Renamed, because the user key is rewritten whole. The
    // system store still holds only Shared.
    EXPECT_EQ(User().ValueNames(kKey), (std::vector<std::string>{"Other", "Renamed"}));
    EXPECT_EQ(User().ReadString(kKey, "Renamed", ""), "Provider=B;Edited");
    EXPECT_EQ(System().ValueNames(kKey), (std::vector<std::string>{"Shared"}));
}

TEST_F(ConnEditor, NewDeleteAndTheSystemChoice)
{
    modal.Then<TrpConnEditorForm>([this](TrpConnEditorForm& form) {
        modal.Then<TrpConnectionItemEdit>([](TrpConnectionItemEdit& item) {
            // A new item starts with System checked. The step switches it to User, so Fresh ends
            // up in the user store.
            EXPECT_TRUE(item.SystemRB->isChecked());
            item.NameE->setText(QStringLiteral("Fresh"));
            item.ConnE->setText(QStringLiteral("Provider=D"));
            item.UserRB->setChecked(true);
            item.OKB->click();
        });
        form.NewB->click();
        EXPECT_EQ(form.ConnLV->currentItem()->text(0), QStringLiteral("Fresh"));
        // The item editor's Cancel adds nothing.
        modal.Then<TrpConnectionItemEdit>([](TrpConnectionItemEdit& item) { item.CancelB->click(); });
        form.NewB->click();
        // There are still four rows, the three seeded ones plus Fresh, because the cancelled
        // editor added nothing.
        EXPECT_EQ(form.ConnLV->topLevelItemCount(), 4);

        form.ConnLV->setCurrentItem(RowNamed(form, QStringLiteral("Shared")));
        // Errors is cleared first, so that afterwards it holds only the delete question.
        modal.ui.Errors.clear();
        form.DeleteB->click();
        form.OKB->click();
    });
    // DialogUi answers the question with mrOk, which is no Yes: the row stays.
    EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrOk);
    EXPECT_EQ(modal.ui.Errors, QStringList{QStringLiteral("Delete connection Shared?")});
    EXPECT_EQ(User().ValueNames(kKey), (std::vector<std::string>{"Fresh", "Mine", "Other"}));
    EXPECT_EQ(System().ValueNames(kKey), (std::vector<std::string>{"Shared"}));
}

// Answers the delete question with Yes; dialogs run the queued steps of the fixture's script.
class YesUi : public DialogUi {
public:
    // Records the question text and checks that it offers exactly Yes and No.
    int MessageDlg(const QString&, const QString& text, UiMessageType, uint32_t buttons) override
    {
        Errors.append(text);
        EXPECT_EQ(buttons, UiButtons({mbYes, mbNo}));
        return mrYes;
    }
};

TEST_F(ConnEditor, YesDeletesTheRowAndEscClosesWithOk)
{
    YesUi yes;
    // YesUi shares the script's OnModal hook, so the queued steps still run while it answers the
    // questions.
    yes.OnModal = modal.ui.OnModal;
    ReportServices::SetUi(&yes);
    modal.Then<TrpConnEditorForm>([](TrpConnEditorForm& form) {
        form.ConnLV->setCurrentItem(RowNamed(form, QStringLiteral("Mine")));
        form.DeleteB->click();
        EXPECT_EQ(RowNamed(form, QStringLiteral("Mine")), nullptr);
        // Escape still closes the editor with mrOk, and the deletion is stored.
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrOk);
    ReportServices::SetUi(&modal.ui);
    EXPECT_EQ(yes.Errors, QStringList{QStringLiteral("Delete connection Mine?")});
    EXPECT_EQ(User().ValueNames(kKey), (std::vector<std::string>{"Other"}));
}

TEST_F(ConnEditor, RowsOfAnotherKindAreNeitherEditedNorStored)
{
    modal.Then<TrpConnEditorForm>([](TrpConnEditorForm& form) {
        // The row's kind differs from DatabaseKind. The editor neither edits nor stores rows of
        // such a kind.
        QTreeWidgetItem* row = form.AddRow(QStringLiteral("Odd"), QStringLiteral("User"), QStringLiteral("BDE Database"),
                                           QStringLiteral("y"));
        form.ConnLV->setCurrentItem(row);
        form.EditB->click(); // no item editor opens: no step is queued for one
        form.OKB->click();
    });
    EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrOk);
    // Only the editor was shown, because EditB opened no item editor for the odd row.
    EXPECT_EQ(modal.Shown, QStringList{QStringLiteral("TrpConnEditorForm")});
    EXPECT_EQ(User().ValueNames(kKey), (std::vector<std::string>{"Mine", "Other"}));
}

// A change of one store's rows rewrites that store alone: the other's file stays byte for byte,
// and one that was not there is not made.
TEST_F(ConnEditor, OkRewritesOnlyTheStoreWhoseRowsChanged)
{
    // changed names the store whose rows the step alters; systemFileThere tells whether the shared
    // file exists before the run.
    struct Case {
        const char* changed;
        bool systemFileThere;
    };
    for (const Case& row : {Case{"System", true}, Case{"User", true}, Case{"User", false}}) {
        SCOPED_TRACE(std::string(row.changed) + (row.systemFileThere ? ", shared file there" : ", no shared file"));
        // Only the third case removes the system file. The first two cases leave it in place.
        if (!row.systemFileThere)
            std::filesystem::remove(System().File());
        // Mine is written back because the previous round may have deleted it.
        ASSERT_TRUE(User().WriteString(kKey, "Mine", "Provider=B"));
        const QByteArray systemBefore = Bytes(System().File());
        const QByteArray userBefore = Bytes(User().File());
        const bool user = QLatin1String(row.changed) == QLatin1String("User");
        modal.Then<TrpConnEditorForm>([user](TrpConnEditorForm& form) {
            if (user)
                delete RowNamed(form, QStringLiteral("Mine"));
            else
                form.AddRow(QStringLiteral("Machine"), QStringLiteral("System"), TrpConnEditorForm::DatabaseKind(),
                            QStringLiteral("z"));
            form.OKB->click();
        });
        EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrOk);
        // The store that did not change is not written. With a user change and no shared file, the
        // shared file must still be absent; a system change must leave the shared file existing.
        EXPECT_EQ(std::filesystem::exists(System().File()), row.systemFileThere || !user);
        if (user) {
            EXPECT_EQ(Bytes(System().File()), systemBefore);
            EXPECT_EQ(User().ValueNames(kKey), (std::vector<std::string>{"Other"}));
        } else {
            EXPECT_EQ(Bytes(User().File()), userBefore);
            EXPECT_EQ(System().ValueNames(kKey), (std::vector<std::string>{"Machine", "Shared"}));
        }
    }
}

// The user's key is rewritten in one write: one the disk refuses (the new list is larger than
// the room left) keeps every connection the file held, not the first rows of the new list.
TEST_F(ConnEditor, ARefusedRewriteKeepsEveryConnection)
{
    // The user file's size at this point is also the size limit set below.
    const QByteArray before = Bytes(User().File());
    modal.Then<TrpConnEditorForm>([](TrpConnEditorForm& form) {
        // The longer name makes the rewritten list larger than the limit allows, so the disk
        // refuses it.
        RowNamed(form, QStringLiteral("Mine"))->setText(0, QStringLiteral("Mine, renamed to a name much longer than it was"));
        form.OKB->click();
    });
    {
        // The limit holds only inside the braces, so the file can be read back freely afterwards.
        testsupport::FileSizeLimit room(static_cast<rlim_t>(before.size()));
        ASSERT_TRUE(room.Ok());
        // The editor still returns mrOk even though the write was refused.
        EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrOk);
    }
    EXPECT_EQ(Bytes(User().File()), before);
    EXPECT_EQ(User().ValueNames(kKey), (std::vector<std::string>{"Mine", "Other"}));
}

TEST_F(ConnEditor, AReadOnlySystemFileIsLeftUntouched)
{
    const QByteArray before = Bytes(System().File());
    // The owner may read the file but not write it. TearDown gives the write permission back.
    std::filesystem::permissions(System().File(), std::filesystem::perms::owner_read);
    modal.Then<TrpConnEditorForm>([](TrpConnEditorForm& form) {
        delete RowNamed(form, QStringLiteral("Shared"));
        form.AddRow(QStringLiteral("Machine"), QStringLiteral("System"), TrpConnEditorForm::DatabaseKind(),
                    QStringLiteral("z"));
        form.OKB->click();
    });
    EXPECT_EQ(DesignerDialogs::RunConnectionsEditor(*designer, nullptr), mrOk);
    EXPECT_EQ(Bytes(System().File()), before);
    // The file still lacks owner write, so the store did not change its permissions in order to
    // write to it.
    EXPECT_EQ(std::filesystem::status(System().File()).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    // The user's part is stored all the same.
    EXPECT_EQ(User().ValueNames(kKey), (std::vector<std::string>{"Mine", "Other"}));
}

} // namespace
