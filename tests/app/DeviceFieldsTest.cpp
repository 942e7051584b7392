// The setting fields of the device pages at their edges, each given by keys and choices to the
// page's own widgets, against the simulated instrument. The fields are those of the bindings'
// own table (FrameBindingDescriptions): every field a write button validates and writes, by
// its kind, at the limits of what it takes and one past them, typed with either decimal
// separator, and a pressure typed after another unit was chosen. A value taken is written as
// the field shows it: the instrument's registers hold it and a read of the page shows it again.
// A value refused is said in the system's words, naming the field as its page does, and nothing
// is written; a keystroke a spin box or picker cannot take is refused at the field, in words.
// Each write button is a case, under the C locale with the point and under a Russian one with
// the comma as the separator the options choose.
#include "app/DaxFrame.h"

#include "AppTestSupport.h"
#include "DataFile.h"
#include "FakeTime.h"
#include "FrameOverSimulator.h"
#include "UnderLocale.h"

#include "controls/BitEditComboBox.h"
#include "controls/ControlHelpers.h"
#include "device/Daxcore.h"
#include "presentation/DisplayOptions.h"
#include "presentation/FrameBindingTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using apptest::Child;

// ---------------------------------------------------------------------------------------
// The write buttons, as the pages offer them: the binding group each validates and stores,
// its page, the register blocks it writes and what it prints once written.

struct WriteButton {
    uint8_t group;
    int page;
    const char* button;
    std::vector<std::pair<int, int>> blocks; // first register, count
    const char* confirmation;
};

const WriteButton kButtons[] = {
    {4, 11, "WritePageParams", {{40079, 10}, {40126, 3}}, "Конфигурация ТС1 установлена"},
    {5, 13, "BitBtn5", {{40129, 10}}, "Конфигурация ТС2 установлена"},
    {6, 12, "BitBtn23", {{40097, 21}}, "Реакции ТС1 установлены"},
    {7, 14, "BitBtn6", {{40147, 21}}, "Реакции ТС2 установлены"},
    {8, 15, "BitBtn8", {{40179, 16}}, "Конфигурация общих параметров установлена"},
    {9, 16, "BitBtn10", {{40203, 11}}, "Конфигурация ХВС установлена"},
    {10, 18, "SetImpulseParamButton", {{40216, 84}}, "Конфигурация каналов расхода установлена"},
    {11, 18, "SetFilterParamButton", {{40300, 4}}, "Конфигурация каналов расхода установлена"},
    {12, 19, "BitBtn18", {{40304, 32}}, "Конфигурация каналов температуры и давления установлена"},
    {13, 20, "SetCalibration", {{40037, 22}}, "Калибровочные коэффициенты установлены"},
    {14, 20, "SetSystemCalibration", {{40070, 5}}, "Системные калибровочные коэффициенты установлены"},
    {17, 21, "SetTime", {{40001, 9}}, "Параметры времени и даты установлены"},
    {18, 21, "SetAccess", {{40015, 6}}, "Пароль установлен"},
    {21, 23, "SetLcd", {{40356, 6}}, "Параметры ЖКИ установлены"},
    {22, 23, "SetPort1", {{40365, 4}}, "Параметры порта 1 установлены"},
    {23, 23, "SetPort2", {{40369, 4}}, "Параметры порта 2 установлены"},
    {24, 23, "SetObjectName", {{40377, 8}}, "Параметры идентификации установлены"},
    {25, 23, "SetSms", {{40385, 10}}, "Параметры SMS установлены"},
    {26, 23, "SetIncomingRing", {{40399, 4}}, "Параметры входящих звонков установлены"},
    {27, 24, "SetInternet", {{40407, 50}}, "Параметры интернет установлены"},
    {28, 25, "SetSignal_0", {{40461, 24}}, "Параметры сигналов 1...8 установлены"},
    {29, 26, "SetSignal_1", {{40485, 32}}, "Параметры сигналов 9...С установлены"},
    {30, 27, "SetSignal_2", {{40517, 64}}, "Параметры сигналов D...G установлены"},
    {31, 28, "SetEvents", {{40581, 16}}, "Параметры событий 1...8 установлены"},
    {32, 29, "WriteInOut", {{40336, 12}}, "Параметры входов и выходов установлены"},
};

// Limits the instrument gives a field beyond those of its kind: a port answers at the addresses
// of Modbus RTU; the free configuration's pipe counts.
struct FieldLimits {
    const char* control;
    int minimum;
    int maximum;
};
constexpr FieldLimits kFieldLimits[] = {
    {"NetAddress_0", 1, 247},  {"NetAddress_1", 1, 247},
    {"ConfigurationTS1/DirectPipe", 1, 5}, {"ConfigurationTS1/ReversePipe", 0, 4},
    {"ConfigurationTS1/SupplyPipe", 0, 4},
};

// The pipe counts of the free configuration: five pipes at most together, so each reaches its
// highest only with the others at their lowest, which its row types first.
struct PipeCount {
    const char* control;
    int lowest;
};
constexpr PipeCount kPipeCounts[] = {{"ConfigurationTS1/DirectPipe", 1},
                                     {"ConfigurationTS1/ReversePipe", 0},
                                     {"ConfigurationTS1/SupplyPipe", 0}};

bool IsPipeCount(const BindingDescription& d)
{
    return std::any_of(std::begin(kPipeCounts), std::end(kPipeCounts),
                       [&d](const PipeCount& pipe) { return d.ControlPath == pipe.control; });
}

// The lists whose choice changes the page (which fields show, in which unit): each is tried on
// its own, so that the other fields of a row keep the page they were typed on.
bool ChangesThePage(const BindingDescription& d)
{
    const std::string& path = d.ControlPath;
    return path.ends_with("/SignalType") || path.ends_with("/SchemeComboBox") || path == "UnitOfMeasureHeat" ||
           path == "UnitOfMeasurePressure";
}

// ---------------------------------------------------------------------------------------
// The rows

// What a written row is typed or chosen with; rows of one slot of a button go in one write, but
// each row of Alone in a write of its own.
enum class Slot { Low, High, Middle, OtherSeparator, PageLow, PageHigh, Alone };

