// controls-demo: shows the custom controls in the states the device pages use, for a reviewer
// to look at. With --grab FILE it renders the window, with one drop-down list open, into a PNG
// and exits (run it with QT_QPA_PLATFORM=offscreen where there is no display).
#include "CommandLine.h"
#include "QtStart.h"
#include "controls/BitEditComboBox.h"
#include "controls/BitEditListBox.h"
#include "controls/GoodTable.h"
#include "platform/Files.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include <cstdio>
#include <string>

namespace {

const daxcli::Usage kUsage{"controls-demo", "usage: controls-demo [--grab FILE]\n", {}};
// How long the window may take to become active before grabbing anyway.
constexpr qint64 kActivationWaitMs = 2000;

// Builds the captions of a bit list, numbered from 1 while bits count from 0: Names(3, "Канал %1")
// gives "Канал 1", "Канал 2", "Канал 3".
QStringList Names(int count, const QString& pattern)
{
    QStringList names;
    for (int bit = 0; bit < count; ++bit)
        names.push_back(pattern.arg(bit + 1));
    return names;
}

// Each bit edit gets its own row with a stretch after it, so the control keeps its own width
// instead of filling the form's field column; the caller sets the further state the row shows on
// the edit returned.
TBitEditComboBox* AddBitEdit(QFormLayout* form, const QString& caption, const QStringList& items, uint32_t value)
{
    auto* edit = new TBitEditComboBox;
    edit->SetItems(items);
    edit->SetFirstBitSym('1');
    edit->SetBitFlags(value);
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addStretch();
    form->addRow(caption, row);
    return edit;
}

// A table in the states the pages use: a read-only time column, a right-aligned value column, a
// check-box column and a read-only note column, with one whole row and one single cell coloured
// and the current cell at row 2, column 1.
TGoodTable* MakeTable()
{
    auto* table = new TGoodTable;
    table->setObjectName(QStringLiteral("DemoTable"));
    table->SetColCount(4);
    const char* const captions[] = {"Дата/Время", "Значение", "Вкл", "Примечание"};
    const int widths[] = {120, 80, 40, 150};
    for (int col = 0; col < 4; ++col) {
        table->SetCaptions(col, captions[col]);
        table->SetWidths(col, widths[col]);
    }
    table->SetColReadOnly(0, true);
    table->SetColAlignment(0, ColAlignment::Left);
    table->SetColAlignment(1, ColAlignment::Right);
    table->SetColTypes(2, ColType::CheckBox);
    table->SetColReadOnly(3, true);
    table->SetColAlignment(3, ColAlignment::Left);
    constexpr int kRows = 12;
    table->SetRowCount(kRows);
    for (int row = 0; row < kRows; ++row) {
        // Rows run from 10:00 to 21:00, and values from 40.25 to 73.25 in steps of 3 (row 11 gives
        // 40 + 33).
        table->SetCells(row, 0, "05.03.21 " + std::to_string(10 + row) + ":00");
        table->SetCells(row, 1, std::to_string(40 + row * 3) + ".25");
        // Rows 0, 3, 6 and 9 are checked.
        table->SetCellsChecked(row, 2, row % 3 == 0);
        table->SetCells(row, 3, row == 4 ? "Ошибка контрольной суммы" : "норма");
    }
    // Row 4, the one with the checksum note, is coloured in every column; row 7 only in its value
    // cell.
    for (int col = 0; col < 4; ++col)
        table->SetCellsTextColor(4, col, 255);
    table->SetCellsTextColor(7, 1, 255);
    table->SetRow(2);
    table->SetCol(1);
    return table;
}

// Lets the window become active so that the focused editor draws its cursor.
void WaitUntilActive(QWidget& window)
{
    // Polls every 10 ms for at most kActivationWaitMs, then grabs whether or not activation came;
    // the last processEvents handles what arrived after the final check.
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!window.isActiveWindow() && waited.elapsed() < kActivationWaitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    std::string grab;
    const daxcli::Option options[] = {daxcli::Text("--grab", grab)};
    daxcli::CommandLine line = daxcli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), options);
    line.ExpectOperands(0, 0);
    if (const auto answered = daxcli::Answer(line, kUsage))
        return *answered;
    // An empty --grab (or none) leaves the window open for use; the name is turned back with
    // QFile::encodeName when the file is written.
    const QString grabFile = QString::fromLocal8Bit(grab);
    // Only the program name reaches Qt, so none of the tool's own arguments are taken as Qt
    // switches.
    daxcli::ProgramNameOnly qtArguments(argv[0]);
    daxcli::PrepareQtStart();
    QApplication application(qtArguments.Argc(), qtArguments.Argv());

    QWidget window;
    window.setWindowTitle(QStringLiteral("controls-demo"));
    auto* layout = new QHBoxLayout(&window);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    TBitEditComboBox* sixteen = AddBitEdit(form, QStringLiteral("16 bits, cursor on bit 6"),
                                           Names(16, QStringLiteral("Канал %1")), 0xA5C3);
    // Item 5 counted from 0 is the one captioned bit 6.
    sixteen->SetSelectedItem(5);
    TBitEditComboBox* readOnly = AddBitEdit(form, QStringLiteral("ReadOnly"), Names(8, QStringLiteral("НС %1")), 0x5A);
    readOnly->SetReadOnly(true);
    TBitEditComboBox* inverted =
        AddBitEdit(form, QStringLiteral("Inverted (bit 1 last)"), Names(8, QStringLiteral("Бит %1")), 0x03);
    inverted->SetInverted(true);
    TBitEditComboBox* rows =
        AddBitEdit(form, QStringLiteral("ColumnCount 8"), Names(16, QStringLiteral("Флаг %1")), 0x81F0);
    rows->SetColumnCount(8);
    const QStringList days = {QStringLiteral("Воскресенье"), QStringLiteral("Понедельник"), QStringLiteral("Вторник"),
                              QStringLiteral("Среда"),       QStringLiteral("Четверг"),     QStringLiteral("Пятница"),
                              QStringLiteral("Суббота")};
    TBitEditComboBox* dropped = AddBitEdit(form, QStringLiteral("Drop-down open"), days, 0x3E);
    // Leaves room below the last bit edit, so that its open list, later drawn into the window's
    // picture, falls within that picture.
    auto* spacer = new QWidget;
    spacer->setMinimumHeight(180);
    form->addRow(spacer);

    layout->addWidget(MakeTable(), 1);
    window.resize(900, 420);
    window.show();

    // Without --grab the program ends when the user closes the window.
    if (grabFile.isEmpty())
        return application.exec();

    WaitUntilActive(window);
    // Focus is set after activation and its repaint processed before the grab, so the focused
    // editor's cursor shows in the picture.
    sixteen->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QPixmap picture = window.grab();

    // The list opens only after the window is pictured, so the picture shows the window itself
    // without the open list's window over it.
    dropped->DoDropDown();
    QCoreApplication::processEvents();
    QFrame* list = dropped->DropDownWindow();
    {
        // The list is a window of its own: draw it where it stands over the main window.
        QPainter painter(&picture);
        // The list's screen position minus the window's screen origin gives its place in the
        // picture: a list at (300, 400) over a window at (100, 50) is drawn at (200, 350).
        const QPoint at = list->geometry().topLeft() - window.mapToGlobal(QPoint(0, 0));
        painter.drawPixmap(at, list->grab());
    }
    list->hide();
    // Written whole or not at all, through the program's one writer.
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, so a failed encoding leaves the file as it was and ends
    // with a failure status.
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
        daxcli::PrintLine(stderr, QStringLiteral("controls-demo: cannot write ") + grabFile);
        return daxcli::kExitFailure;
    }
    try {
        platform::WriteFileAtomically(QFile::encodeName(grabFile).toStdString(),
                                      std::span(reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size())));
    } catch (const platform::Exception& refused) {
        daxcli::PrintLine(stderr, "controls-demo: " + refused.Message());
        // A write the system refused has a status of its own, apart from the encoding failure
        // above.
        return daxcli::kExitRefused;
    }
    return daxcli::kExitDone;
}
