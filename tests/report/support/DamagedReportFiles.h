#pragma once

// Report files as other programs write them, and damaged as files are: one sound report (a
// picture long enough to be held as bytes while it is read, a memo with an apostrophe) and one
// change of it a row. Read by rptool and by the designer's Open alike; a row either opens with
// the same picture and text as the sound file or is refused naming the file and the byte.

#include "report/model/rpClass_bands.h"
#include "report/model/rpClass_pages.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpClass_memo.h"
#include "report/model/rpClass_views.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <functional>
#include <string>

namespace damagedreports {

// The picture's bytes: an EMF's signature where the kind is told, and enough bytes after it that
// its digits pass the reader's threshold for holding them as bytes.
inline QByteArray PictureBytes()
{
    QByteArray bytes = QByteArray(40, '\x01') + QByteArray(" EMF") + QByteArray(64, '\x02');
    for (int i = 0; bytes.size() < 160 * 1024; ++i)
        bytes.append(static_cast<char>(i * 37 % 251)); // every digit letter, of both nibbles
    return bytes;
}

inline const QString kMemoText = QStringLiteral("It's «Пример»");

// The sound report file, as the program writes it (upper-case digits, the apostrophe as it is).
inline QByteArray SoundReportBytes()
{
    TrpReport made;
    auto* title = new TrpReportTitle(new TrpReportPage(&made));
    title->SetName(QStringLiteral("Title1"));
    auto* view = new TrpPictureView(title);
    view->SetName(QStringLiteral("Chart"));
    TrpPicture picture;
    picture.SetData(QStringLiteral("EMF"), PictureBytes());
    view->SetPicture(picture);
    auto* memo = new TrpMemoView(title);
    memo->SetName(QStringLiteral("Note"));
    memo->SetText(kMemoText);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    made.SaveToStream(buffer);
    return buffer.data();
}

// Where the picture's digits start in a report file (its view's, not the report's own defined
// properties), and where they end (its closing quote).
inline qsizetype DigitsStart(const QByteArray& bytes)
{
    const QByteArray attribute = "Picture.PropData=\"";
    return bytes.indexOf(attribute) + attribute.size();
}

inline qsizetype DigitsEnd(const QByteArray& bytes)
{
    return bytes.indexOf('"', DigitsStart(bytes));
}

// The sound file with the picture's digits passed through `change`.
inline QByteArray WithDigits(const QByteArray& bytes, const std::function<QByteArray(QByteArray)>& change)
{
    const qsizetype start = DigitsStart(bytes);
    const qsizetype end = DigitsEnd(bytes);
    return bytes.left(start) + change(bytes.mid(start, end - start)) + bytes.mid(end);
}

struct Damage {
    const char* Name;
    std::function<QByteArray(const QByteArray&)> Change; // of the sound file
    // Empty: the file opens with the sound file's picture and memo text. Else what is wrong, as
    // the refusal "Отчёт «FILE» не открыт: ..." says it, with the byte in place of "%1"; or, for
    // a file that opens without what is wrong in it, as "Отчёт «FILE», байт N: ..." says it.
    const char* Error;
    std::function<qsizetype(const QByteArray&)> At; // the byte named, found in the changed file
    bool Opens = false; // the file opens, what is wrong left out and said
    bool PictureDamaged = false; // it opens with the picture it holds, not the sound file's
};

inline const char* const kOddDigits =
    "на байте %1 кончаются шестнадцатеричные цифры рисунка, а их нечётное число: одной не хватает или одна лишняя";

inline QByteArray Apostrophe(const QByteArray& bytes, const char* reference)
{
    QByteArray changed = bytes;
    const qsizetype at = changed.indexOf("It's");
    return at < 0 ? changed : changed.replace(at + 2, 1, reference);
}

// One row a way: the picture's digits in either case, one of them lost, and the apostrophe
// written as each form of character reference.
inline const Damage kDamages[] = {
    {"sound", [](const QByteArray& b) { return b; }, "", nullptr},
    {"lower-case digits", [](const QByteArray& b) { return WithDigits(b, [](QByteArray d) { return d.toLower(); }); }, "",
     nullptr},
    {"digits of both cases", [](const QByteArray& b) {
         return WithDigits(b, [](QByteArray d) { return d.left(d.size() / 2) + d.mid(d.size() / 2).toLower(); });
     }, "", nullptr},
    {"a digit lost", [](const QByteArray& b) {
         return WithDigits(b, [](QByteArray d) { return d.remove(d.size() / 2, 1); });
     }, kOddDigits, [](const QByteArray& b) { return DigitsEnd(b); }},
    {"a lower-case digit lost", [](const QByteArray& b) {
         return WithDigits(b, [](QByteArray d) { return d.toLower().remove(d.size() / 3, 1); });
     }, kOddDigits, [](const QByteArray& b) { return DigitsEnd(b); }},
    {"a decimal reference", [](const QByteArray& b) { return Apostrophe(b, "&#39;"); }, "", nullptr},
    {"a hexadecimal reference", [](const QByteArray& b) { return Apostrophe(b, "&#x27;"); }, "", nullptr},
    {"a hexadecimal reference in capitals", [](const QByteArray& b) { return Apostrophe(b, "&#X0027;"); }, "", nullptr},
    // An element of a class there is not, and a number with a letter in it: the report opens
    // without them, and says what and where.
    {"a class there is not", [](const QByteArray& b) { return QByteArray(b).replace("TrpMemoView", "TrpMemoVi3w"); },
     "Не удалось найти класс TrpMemoVi3w", [](const QByteArray& b) { return b.indexOf("<TrpMemoVi3w"); }, true},
    {"a letter in a number",
     [](const QByteArray& b) { return QByteArray(b).replace("<TrpMemoView ", "<TrpMemoView Left=\"1x\" "); },
     "Неверное значение свойства Left=\"1x\"", [](const QByteArray& b) { return b.indexOf("<TrpMemoView"); }, true},
    // The picture's length cut to end its bytes where one of them, 02, is read as the length of
    // a property's name: the name is the next two, 00 and 25 ('%'). The report opens with the
    // picture cut short and says the name readably (the NUL and the rest of the picture's bytes were
    // copied into the message).
    {"a picture length cut short",
     [](const QByteArray& b) {
         return WithDigits(b, [](QByteArray d) { return d.replace(12, 8, "6F000000"); });
     },
     "Ошибка чтения данных свойств объекта TrpPicture: Property \\x00% does not exist",
     [](const QByteArray& b) { return b.indexOf("<TrpPictureView"); }, true, true},
};

inline std::string Refusal(const QString& file, const Damage& damage, const QByteArray& changed)
{
    if (damage.Opens)
        return "Отчёт «" + file.toStdString() + "», байт " + std::to_string(damage.At(changed)) + ": " + damage.Error;
    return "Отчёт «" + file.toStdString() + "» не открыт: "
           + QString::fromUtf8(damage.Error).arg(damage.At(changed)).toStdString();
}

} // namespace damagedreports