enum class Outcome {
    Written, // the instrument holds the registers, the field shows the number again
    Refused, // the write says the message and sends nothing
    Keys,    // a keystroke is refused at the field with the tip; nothing is written
};

enum class How { Type, Choose, Check, Bits };

struct Row {
    const BindingDescription* field = nullptr;
    std::string edge;                 // what the row tries
    How how = How::Type;
    QString text;                     // Type: the keys ('\n' Return)
    int value = 0;                    // Choose: Qt::Key_Home or Key_End; Check; Bits (-1: every bit named)
    QDate date;                       // Written into a picker: what it shows again
    QTime time;
    Outcome outcome = Outcome::Written;
    Slot slot = Slot::Low;
    std::vector<std::pair<int, uint16_t>> registers; // Written: the instrument holds these
    std::optional<double> number;     // Written, text fields: the number shown again
    std::optional<QString> shown;     // Written, text fields: the text shown again
    QString message;                  // Refused: the console's line
    QString tip;                      // Keys (and a Refused row typed into a spin box): at the field
    std::optional<QString> left;      // Keys: what the field then shows
    bool leftAsBefore = false;        // Keys: the field shows what it showed before
};

std::string Describe(const Row& row)
{
    return row.field->ControlPath + " (" + std::string(BindingKindTag(row.field->Kind)) + "), " + row.edge + ": \"" +
           row.text.toStdString() + "\"";
}

// Numbers as the test expects the page to write and show them: the shortest digits that give
// the number back (Qt's, not the program's), with the separator of the options.
QString NumberText(double value, QChar separator)
{
    QString text = value == std::trunc(value) && std::fabs(value) < 1e15
                       ? QString::number(static_cast<qint64>(value))
                       : QString::number(value, 'g', QLocale::FloatingPointShortest);
    return text.replace(QLatin1Char('.'), separator);
}

// The largest single-precision value, as the shortest digits that give it back.
QString FloatMaxText(QChar separator)
{
    return QStringLiteral("3.4028235e+38").replace(QLatin1Char('.'), separator);
}

QString Named(const char* format, const BindingDescription& d)
{
    return QString::fromUtf8(format).arg(QString::fromStdString(d.Name));
}

QString RangeMessage(const BindingDescription& d, const QString& low, const QString& high)
{
    return Named("Значение параметра \"%1\" выходит за диапазон ", d) + low + QStringLiteral("...") + high;
}

QString WholeNumberTip(const BindingDescription& d, int low, int high)
{
    return Named("Параметр \"%1\" принимает целые числа от ", d) + QString::number(low) + QStringLiteral(" до ") +
           QString::number(high);
}

std::vector<std::pair<int, uint16_t>> Words32(int reg, uint32_t value)
{
    return {{reg, static_cast<uint16_t>(value >> 16)}, {reg + 1, static_cast<uint16_t>(value)}};
}

std::vector<std::pair<int, uint16_t>> Word(int reg, int value)
{
    return {{reg, static_cast<uint16_t>(value)}};
}

// Cyrillic capitals from А on: one byte each in Windows-1251 (0xC0 on).
QString Letters(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(0x0410 + i);
    return text;
}

std::vector<std::pair<int, uint16_t>> LetterWords(const BindingDescription& d, int count)
{
    std::vector<uint8_t> bytes(d.TextLength, 0);
    for (int i = 0; i < count; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(0xC0 + i);
    std::vector<std::pair<int, uint16_t>> words;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint8_t first = d.Swap ? bytes[i + 1] : bytes[i];
        const uint8_t second = d.Swap ? bytes[i] : bytes[i + 1];
        words.push_back({d.Register + static_cast<int>(i / 2), static_cast<uint16_t>(first << 8 | second)});
    }
    return words;
}

class RowMaker {
public:
    RowMaker(const BindingDescription& d, QChar separator) : d_(d), sep_(separator)
    {
        other_ = separator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    }

    std::vector<Row> Rows(const QWidget* control) const
    {
        switch (d_.Kind) {
        case BindingKind::Float: return FloatRows();
        case BindingKind::Byte: return IntegerRows(d_.Range ? (*d_.Range)[0] : 0, d_.Range ? (*d_.Range)[1] : 255, 1);
        case BindingKind::U16: return IntegerRows(0, 65535, 1);
        case BindingKind::I16: return IntegerRows(-32768, 32767, 1);
        case BindingKind::U32: return IntegerRows(0, 4294967295.0, 2);
        case BindingKind::I32: return IntegerRows(-2147483648.0, 2147483647.0, 2);
        case BindingKind::Temp:
            return ScaledRows(100, std::lround((*d_.Range)[0] * 100), std::lround((*d_.Range)[1] * 100));
        case BindingKind::Press: return ScaledRows(10000, -32768, 32767);
        case BindingKind::Text: return TextRows();
        case BindingKind::Ip: return IpRows();
        case BindingKind::Combo:
        case BindingKind::Scheme: return ComboRows(control);
        case BindingKind::Val1:
        case BindingKind::Val2:
        case BindingKind::Val3:
        case BindingKind::Val4: return ValueRows(control);
        case BindingKind::Date: return DateRows();
        case BindingKind::Clock: return ClockRows();
        default: return {};
        }
    }

private:
    Row Make(const char* edge, How how, const QString& text = {}) const
    {
        Row row;
        row.field = &d_;
        row.edge = edge;
        row.how = how;
        row.text = text;
        return row;
    }
    Row Written(const char* edge, Slot slot, const QString& text, std::vector<std::pair<int, uint16_t>> registers,
                std::optional<double> number) const
    {
        Row row = Make(edge, How::Type, text);
        row.slot = slot;
        row.registers = std::move(registers);
        row.number = number;
        return row;
    }
    Row Refused(const char* edge, const QString& text, const QString& message) const
    {
        Row row = Make(edge, How::Type, text);
        row.outcome = Outcome::Refused;
        row.message = message;
        return row;
    }
    QString Sep(QString text) const { return text.replace(QLatin1Char('.'), sep_); }
    QString Other(QString text) const { return text.replace(QLatin1Char('.'), other_); }
    QString Empty() const { return Named("Значение введено параметра \"%1\"", d_); }
    QString Incorrect() const { return Named("Некорректное значение параметра \"%1\"", d_); }

    std::vector<std::pair<int, uint16_t>> FloatWords(double value) const
    {
        return Words32(d_.Register, std::bit_cast<uint32_t>(static_cast<float>(value)));
    }

    std::vector<Row> FloatRows() const
    {
        std::vector<Row> rows;
        if (d_.Range) {
            const double low = (*d_.Range)[0];
            const double high = (*d_.Range)[1];
            const double middle = 1.5 <= high ? 1.5 : 0.5;
            rows.push_back(Written("the lowest", Slot::Low, NumberText(low, sep_), FloatWords(low), low));
            rows.push_back(Written("the highest", Slot::High, NumberText(high, sep_), FloatWords(high), high));
            rows.push_back(Written("a fraction", Slot::Middle, NumberText(middle, sep_), FloatWords(middle), middle));
            rows.push_back(Written("a fraction with the other separator", Slot::OtherSeparator,
                                   NumberText(middle, other_), FloatWords(middle), middle));
            // One hundredth past, as the register's digits go.
            const auto past = [](double limit, int step) { return (std::lround(limit * 100) + step) / 100.0; };
            rows.push_back(Refused("one below", NumberText(past(low, -1), sep_),
                                   RangeMessage(d_, NumberText(low, sep_), NumberText(high, sep_))));
            rows.push_back(Refused("one above", NumberText(past(high, 1), sep_),
                                   RangeMessage(d_, NumberText(low, sep_), NumberText(high, sep_))));
        } else {
            const double max = std::numeric_limits<float>::max();
            rows.push_back(Written("the lowest", Slot::Low, QLatin1Char('-') + FloatMaxText(sep_), FloatWords(-max), -max));
            rows.push_back(Written("the highest", Slot::High, FloatMaxText(sep_), FloatWords(max), max));
            rows.push_back(Written("a fraction", Slot::Middle, Sep(QStringLiteral("1.5")), FloatWords(1.5), 1.5));
            rows.push_back(Written("a fraction with the other separator", Slot::OtherSeparator,
                                   Other(QStringLiteral("1.5")), FloatWords(1.5), 1.5));
            const QString message = RangeMessage(d_, QLatin1Char('-') + FloatMaxText(sep_), FloatMaxText(sep_));
            rows.push_back(Refused("one below", QStringLiteral("-1e39"), message));
            rows.push_back(Refused("one above", QStringLiteral("1e39"), message));
        }
        rows.push_back(Refused("empty", QString(), Empty()));
        rows.push_back(Refused("no number", QStringLiteral("1,5,0"), Incorrect()));
        return rows;
    }

    // Whole numbers typed into a line edit; words: registers of the field.
    std::vector<Row> IntegerRows(double low, double high, int words) const
    {
        const auto registers = [this, words](double value) {
            const auto whole = static_cast<int64_t>(value);
            return words == 2 ? Words32(d_.Register, static_cast<uint32_t>(whole))
                              : Word(d_.Register, static_cast<int>(whole & 0xFFFF));
        };
        const double middle = low < 0 ? -2 : low + 1;
        const QString range = QString::number(static_cast<qint64>(low)) + QStringLiteral("...") +
                              QString::number(static_cast<qint64>(high));
        const QString message = Named("Значение параметра \"%1\" выходит за диапазон ", d_) + range;
        std::vector<Row> rows;
        rows.push_back(Written("the lowest", Slot::Low, NumberText(low, sep_), registers(low), low));
        rows.push_back(Written("the highest", Slot::High, NumberText(high, sep_), registers(high), high));
        rows.push_back(Written("a whole number with a zero fraction", Slot::Middle, NumberText(middle, sep_) + sep_ + '0',
                               registers(middle), middle));
        rows.push_back(Written("the same with the other separator", Slot::OtherSeparator,
                               NumberText(middle, sep_) + other_ + '0', registers(middle), middle));
        rows.push_back(Refused("one below", NumberText(low - 1, sep_), message));
        rows.push_back(Refused("one above", NumberText(high + 1, sep_), message));
        rows.push_back(Refused("a fraction", NumberText(middle, sep_) + sep_ + '5', Incorrect()));
        rows.push_back(Refused("empty", QString(), Empty()));
        return rows;
    }

    // Temperatures (hundredths) and pressures (ten-thousandths of a MPa, thousandths of a
    // kgf/cm²): the limits as register values.
    std::vector<Row> ScaledRows(double factor, long low, long high) const
    {
        const auto registers = [this](long raw) { return Word(d_.Register, static_cast<int>(raw)); };
        const auto number = [factor](long raw) { return raw / factor; };
        const long middle = factor == 100 ? 250 : static_cast<long>(factor / 2);
        const QString message = RangeMessage(d_, NumberText(number(low), sep_), NumberText(number(high), sep_));
        std::vector<Row> rows;
        rows.push_back(Written("the lowest", Slot::Low, NumberText(number(low), sep_), registers(low), number(low)));
        rows.push_back(Written("the highest", Slot::High, NumberText(number(high), sep_), registers(high), number(high)));
        rows.push_back(Written("a fraction", Slot::Middle, NumberText(number(middle), sep_), registers(middle),
                               number(middle)));
        rows.push_back(Written("a fraction with the other separator", Slot::OtherSeparator,
                               NumberText(number(middle), other_), registers(middle), number(middle)));
        rows.push_back(Refused("one below", NumberText(number(low - 1), sep_), message));
        rows.push_back(Refused("one above", NumberText(number(high + 1), sep_), message));
        rows.push_back(Refused("empty", QString(), Empty()));
        return rows;
    }

    std::vector<Row> TextRows() const
    {
        const int length = d_.TextLength;
        std::vector<Row> rows;
        Row empty = Written("empty", Slot::Low, QString(), LetterWords(d_, 0), std::nullopt);
        empty.shown = QString();
        rows.push_back(empty);
        Row full = Written("as long as it may be", Slot::High, Letters(length), LetterWords(d_, length), std::nullopt);
        full.shown = Letters(length);
        rows.push_back(full);
        rows.push_back(Refused("one letter longer", Letters(length + 1),
                               Named("Длина значения параметра \"%1\" больше ", d_) + QString::number(length) +
                                   QStringLiteral(" символов")));
        return rows;
    }

    std::vector<Row> IpRows() const
    {
        // The field's four bytes hold the fourth, third, second and first octet.
        const auto registers = [this](int a, int b, int c, int e) {
            return std::vector<std::pair<int, uint16_t>>{{d_.Register, static_cast<uint16_t>(e << 8 | c)},
                                                         {d_.Register + 1, static_cast<uint16_t>(b << 8 | a)}};
        };
        std::vector<Row> rows;
        for (const auto& [edge, slot, text, octets] :
             {std::tuple{"the lowest", Slot::Low, "0.0.0.0", std::array{0, 0, 0, 0}},
              std::tuple{"the highest", Slot::High, "255.255.255.255", std::array{255, 255, 255, 255}},
              std::tuple{"an address", Slot::Middle, "192.168.1.10", std::array{192, 168, 1, 10}}}) {
            Row row = Written(edge, slot, QString::fromUtf8(text), registers(octets[0], octets[1], octets[2], octets[3]),
                              std::nullopt);
            row.shown = QString::fromUtf8(text);
            rows.push_back(row);
        }
        const QString message = Named("Введен некорректный IP адрес параметра \"%1\"", d_);
        rows.push_back(Refused("one above", QStringLiteral("256.0.0.0"), message));
        rows.push_back(Refused("empty", QString(), message));
        return rows;
    }

    std::vector<Row> ComboRows(const QWidget* control) const
    {
        const auto* combo = qobject_cast<const QComboBox*>(control);
        const int count = combo ? combo->count() : 0;
        const auto code = [this](int index) {
            return d_.Kind == BindingKind::Scheme ? SchemeCodes.at(static_cast<size_t>(index)) : index;
        };
        std::vector<Row> rows;
        Row first = Make("the first item", How::Choose);
        first.value = Qt::Key_Home;
        first.slot = ChangesThePage(d_) ? Slot::PageLow : Slot::Low;
        first.registers = Word(d_.Register, code(0));
        rows.push_back(first);
        Row last = Make("the last item", How::Choose);
        last.value = Qt::Key_End;
        last.slot = ChangesThePage(d_) ? Slot::PageHigh : Slot::High;
        last.registers = Word(d_.Register, code(count - 1));
        rows.push_back(last);
        return rows;
    }

    std::vector<Row> ValueRows(const QWidget* control) const
    {
        if (qobject_cast<const QSpinBox*>(control))
            return SpinRows();
        std::vector<Row> rows;
        if (qobject_cast<const QCheckBox*>(control)) {
            for (const auto& [edge, slot, value] : {std::tuple{"unticked", Slot::Low, 0}, std::tuple{"ticked", Slot::High, 1}}) {
                Row row = Make(edge, How::Check);
                row.slot = slot;
                row.value = value;
                row.registers = Word(d_.Register, value);
                rows.push_back(row);
            }
        } else if (qobject_cast<const TBitEditComboBox*>(control)) {
            // Every bit its names give; none.
            for (const auto& [edge, slot, value] : {std::tuple{"no bit", Slot::Low, 0}, std::tuple{"every bit", Slot::High, -1}}) {
                Row row = Make(edge, How::Bits);
                row.slot = slot;
                row.value = value;
                rows.push_back(row);
            }
        } else if (qobject_cast<const QTimeEdit*>(control)) {
            // Minutes of the day.
            for (const auto& [edge, slot, time] :
                 {std::tuple{"midnight", Slot::Low, QTime(0, 0)}, std::tuple{"the last minute", Slot::High, QTime(23, 59)}}) {
                Row row = Make(edge, How::Type, time.toString(QStringLiteral("HHmm")));
                row.slot = slot;
                row.time = time;
                row.registers = Word(d_.Register, time.hour() * 60 + time.minute());
                rows.push_back(row);
            }
            rows.push_back(PickerKeys(QStringLiteral("Параметр \"%1\" принимает время в виде ЧЧ:ММ"), QStringLiteral("25")));
        }
        return rows;
    }

    std::vector<Row> SpinRows() const
    {
        int low = d_.Kind == BindingKind::Val1 ? SCHAR_MIN : d_.Kind == BindingKind::Val3 ? SHRT_MIN : 0;
        int high = d_.Kind == BindingKind::Val1 ? SCHAR_MAX : d_.Kind == BindingKind::Val3 ? SHRT_MAX : USHRT_MAX;
        for (const FieldLimits& limits : kFieldLimits)
            if (d_.ControlPath == limits.control) {
                low = limits.minimum;
                high = limits.maximum;
            }
        const QString tip = WholeNumberTip(d_, low, high);
        std::vector<Row> rows;
        for (const auto& [edge, slot, value] : {std::tuple{"the lowest", Slot::Low, low}, std::tuple{"the highest", Slot::High, high}}) {
            Row row = Make(edge, How::Type, QString::number(value));
            row.slot = slot;
            row.registers = Word(d_.Register, value);
            row.number = value;
            if (IsPipeCount(d_) && slot == Slot::High)
                row.slot = Slot::Alone;
            rows.push_back(row);
        }
        const auto keys = [&](const char* edge, const QString& text, std::optional<QString> left) {
            Row row = Make(edge, How::Type, text);
            row.outcome = Outcome::Keys;
            row.tip = tip;
            row.left = left;
            row.leftAsBefore = !left;
            return row;
        };
        if (low > 0) {
            // Below the lowest but a beginning of a number the box takes: left blank when the
            // typing ends, and the write says why.
            Row row = Make("one below", How::Type, QString::number(low - 1) + QLatin1Char('\n'));
            row.outcome = Outcome::Refused;
            row.tip = tip;
            row.message = RangeMessage(d_, QString::number(low), QString::number(high));
            rows.push_back(row);
        } else if (low == 0) {
            // The minus of a number below is refused at once.
            rows.push_back(keys("one below", QStringLiteral("-"), std::nullopt));
        } else {
            // Its last key is refused at once.
            const QString below = QString::number(low - 1);
            rows.push_back(keys("one below", below, below.chopped(1)));
        }
        const QString above = QString::number(high + 1);
        rows.push_back(keys("one above", above, above.size() > 1 ? std::optional(above.chopped(1)) : std::nullopt));
        rows.push_back(keys("a decimal comma", QStringLiteral("1,"), QStringLiteral("1")));
        rows.push_back(keys("a decimal point", QStringLiteral("1."), QStringLiteral("1")));
        return rows;
    }

    Row PickerKeys(const QString& tip, const QString& keys) const
    {
        Row row = Make("a number past its section", How::Type, keys);
        row.outcome = Outcome::Keys;
        row.tip = tip.arg(QString::fromStdString(d_.Name));
        return row;
    }

    std::vector<Row> DateRows() const
    {
        const bool year = d_.Register3 != 0;
        std::vector<Row> rows;
        const QDate low(2000, 1, 1);
        const QDate high(year ? 9999 : 2000, 12, 31);
        for (const auto& [edge, slot, date] : {std::tuple{"the first day", Slot::Low, low}, std::tuple{"the last day", Slot::High, high}}) {
            Row row = Make(edge, How::Type, date.toString(year ? QStringLiteral("ddMMyyyy") : QStringLiteral("ddMM")));
            row.slot = slot;
            row.date = date;
            row.registers = Word(d_.Register, date.day());
            row.registers.push_back({d_.Register2, static_cast<uint16_t>(date.month())});
            if (year)
                row.registers.push_back({d_.Register3, static_cast<uint16_t>(date.year() - 2000)});
            rows.push_back(row);
        }
        rows.push_back(PickerKeys(year ? QStringLiteral("Параметр \"%1\" принимает дату в виде ДД.ММ.ГГГГ")
                                       : QStringLiteral("Параметр \"%1\" принимает дату в виде ДД.ММ"),
                                  QStringLiteral("32")));
        return rows;
    }

    std::vector<Row> ClockRows() const
    {
        std::vector<Row> rows;
        for (const auto& [edge, slot, time] :
             {std::tuple{"midnight", Slot::Low, QTime(0, 0, 0)}, std::tuple{"the last second", Slot::High, QTime(23, 59, 59)}}) {
            Row row = Make(edge, How::Type, time.toString(QStringLiteral("HHmmss")));
            row.slot = slot;
            row.time = time;
            row.registers = {{d_.Register, static_cast<uint16_t>(time.hour())},
                             {d_.Register2, static_cast<uint16_t>(time.minute())},
                             {d_.Register3, static_cast<uint16_t>(time.second())}};
            rows.push_back(row);
        }
        rows.push_back(PickerKeys(QStringLiteral("Параметр \"%1\" принимает время в виде ЧЧ:ММ:СС"), QStringLiteral("25")));
        return rows;
    }

    const BindingDescription& d_;
    QChar sep_;
    QChar other_;
};

// ---------------------------------------------------------------------------------------
// The case: one write button under one locale

struct FieldsCase {
    const char* locale;
    const WriteButton* button;
};

std::string CaseName(const testing::TestParamInfo<FieldsCase>& info)
{
    return std::string(info.param.button->button) + (info.param.locale[0] == 'C' ? "_C" : "_Russian");
}

std::vector<FieldsCase> AllCases()
{
    std::vector<FieldsCase> cases;
    for (const char* locale : {"C", "ru_RU.UTF-8"})
        for (const WriteButton& button : kButtons)
            cases.push_back({locale, &button});
    return cases;
}

class DeviceFields : public apptest::FrameOverSimulator, public testing::WithParamInterface<FieldsCase> {
protected:
    DeviceFields() : FrameOverSimulator(daxsim::Model::Dax02) {}

    void SetUp() override
    {
        locale_ = std::make_unique<testsupport::ScopedLocale>(GetParam().locale);
        ASSERT_TRUE(locale_->Ok()) << GetParam().locale << " is not installed";
        FrameOverSimulator::SetUp();
        russian_ = GetParam().locale[0] != 'C';
        // The separator the options choose: the locale's.
        options_.CommaSeparator = russian_ ? 1 : 2;
        frame.SetOptions(&options_);
        frame.SetClock(&clock_);
        frame.resize(1600, 1000);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        // Everything the instrument holds, on every page, as after reading it all.
        frame.Helper().LoadDataFileBytes(daxsim::DataFileBytesOfInstrument(simulator.Device()));
        ASSERT_TRUE(frame.Helper().Identify(nullptr, 1));
        frame.OnProcessDone(TDax_Frame::kReadAllId);
        log.Clear();
        simulator.ClearRequestLog();
        Select(Button().page);
    }

    void TearDown() override
    {
        QToolTip::hideText();
        FrameOverSimulator::TearDown();
        locale_.reset();
    }

    const WriteButton& Button() const { return *GetParam().button; }
    QChar Separator() const { return russian_ ? QLatin1Char(',') : QLatin1Char('.'); }

    QWidget* Widget(const BindingDescription& d) { return frame.FindControl(QString::fromStdString(d.ControlPath)); }

    // The fields the button writes, each once (the password is bound twice: its second range
    // is the one this button writes), that the page shows.
    std::vector<const BindingDescription*> Fields()
    {
        std::map<std::string, const BindingDescription*> byControl;
        std::vector<std::string> order;
        for (const BindingDescription& d : FrameBindingDescriptions()) {
            if (d.Group != Button().group || d.Kind == BindingKind::Delegate)
                continue;
            if (byControl.count(d.ControlPath) == 0)
                order.push_back(d.ControlPath);
            byControl[d.ControlPath] = &d;
        }
        std::vector<const BindingDescription*> fields;
        for (const std::string& path : order) {
            QWidget* widget = Widget(*byControl[path]);
            if (widget != nullptr && !widget->isHidden())
                fields.push_back(byControl[path]);
        }
        return fields;
    }

    std::vector<Row> Rows()
    {
        std::vector<Row> rows;
        for (const BindingDescription* d : Fields()) {
            std::vector<Row> more = RowMaker(*d, Separator()).Rows(Widget(*d));
            rows.insert(rows.end(), more.begin(), more.end());
        }
        return rows;
    }

    bool Written(int reg) const
    {
        for (const auto& [first, count] : Button().blocks)
            if (reg >= first && reg < first + count)
                return true;
        return false;
    }

    size_t WriteCount()
    {
        size_t writes = 0;
        for (const daxsim::RequestRecord& r : simulator.RequestLog())
            writes += r.Function == 0x10 ? 1 : 0;
        return writes;
    }

    // Keys as the user types them, the field's text chosen whole first ('\n' for Return); the
    // first tip the field shows meanwhile.
    QString TypeInto(QWidget* widget, const QString& keys)
    {
        QWidget* target = widget;
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            target = combo->lineEdit();
        widget->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll();
        else if (auto* picker = qobject_cast<QDateTimeEdit*>(target))
            picker->setSelectedSection(picker->sectionAt(0)); // as a click on its first section
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(target))
            spin->selectAll();
        QString tip;
        for (int i = 0; i < keys.size(); ++i) {
            HideTipNow();
            if (keys[i] == QLatin1Char('\n'))
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(keys[i]), Qt::NoModifier);
            if (QToolTip::isVisible() && tip.isEmpty())
                tip = QToolTip::text();
        }
        if (keys.isEmpty()) {
            if (auto* edit = qobject_cast<QLineEdit*>(target))
                QTest::keyClick(edit, Qt::Key_Delete);
        }
        return tip;
    }

    // A tip goes a moment after it is told to: the next key's must not be taken for it.
    static void HideTipNow()
    {
        for (QWidget* tip : QApplication::topLevelWidgets())
            if (tip->inherits("QTipLabel"))
                tip->hide();
    }

    // Gives the field the row's value as the user would.
    QString Enter(const Row& row)
    {
        QWidget* widget = Widget(*row.field);
        switch (row.how) {
        case How::Type:
            if (IsPipeCount(*row.field) && row.slot == Slot::Alone)
                for (const PipeCount& pipe : kPipeCounts)
                    if (row.field->ControlPath != pipe.control)
                        TypeInto(frame.FindControl(QString::fromUtf8(pipe.control)), QString::number(pipe.lowest));
            return TypeInto(widget, row.text);
        case How::Choose: {
            auto* combo = qobject_cast<QComboBox*>(widget);
            combo->setFocus();
            QTest::keyClick(combo, static_cast<Qt::Key>(row.value));
            return {};
        }
        case How::Check:
            qobject_cast<QCheckBox*>(widget)->setChecked(row.value != 0);
            return {};
        case How::Bits: {
            auto* bits = qobject_cast<TBitEditComboBox*>(widget);
            const int count = bits->ItemCount();
            bits->SetBitFlags(row.value == 0 ? 0u : static_cast<uint32_t>((uint64_t{1} << count) - 1));
            return {};
        }
        }
        return {};
    }

    // The registers a bit-mask row writes: the bits its editor names at the moment.
    std::vector<std::pair<int, uint16_t>> Expected(const Row& row)
    {
        if (row.how != How::Bits)
            return row.registers;
        const auto* bits = qobject_cast<TBitEditComboBox*>(Widget(*row.field));
        const uint32_t value = row.value == 0 ? 0u : static_cast<uint32_t>((uint64_t{1} << bits->ItemCount()) - 1);
        if (row.field->Kind == BindingKind::Val4)
            return Words32(row.field->Register, value);
        return Word(row.field->Register, static_cast<int>(value));
    }

    // A control's state as the row reads it after the page was read again.
    void CheckShown(const Row& row)
    {
        QWidget* widget = Widget(*row.field);
        const std::string where = Describe(row);
        if (row.shown || row.number) {
            QString text;
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                text = edit->text();
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                text = combo->currentText();
            else if (auto* spin = qobject_cast<QSpinBox*>(widget))
                text = spin->text();
            if (row.shown) {
                EXPECT_EQ(text.toStdString(), row.shown->toStdString()) << where;
                return;
            }
            // Numbers are shown with the options' separator only.
            EXPECT_FALSE(text.contains(russian_ ? QLatin1Char('.') : QLatin1Char(','))) << where << ": " << text.toStdString();
            bool ok = false;
            const double shown = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            ASSERT_TRUE(ok) << where << ": " << text.toStdString();
            switch (row.field->Kind) {
            case BindingKind::Float:
                if (row.field->Format == "%f") {
                    // The fewest digits that give the float back.
                    EXPECT_EQ(static_cast<float>(shown), static_cast<float>(*row.number)) << where << ": " << text.toStdString();
                } else {
                    // As its format shows the float the field holds.
                    const QString format = QString::asprintf(row.field->Format.c_str(),
                                                             static_cast<double>(static_cast<float>(*row.number)));
                    EXPECT_EQ(text.toStdString(), QString(format).replace(QLatin1Char('.'), Separator()).toStdString())
                        << where;
                }
                break;
            case BindingKind::Temp:
                EXPECT_EQ(std::lround(shown * 100), std::lround(*row.number * 100)) << where << ": " << text.toStdString();
                break;
            case BindingKind::Press: {
                const double factor = pressuresInKgf_ ? 1000 : 10000;
                EXPECT_EQ(std::lround(shown * factor), std::lround(*row.number * factor)) << where << ": " << text.toStdString();
                break;
            }
            default: EXPECT_EQ(shown, *row.number) << where << ": " << text.toStdString(); break;
            }
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            EXPECT_EQ(combo->currentIndex(), row.value == Qt::Key_Home ? 0 : combo->count() - 1) << where;
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            EXPECT_EQ(check->isChecked(), row.value != 0) << where;
        } else if (auto* date = qobject_cast<QDateEdit*>(widget)) {
            EXPECT_EQ(date->date().day(), row.date.day()) << where;
            EXPECT_EQ(date->date().month(), row.date.month()) << where;
            if (row.field->Register3 != 0) {
                EXPECT_EQ(date->date().year(), row.date.year()) << where;
            }
        } else if (auto* time = qobject_cast<QTimeEdit*>(widget)) {
            EXPECT_EQ(time->time(), row.time) << where;
        }
    }

    // The rows of one slot in one write (or each in its own); then the page read again.
    void WriteSlot(const std::vector<Row>& rows, Slot slot)
    {
        std::vector<const Row*> batch;
        for (const Row& row : rows)
            if (row.outcome == Outcome::Written && row.slot == slot)
                batch.push_back(&row);
        if (slot == Slot::Alone) {
            for (const Row* row : batch)
                WriteRows({row}, slot);
            return;
        }
        WriteRows(batch, slot);
    }

    void WriteRows(const std::vector<const Row*>& batch, Slot slot)
    {
        if (batch.empty())
            return;
        SCOPED_TRACE(std::string("slot ") + std::to_string(static_cast<int>(slot)));
        for (const Row* row : batch) {
            const QString tip = Enter(*row);
            EXPECT_TRUE(tip.isEmpty()) << Describe(*row) << ": taken, yet refused with " << tip.toStdString();
        }
        log.Clear();
        Child<QPushButton>(frame, Button().button)->click();
        Finish();
        const std::vector<std::string> printed = log.Take();
        ASSERT_EQ(printed.size(), 1u) << (printed.empty() ? std::string("nothing printed") : printed.front());
        EXPECT_EQ(printed.front().rfind(Button().confirmation, 0), 0u) << printed.front();
        const daxsim::InstrumentState held = simulator.Device().State();
        for (const Row* row : batch)
            for (const auto& [reg, value] : Expected(*row))
                if (Written(reg)) {
                    EXPECT_EQ(held.Register(static_cast<uint16_t>(reg)), value) << Describe(*row) << ", HR " << reg;
                }
        frame.ReadPage(Button().page, 0, false);
        Finish();
        EXPECT_EQ(log.Take(), std::vector<std::string>{}) << "the read";
        for (const Row* row : batch)
            CheckShown(*row);
    }

    // The row's value refused by the write, which sends nothing; the field then gets back what
    // it showed.
    void Refuse(const Row& row)
    {
        const std::string where = Describe(row);
        QWidget* widget = Widget(*row.field);
        const State before = Keep(widget);
        const QString tip = Enter(row);
        if (!row.tip.isEmpty()) {
            EXPECT_EQ(tip.toStdString(), row.tip.toStdString()) << where;
        }
        const size_t writes = WriteCount();
        log.Clear();
        Child<QPushButton>(frame, Button().button)->click();
        Finish();
        EXPECT_EQ(log.Take(), std::vector<std::string>{row.message.toStdString()}) << where;
        EXPECT_EQ(WriteCount(), writes) << where << ": nothing written";
        EXPECT_TRUE(Focused(widget)) << where << ": focused";
        Restore(widget, before);
    }

    // A keystroke the field refuses at once, in words; nothing else happens.
    void RefuseKeys(const Row& row)
    {
        const std::string where = Describe(row);
        QWidget* widget = Widget(*row.field);
        const State before = Keep(widget);
        const QString shownBefore = qobject_cast<QAbstractSpinBox*>(widget)->text();
        const size_t writes = WriteCount();
        const QString tip = Enter(row);
        EXPECT_EQ(tip.toStdString(), row.tip.toStdString()) << where;
        const QString text = qobject_cast<QAbstractSpinBox*>(widget)->text();
        if (row.left) {
            EXPECT_EQ(text.toStdString(), row.left->toStdString()) << where;
        } else if (row.leftAsBefore) {
            EXPECT_EQ(text.toStdString(), shownBefore.toStdString()) << where;
        }
        EXPECT_EQ(WriteCount(), writes) << where;
        Restore(widget, before);
    }

    // The widget that has the focus in the frame's window.
    bool Focused(QWidget* widget) const
    {
        QWidget* focus = frame.window()->focusWidget();
        return focus == widget || widget->isAncestorOf(focus);
    }

    struct State {
        QString text;
        int value = 0;
        QDateTime moment;
    };
    State Keep(QWidget* widget)
    {
        State state;
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            state.text = edit->text();
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            state.text = combo->currentText();
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            state.value = spin->value();
        else if (auto* picker = qobject_cast<QDateTimeEdit*>(widget))
            state.moment = picker->dateTime();
        return state;
    }
    void Restore(QWidget* widget, const State& state)
    {
        HideTipNow();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            edit->setText(state.text);
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setEditText(state.text);
        else if (auto* spin = qobject_cast<QSpinBox*>(widget))
            SetSpinValue(spin, state.value);
        else if (auto* picker = qobject_cast<QDateTimeEdit*>(widget))
            SetPickerDateTime(picker, state.moment);
    }

    // A list whose register holds a value past its items: the read says so, the list chooses
    // nothing, and the write names it until something is chosen. All the lists of the button at
    // once; each write names the first of them in their order that the page shows unchosen.
    void ListsPastTheirItems(const std::vector<const BindingDescription*>& fields)
    {
        std::vector<const BindingDescription*> lists;
        std::vector<std::string> shown;
        const daxsim::InstrumentState before = simulator.Device().State();
        for (const BindingDescription* d : fields) {
            if (d->Kind != BindingKind::Combo && d->Kind != BindingKind::Scheme)
                continue;
            auto* combo = qobject_cast<QComboBox*>(Widget(*d));
            if (d->Kind == BindingKind::Scheme) {
                simulator.Device().PokeRegister(d->Register, 0xFF);
                shown.push_back("Неизвестный номер схемы 15.15");
            } else {
                simulator.Device().PokeRegister(d->Register, static_cast<uint16_t>(combo->count()));
                shown.push_back(Named("Некорректное значение параметра \"%1\"", *d).toStdString());
            }
            lists.push_back(d);
        }
        if (lists.empty())
            return;
        log.Clear();
        frame.ReadPage(Button().page, 0, false);
        Finish();
        EXPECT_EQ(log.Take(), shown) << "the read";
        std::set<const BindingDescription*> chosen;
        for (size_t turn = 0; turn <= lists.size(); ++turn) {
            const BindingDescription* first = nullptr;
            for (const BindingDescription* d : lists)
                if (first == nullptr && chosen.count(d) == 0 && !Widget(*d)->isHidden())
                    first = d;
            const size_t writes = WriteCount();
            Child<QPushButton>(frame, Button().button)->click();
            Finish();
            const std::vector<std::string> printed = log.Take();
            if (first == nullptr) {
                ASSERT_EQ(printed.size(), 1u);
                EXPECT_EQ(printed.front().rfind(Button().confirmation, 0), 0u) << printed.front();
                // The lists the page did not show hold their own values again.
                for (const BindingDescription* d : lists)
                    simulator.Device().PokeRegister(d->Register, before.Register(d->Register));
                frame.ReadPage(Button().page, 0, false);
                Finish();
                EXPECT_EQ(log.Take(), std::vector<std::string>{});
                return;
            }
            SCOPED_TRACE(first->ControlPath + ", a value past its items");
            auto* combo = qobject_cast<QComboBox*>(Widget(*first));
            EXPECT_EQ(combo->currentIndex(), -1);
            EXPECT_EQ(printed, std::vector<std::string>{Named("Значение параметра \"%1\" не выбрано", *first).toStdString()});
            EXPECT_EQ(WriteCount(), writes);
            EXPECT_TRUE(Focused(combo));
            QTest::keyClick(combo, Qt::Key_Home);
            chosen.insert(first);
        }
        ADD_FAILURE() << "the write went on naming lists";
    }

    // Pressures typed after "Общие" was given the other units: the captions of the page say
    // the new units at once, a pressure is written in them and shown again in them, and the
    // refusals give their limits in them.
    void InOtherUnits(const std::vector<const BindingDescription*>& fields)
    {
        std::vector<Row> rows;
        bool energy = false;
        for (const BindingDescription* d : fields) {
            energy = energy || d->ControlPath.ends_with("/W_Contract");
            if (d->Kind != BindingKind::Press)
                continue;
            Row row;
            row.field = d;
            row.edge = "a pressure in kgf/cm²";
            row.text = NumberText(1.5, Separator());
            row.slot = Slot::Low;
            row.registers = Word(d->Register, 1500);
            row.number = 1.5;
            rows.push_back(row);
        }
        if (rows.empty() && !energy)
            return;
        Select(15);
        for (const char* units : {"UnitOfMeasurePressure", "UnitOfMeasureHeat"}) {
            auto* list = Child<QComboBox>(frame, units);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_End);
            ASSERT_EQ(list->currentIndex(), 1) << units;
        }
        if (Button().group == 8)
            for (const auto& [control, reg] : {std::pair{"UnitOfMeasureHeat", 40180}, std::pair{"UnitOfMeasurePressure", 40181}}) {
                Row row;
                row.field = &*std::find_if(FrameBindingDescriptions().begin(), FrameBindingDescriptions().end(),
                                           [&](const BindingDescription& d) { return d.ControlPath == control; });
                row.edge = "the other unit";
                row.how = How::Choose;
                row.value = Qt::Key_End;
                row.registers = Word(reg, 1);
                rows.push_back(row);
            }
        Select(Button().page);
        pressuresInKgf_ = true;
        // At once, before anything is written or read.
        QStringList captions;
        for (const QLabel* label : frame.Page(Button().page)->findChildren<QLabel*>())
            captions.push_back(label->text());
        const QString all = captions.join(QLatin1Char('|'));
        EXPECT_FALSE(all.contains(QStringLiteral("(МПа)")) || all.contains(QStringLiteral("(Гкал"))) << all.toStdString();
        if (!rows.empty()) {
            EXPECT_TRUE(all.contains(QStringLiteral("(кгс/см²)"))) << all.toStdString();
        }
        if (energy) {
            EXPECT_TRUE(all.contains(QStringLiteral("(ГДж/ч)"))) << all.toStdString();
        }
        WriteSlot(rows, Slot::Low);
        for (const Row& row : rows) {
            if (row.field->Kind != BindingKind::Press)
                continue;
            Row past = row;
            past.edge = "one above in kgf/cm²";
            past.text = NumberText(32.768, Separator());
            past.message = RangeMessage(*row.field, NumberText(-32.768, Separator()), NumberText(32.767, Separator()));
            Refuse(past);
        }
    }

    // A message names the field as its page does: by a name of its own, not by the control's
    // object name unless the page labels it so.
    void CheckNamed(const BindingDescription& d)
    {
        QWidget* widget = Widget(d);
        const QString component = widget->objectName();
        EXPECT_FALSE(d.Name.empty()) << d.ControlPath << " has no name for its messages";
        if (QString::fromStdString(d.Name) == component) {
            // Its label, or the caption of its column in a table of channels ("t_max" over t1 to t5).
            const QWidget* box = widget->parentWidget();
            const QLabel* label = box->findChild<QLabel*>(component + QStringLiteral("Label"));
            if (label == nullptr)
                label = box->findChild<QLabel*>(QString(component).remove(QRegularExpression(QStringLiteral("\\d"))) +
                                                QStringLiteral("Label"));
            ASSERT_NE(label, nullptr) << d.ControlPath << " is named by its object name, and no label reads so";
            const QString caption = label->text().section(QStringLiteral(" ("), 0, 0);
            EXPECT_TRUE(component.startsWith(caption)) << d.ControlPath << " is named by its object name, and its label reads "
                                                       << label->text().toStdString();
        }
    }

    bool russian_ = false;
    bool pressuresInKgf_ = false;
    DisplayOptions options_;
    testsupport::ManualClock clock_;
    std::unique_ptr<testsupport::ScopedLocale> locale_;
};

TEST_P(DeviceFields, AreWrittenAsShownOrRefusedInWords)
{
    const std::vector<const BindingDescription*> fields = Fields();
    ASSERT_FALSE(fields.empty());
    for (const BindingDescription* d : fields)
        CheckNamed(*d);
    const std::vector<Row> rows = Rows();

    for (const Slot slot : {Slot::Low, Slot::High, Slot::Middle, Slot::OtherSeparator, Slot::Alone})
        WriteSlot(rows, slot);
    for (const Row& row : rows) {
        if (row.outcome == Outcome::Refused)
            Refuse(row);
        else if (row.outcome == Outcome::Keys)
            RefuseKeys(row);
    }
    InOtherUnits(fields);
    ListsPastTheirItems(fields);
    // The lists that change the page last, so that the rows before keep their page.
    for (const Slot slot : {Slot::PageLow, Slot::PageHigh})
        WriteSlot(rows, slot);
}

INSTANTIATE_TEST_SUITE_P(Pages, DeviceFields, testing::ValuesIn(AllCases()), CaseName);

} // namespace

