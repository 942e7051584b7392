/*
 * Describes each export option as rows of values, runs each value through rptool against a report
 * prepared once, and checks what comes back. CheckRows drives it in order. It adds the rows every
 * filter shares to the format's own rows and checks that each registered option has a row. It then
 * exports every value into one temporary folder, reads all written files in one reader call, and
 * tests each case. A refusal must exit 2 with its words and write no file. A written file must
 * pass the common checks its value keeps, then the value's own check.
 */
#pragma once

// One table of every option of every export at each of its values, and one past each edge:
// the rows of an export are looked up by the options its filter class publishes in the
// property registry, so a new option without a row fails the table. Each value is exported
// through `rptool export --set` from the prepared options.zi3 (three pages with a page
// background, pictures on every row, a tagged memo, Hebrew read right to left, a page header
// and footer) and read back by readers the program does not contain
// (tools/read_export.py: qpdf, poppler, Pillow, Python's HTML parser, openpyxl). A value is
// either refused in words (exit 2, nothing written) or gives a file that shows the report's
// three pages, their texts and pictures, and what the value changes.

#include "ExportFixtures.h"

#include "Subprocess.h"

#include "report/core/PropertyRegistry.h"
#include "report/export/ExportRuntime.h"
#include "report/export/rpExportDefaults.h"
#include "report/export/rpExportHTML.h"
#include "report/export/rpExportPDF.h"
#include "report/export/rpExportRTF.h"
#include "report/export/rpExportXLS.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace exportoptions {

// The common checks a written file passes, unless its value changes what they look at.
enum Common : uint32_t {
    // Bit flags that a Value's `common` combines. A value that changes what one check looks at
    // clears that bit, as `kAll & ~kRows` does.
    kPages = 1,       // the three pages of the preview
    kRows = 2,        // each page's first and last row, the Hebrew memo, the tagged memo's text
    kHeaderFooter = 4, // each page's header and footer ("Страница N из 3")
    kPictures = 8,    // two pictures or more, each of a kind the format's readers show
    // The OR of the four flags above (1|2|4|8), so every common check applies.
    kAll = 15,
};

// What one rptool run left behind, as the checks receive it.
struct Run {
    // The process exit status. It stays -1 until a run fills it, which RunRows uses to tell
    // whether the preset export has run yet.
    int status = -1;
    QString err;
    QString file; // the file as the reader takes it (a PDF with "::password")
};

using Check = std::function<QString(const QJsonObject& read, const Run& run)>;

// One value of an option and what it must do. The constructor's parameters follow the field order,
// so a row's brace lists read as text, combination, refused, words, common checks, own check and
// password.
struct Value {
    // Every parameter after `text` has a default, so `{QStringLiteral("False")}` is a value that
    // must export with all common checks and no own check.
    Value(QString text, QStringList more = {}, bool refused = false, QString words = {}, uint32_t common = kAll,
          Check check = {}, QString password = {})
        : text(std::move(text)), more(std::move(more)), refused(refused), words(std::move(words)), common(common),
          check(std::move(check)), password(std::move(password))
    {
    }

    QString text;            // as --set takes it
    QStringList more;        // further NAME=VALUE of the same export (a combination)
    bool refused = false;    // exit 2 with `words` on stderr, no file
    QString words;           // what stderr holds (a refusal, or a note of a written file)
    uint32_t common = kAll;  // the common checks that hold
    Check check;             // what the value shows in the file: empty when it does
    QString password;        // a PDF read with this password
};

// One option and all the values it is tried with. ExpectEveryOptionHasARow matches `option`
// against the registered property names.
struct Row {
    QString option;
    // Values run in this order. RunRows numbers their files and alternates their locale by that
    // order.
    std::vector<Value> values;
};

// One export format: how rptool is told to write it, the filter class whose options must all have
// rows, and the format's own rows. CheckRows adds the rows every filter shares in front of these.
struct Export {
    QString format;          // rptool's --format
    QString className;       // the filter class, whose registered options the rows cover
    QString extension;
    QSet<QString> shownKinds; // picture kinds the format's readers show
    bool taggedText = true;  // the tagged memo's text is text (the PDF draws it as a picture)
    std::vector<Row> rows;
};

// --- helpers of the checks

// A page's text without blanks and the marks of direction a reader adds around runs.
inline QString Flat(QString text)
{
    // Strips whitespace and the Unicode direction marks and embeddings, so "Страница 1 из 3"
    // becomes "Страница1из3". This is why every text the checks look for is written without
    // blanks.
    static const QRegularExpression marks(QStringLiteral("[\\s\\x{200e}\\x{200f}\\x{202a}-\\x{202e}\\x{2066}-\\x{2069}]"));
    return text.remove(marks);
}

// The flattened text of a 0-based page. A page the reader did not return gives an empty string,
// which then fails every contains() test instead of going out of range.
inline QString PageText(const QJsonObject& read, int page)
{
    const QJsonArray texts = read.value(QStringLiteral("page_texts")).toArray();
    return page < texts.size() ? Flat(texts.at(page).toString()) : QString();
}

// All pages' flattened texts joined. Checks that need not know which page holds a text use this
// one.
inline QString AllText(const QJsonObject& read)
{
    QString all;
    for (const QJsonValue& text : read.value(QStringLiteral("page_texts")).toArray())
        all += Flat(text.toString());
    return all;
}

// The size of an array in the reading. A missing key gives 0, so a format whose reader lists no
// pictures counts as having none.
inline int Count(const QJsonObject& read, const char* key)
{
    return read.value(QLatin1String(key)).toArray().size();
}

// The convention every check follows: an empty string means the check holds, and any other string
// is the fault that gtest prints.
inline QString Expect(bool holds, const QString& what)
{
    return holds ? QString() : what;
}

// Reads the written file as UTF-8 for raw-text checks. The part before "::" is taken, so a PDF
// name carrying its password still opens. A file that cannot be opened gives an empty string, so
// raw() checks then fail.
inline QString Raw(const Run& run)
{
    // section(…, 0, 0) keeps everything before the first "::". A name without a password is kept
    // whole.
    QFile file(run.file.section(QStringLiteral("::"), 0, 0));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A picture of another kind than `kind`, empty when there is none.
inline QString PictureNotOf(const QJsonObject& read, const char* kind)
{
    // Returns the first picture of a different kind. An empty picture list passes, so a
    // PictureType check alone does not require that pictures exist; the kPictures common check
    // does that.
    for (const QJsonValue& picture : read.value(QStringLiteral("pictures")).toArray())
        if (picture.toString() != QLatin1String(kind))
            return QStringLiteral("a picture of kind %1, not %2").arg(picture.toString(), QLatin1String(kind));
    return {};
}

// The tagged memo's "x<sup>2</sup> H<sub>2</sub>O" raised and lowered, as the reader lists the
// texts of each (keys of its reading).
inline QString NotRaised(const QJsonObject& read, const char* raisedKey, const char* loweredKey)
{
    // Holds only when the reader's raised list and its lowered list both contain the text "2". The
    // keys differ by format, for example "super" in RTF and "sup" in HTML.
    return Expect(read.value(QLatin1String(raisedKey)).toArray().contains(QStringLiteral("2")) &&
                      read.value(QLatin1String(loweredKey)).toArray().contains(QStringLiteral("2")),
                  QStringLiteral("x<sup>2</sup> or H<sub>2</sub>O not raised or lowered"));
}

// The prepared report's page count and its rows per page. Page 1 holds rows 1–8, page 2 rows 9–16
// and page 3 rows 17–24.
inline constexpr int kPagesOfReport = 3;
// First and last row numbers of each page, indexed by 0-based page. CommonFaults looks for "№"
// followed by each of these.
inline constexpr int kFirstRows[kPagesOfReport] = {1, 9, 17};
inline constexpr int kLastRows[kPagesOfReport] = {8, 16, 24};

// The common checks of a written file.
inline QString CommonFaults(const Export& e, const QJsonObject& read, uint32_t common)
{
    // Faults gather here and are joined with "; " at the end, so one file reports every common
    // check it fails at once.
    QStringList faults;
    // The reader names the kind of file it recognised. A mismatch means nothing else can be
    // trusted, so the whole reading is returned as the only fault.
    const QString kind = read.value(QStringLiteral("kind")).toString();
    if (kind != e.extension)
        return QStringLiteral("the reader took no %1: %2").arg(e.extension, QString::fromUtf8(QJsonDocument(read).toJson()));
    if ((common & kPages) && read.value(QStringLiteral("pages")).toInt() != kPagesOfReport)
        faults << QStringLiteral("pages %1, the preview's 3").arg(read.value(QStringLiteral("pages")).toInt());
    // The page loop runs only when rows or header/footer are checked. Each of the three pages is
    // tested on its own.
    for (int page = 0; page < kPagesOfReport && (common & (kRows | kHeaderFooter)); ++page) {
        // Without kPages (for example when page breaks are off) the pages cannot be told apart, so
        // each page's rows and footer are looked for anywhere in the whole text.
        const QString text = (common & kPages) ? PageText(read, page) : AllText(read);
        if (common & kRows) {
            for (const int row : {kFirstRows[page], kLastRows[page]})
                if (!text.contains(QStringLiteral("№%1").arg(row)))
                    faults << QStringLiteral("no row №%1 on page %2").arg(row).arg(page + 1);
            if (!text.contains(QStringLiteral("שלום")))
                faults << QStringLiteral("no Hebrew on page %1").arg(page + 1);
            // Skipped for the PDF, whose `taggedText` is false because it draws the tagged memo as
            // a picture.
            if (e.taggedText && !text.contains(QStringLiteral("жирный")))
                faults << QStringLiteral("no tagged text on page %1").arg(page + 1);
        }
        if (common & kHeaderFooter) {
            if (!text.contains(QStringLiteral("Параметрыэкспорта")))
                faults << QStringLiteral("no page header on page %1").arg(page + 1);
            // The footer carries the page's own 1-based number, so page 2 must contain
            // "Страница2из3".
            if (!text.contains(QStringLiteral("Страница%1из3").arg(page + 1)))
                faults << QStringLiteral("no page footer on page %1").arg(page + 1);
            // Each page has its own footer alone, not the others' too.
            for (int other = 0; other < kPagesOfReport && (common & kPages); ++other)
                if (other != page && text.contains(QStringLiteral("Страница%1из3").arg(other + 1)))
                    faults << QStringLiteral("page %1 holds the footer of page %2").arg(page + 1).arg(other + 1);
        }
    }
    // The memo that is not printable is never written unless asked for.
    if ((common & kRows) && AllText(read).contains(QStringLiteral("Непечатаемый")))
        faults << QStringLiteral("the memo that is not printable is written");
    // Counts every picture the reader found and checks each one's kind against the format's
    // `shownKinds`. Only the first kind not shown is reported, because of the break below.
    if (common & kPictures) {
        const QJsonArray pictures = read.value(QStringLiteral("pictures")).toArray();
        // The report puts pictures on every row, so fewer than two means pictures were lost.
        if (pictures.size() < 2)
            faults << QStringLiteral("%1 pictures").arg(pictures.size());
        for (const QJsonValue& picture : pictures)
            if (!e.shownKinds.contains(picture.toString())) {
                faults << QStringLiteral("a picture of kind %1, which the readers do not show").arg(picture.toString());
                break;
            }
    }
    // Empty when every enabled check held.
    return faults.join(QStringLiteral("; "));
}

// --- the rows

// What every export filter publishes.
inline std::vector<Row> CommonRows(const QString& format)
{
    // The three flags choose which reading the CreationTime check looks at. HTML keeps no date, so
    // its check always passes.
    const bool pdf = format == QStringLiteral("pdf");
    const bool rtf = format == QStringLiteral("rtf");
    const bool xlsx = format == QStringLiteral("xlsx");
    // 9 December 2025, 12:00, as each format that keeps a date reads it.
    const Check created = [pdf, rtf, xlsx](const QJsonObject& read, const Run&) -> QString {
        if (pdf)
            return Expect(read.value(QStringLiteral("info")).toObject().value(QStringLiteral("CreationDate")).toString().startsWith(
                              QStringLiteral("2025-12-09T12:00:00")),
                          QStringLiteral("creation date %1").arg(read.value(QStringLiteral("info")).toObject().value(QStringLiteral("CreationDate")).toString()));
        if (rtf)
            return Expect(read.value(QStringLiteral("creatim")).toString() == QStringLiteral("2025-12-09T12:00"),
                          QStringLiteral("creatim %1").arg(read.value(QStringLiteral("creatim")).toString()));
        if (xlsx) {
            const QString time = read.value(QStringLiteral("dump")).toObject().value(QStringLiteral("created")).toString();
            return Expect(time == QStringLiteral("2025-12-09T12:00:00Z"), QStringLiteral("created %1").arg(time));
        }
        return {};
    };
    // With ExportNotPrintable=True the memo must appear. That value drops kRows, because the
    // common kRows check faults on that memo.
    const Check notPrintable = [](const QJsonObject& read, const Run&) {
        return Expect(AllText(read).contains(QStringLiteral("Непечатаемый")), QStringLiteral("the memo that is not printable is left out"));
    };
    // DataOnly keeps the data bands alone: no page header or first footer text, while the last row
    // №24 is still present. Its value keeps only kPictures, since pages and headers no longer
    // hold.
    const Check dataOnly = [](const QJsonObject& read, const Run&) {
        const QString all = AllText(read);
        return Expect(!all.contains(QStringLiteral("Параметрыэкспорта")) && !all.contains(QStringLiteral("Страница1из3")) &&
                          all.contains(QStringLiteral("№24")),
                      QStringLiteral("not the data bands alone"));
    };
    // Each of these options takes its values the same way in every format. The format-specific
    // rows are appended to these in CheckRows.
    return {
        // rptool shows no window: with ShowDialog the export runs with its options as they are.
        {QStringLiteral("ShowDialog"), {{QStringLiteral("True")}, {QStringLiteral("False")}}},
        // --out names the file.
        {QStringLiteral("FileName"), {{QStringLiteral("elsewhere.") + format, {}, true, QStringLiteral("--out names the file")}}},
        {QStringLiteral("ExportNotPrintable"),
         {{QStringLiteral("True"), {}, false, {}, kAll & ~kRows, notPrintable}, {QStringLiteral("False")}}},
        {QStringLiteral("UseFileCache"), {{QStringLiteral("False")}, {QStringLiteral("True")}}},
        // --out names its folder: a default folder adds none.
        {QStringLiteral("DefaultPath"), {{QStringLiteral("/nonexistent")}, {QString()}}},
        {QStringLiteral("ShowProgress"), {{QStringLiteral("False")}, {QStringLiteral("True")}}},
        {QStringLiteral("OverwritePrompt"), {{QStringLiteral("True")}, {QStringLiteral("False")}}},
        {QStringLiteral("CreationTime"),
         {{QStringLiteral("46000.5"), {}, false, {}, kAll, created},
          {QStringLiteral("0")},
          {QStringLiteral("2958465.5")},
          {QStringLiteral("-1"), {}, true, QStringLiteral("а не -1")},
          {QStringLiteral("2958465.99999"), {}, true, QStringLiteral("а не 2958465.99999")},
          {QStringLiteral("2958466"), {}, true, QStringLiteral("(CreationTime) — день от 30.12.1899 до 31.12.9999 или 0 (время экспорта), а не 2958466")}}},
        {QStringLiteral("DataOnly"), {{QStringLiteral("True"), {}, false, {}, kPictures, dataOnly}, {QStringLiteral("False")}}},
    };
}

// Builds the PDF rows. Only JPEG pictures count as shown, and `taggedText` is false because the
// tagged memo is drawn as a picture. The checks read qpdf-style keys such as info, catalog,
// encryption, images and jpeg_luma_q0.
inline Export PdfExport()
{
    // Aggregate order is format, class, extension, shown kinds, taggedText, rows. The rows are
    // filled in below.
    Export e{QStringLiteral("pdf"), QStringLiteral("TrpPDFExport"), QStringLiteral("pdf"), {QStringLiteral("jpeg")}, false, {}};
    // Makes a check that one document-information entry equals the expected text. `key` points to
    // a string literal, so it outlives the check.
    const auto info = [](const char* key, const QString& expected) -> Check {
        return [key, expected](const QJsonObject& read, const Run&) {
            const QString value = read.value(QStringLiteral("info")).toObject().value(QLatin1String(key)).toString();
            return Expect(value == expected, QStringLiteral("%1 \"%2\"").arg(QLatin1String(key), value));
        };
    };
    // Makes a check that the catalog's viewer preferences list the named key.
    const auto preference = [](const char* key) -> Check {
        return [key](const QJsonObject& read, const Run&) {
            const QJsonArray keys = read.value(QStringLiteral("catalog")).toObject().value(QStringLiteral("ViewerPreferences")).toArray();
            return Expect(keys.contains(QLatin1String(key)), QStringLiteral("no /%1 among the viewer preferences").arg(QLatin1String(key)));
        };
    };
    // The first value of the brightness table libjpeg makes for a quality (its published
    // scaling of the standard table's 16).
    const auto quality = [](int q) -> Check {
        // Example traces: quality 50 gives scale 100, so (1600+50)/100 = 16, the table unchanged.
        // Quality 95 gives scale 10, so 210/100 = 2. Quality 100 gives scale 0, so 50/100 = 0,
        // clamped to 1. Quality 1 gives scale 5000, so 800, clamped to 255. Quality 0 is raised to
        // 1 first, so it expects 255 as well.
        return [q](const QJsonObject& read, const Run&) {
            const int clamped = std::max(q, 1);
            const int scale = clamped < 50 ? 5000 / clamped : 200 - 2 * clamped;
            const int expected = std::clamp((16 * scale + 50) / 100, 1, 255);
            const int value = read.value(QStringLiteral("jpeg_luma_q0")).toInt(-1);
            return Expect(value == expected, QStringLiteral("brightness table starts %1, quality %2 gives %3").arg(value).arg(q).arg(expected));
        };
    };
    // Permissions as qpdf reads them with the password the document opens with, which is not
    // the owner's.
    const auto permissions = [](bool print, bool modify, bool copy, bool annotate) -> Check {
        // Each flag is compared both ways, so a permission granted that should be taken away also
        // faults. The fault's word "refused" or "allowed" names the state that was wanted but not
        // found.
        return [=](const QJsonObject& read, const Run&) {
            const QJsonObject enc = read.value(QStringLiteral("encryption")).toObject();
            const QJsonObject p = enc.value(QStringLiteral("permissions")).toObject();
            QStringList faults;
            // An unencrypted file grants everything, so every permission check fails at once with
            // this message.
            if (!enc.value(QStringLiteral("encrypted")).toBool())
                return QStringLiteral("not encrypted, every permission granted");
            if (enc.value(QStringLiteral("supplied")).toString() != QStringLiteral("user"))
                faults << QStringLiteral("the password that opens it is the owner's");
            const auto is = [&](const char* name, bool expected) {
                if (p.value(QLatin1String(name)).toBool() != expected)
                    faults << QStringLiteral("%1: %2").arg(QLatin1String(name), expected ? QStringLiteral("refused") : QStringLiteral("allowed"));
            };
            is("printhigh", print);
            is("modifyother", modify);
            is("extract", copy);
            is("modifyannotations", annotate);
            return faults.join(QStringLiteral("; "));
        };
    };
    // With all four permissions granted and no password, nothing needs protecting: the file must
    // not be encrypted at all.
    const Check plain = [](const QJsonObject& read, const Run&) {
        return Expect(!read.value(QStringLiteral("encryption")).toObject().value(QStringLiteral("encrypted")).toBool(),
                      QStringLiteral("encrypted without a password or a permission taken away"));
    };
    // The outline has one item per report row, so 24 items for the three pages of eight.
    const Check outline = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("outline_items")).toInt() == 24,
                      QStringLiteral("%1 outline items, not the 24 rows").arg(read.value(QStringLiteral("outline_items")).toInt()));
    };
    const Check noOutline = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("outline_items")).toInt() == 0, QStringLiteral("an outline"));
    };
    // Counts the embedded images whose size the predicate accepts. The checks below tell the page
    // background from the row pictures by height or width alone.
    const auto images = [](const QJsonObject& read, const std::function<bool(int width, int height)>& which) {
        int count = 0;
        for (const QJsonValue& image : read.value(QStringLiteral("images")).toArray())
            count += which(image.toObject().value(QStringLiteral("width")).toInt(), image.toObject().value(QStringLiteral("height")).toInt()) ? 1 : 0;
        return count;
    };
    // The page background stretched over the printable area (718 x 1047 pixels): an image as
    // high as it.
    const Check background = [images](const QJsonObject& read, const Run&) {
        // An image at least as high as the printable area can only be the stretched page
        // background.
        return Expect(images(read, [](int, int height) { return height >= 1047; }) >= 1, QStringLiteral("no picture over the pages"));
    };
    const Check noBackground = [images](const QJsonObject& read, const Run&) {
        // A looser threshold than the background check above, so an image a little short of the
        // full height still counts as a background.
        return Expect(images(read, [](int, int height) { return height >= 1000; }) == 0, QStringLiteral("a picture over the page"));
    };
    // The rows' 60-pixel pictures at three times their resolution.
    const Check printOptimized = [images](const QJsonObject& read, const Run&) {
        // A 60-pixel picture at three times its resolution is 180 pixels wide. The window of 180
        // to 189 allows rounding, and two images must match it.
        return Expect(images(read, [](int width, int) { return width >= 180 && width < 190; }) >= 2,
                      QStringLiteral("pictures at the screen's resolution"));
    };
    // With HTMLTags=False the memo's markup stays literal, so the text must contain the bold tags
    // around the word.
    const Check tagsAsText = [](const QJsonObject& read, const Run&) {
        return Expect(AllText(read).contains(QStringLiteral("<b>жирный</b>")), QStringLiteral("the tags are not text"));
    };
    const Check compressed = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("compressed")).toBool(), QStringLiteral("content not deflated"));
    };
    const Check uncompressed = [](const QJsonObject& read, const Run&) {
        return Expect(!read.value(QStringLiteral("compressed")).toBool(), QStringLiteral("content deflated"));
    };
    // PrintScaling=True must leave the /PrintScaling entry out of the catalog. The reader gives
    // null when the entry is absent.
    const Check printScaling = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("catalog")).toObject().value(QStringLiteral("PrintScaling")).isNull(),
                      QStringLiteral("/PrintScaling /None written"));
    };
    // u1 opens the file as its user, not as its owner: the owner password is another one.
    const Check userPassword = [](const QJsonObject& read, const Run&) {
        // The file must be encrypted, and the password the reader was given (u1, carried after
        // "::") must open it as the user.
        const QJsonObject enc = read.value(QStringLiteral("encryption")).toObject();
        return Expect(enc.value(QStringLiteral("encrypted")).toBool() && enc.value(QStringLiteral("supplied")).toString() == QStringLiteral("user"),
                      QStringLiteral("u1 opens it as %1").arg(enc.value(QStringLiteral("supplied")).toString()));
    };
    // Holds when the supplied password opens the file as owner. It is used both for the
    // OwnerPassword row and for the case where one password serves as both.
    const Check ownerPassword = [](const QJsonObject& read, const Run&) {
        const QJsonObject enc = read.value(QStringLiteral("encryption")).toObject();
        return Expect(enc.value(QStringLiteral("supplied")).toString() == QStringLiteral("owner"), QStringLiteral("o1 is no owner password"));
    };
    // The shape of a boolean option: True and False, each keeping every common check and with its
    // own optional check. An empty Check means the value only has to export cleanly.
    const auto boolean = [](const char* option, Check whenTrue, Check whenFalse = {}) {
        return Row{QLatin1String(option), {{QStringLiteral("True"), {}, false, {}, kAll, whenTrue},
                                           {QStringLiteral("False"), {}, false, {}, kAll, whenFalse}}};
    };
    // The PDF filter's own options. Each row's values run in the order listed, and CommonRows'
    // rows come before them.
    e.rows = {
        boolean("Compressed", compressed, uncompressed),
        // Fonts are always embedded: one that is not shows wrong glyphs in many viewers.
        boolean("EmbeddedFonts", {}),
        boolean("EmbedFontsIfProtected", {}),
        {QStringLiteral("OpenAfterExport"),
         {{QStringLiteral("True"), {}, false, QStringLiteral("not opened")}, {QStringLiteral("False")}}},
        boolean("PrintOptimized", printOptimized),
        boolean("Outline", outline, noOutline),
        boolean("Background", background, noBackground),
        {QStringLiteral("HTMLTags"),
         {{QStringLiteral("True")}, {QStringLiteral("False"), {}, false, {}, kAll, tagsAsText}}},
        {QStringLiteral("Quality"),
         {{QStringLiteral("0"), {}, false, {}, kAll, quality(0)},
          {QStringLiteral("1"), {}, false, {}, kAll, quality(1)},
          {QStringLiteral("50"), {}, false, {}, kAll, quality(50)},
          {QStringLiteral("95"), {}, false, {}, kAll, quality(95)},
          {QStringLiteral("100"), {}, false, {}, kAll, quality(100)},
          {QStringLiteral("-1"), {}, true, QStringLiteral("Качество JPEG")},
          {QStringLiteral("101"), {}, true, QStringLiteral("Качество JPEG")}}},
        {QStringLiteral("Title"), {{QStringLiteral("Заголовок отчёта"), {}, false, {}, kAll, info("Title", QStringLiteral("Заголовок отчёта"))}}},
        {QStringLiteral("Author"), {{QStringLiteral("Автор"), {}, false, {}, kAll, info("Author", QStringLiteral("Автор"))}}},
        {QStringLiteral("Subject"), {{QStringLiteral("Тема"), {}, false, {}, kAll, info("Subject", QStringLiteral("Тема"))}}},
        {QStringLiteral("Keywords"), {{QStringLiteral("слова"), {}, false, {}, kAll, info("Keywords", QStringLiteral("слова"))}}},
        {QStringLiteral("Creator"), {{QStringLiteral("Создатель"), {}, false, {}, kAll, info("Creator", QStringLiteral("Создатель"))}}},
        {QStringLiteral("Producer"), {{QStringLiteral("Программа"), {}, false, {}, kAll, info("Producer", QStringLiteral("Программа"))}}},
        {QStringLiteral("UserPassword"),
         {{QStringLiteral("u1"), {}, false, {}, kAll, userPassword, QStringLiteral("u1")},
          {QStringLiteral("u1"), {QStringLiteral("ProtectionFlags=[ePrint]")}, false, {}, kAll, permissions(true, false, false, false), QStringLiteral("u1")},
          // An owner password that is the user's (in the 32 bytes a password counts) would open
          // the file with every permission.
          {QStringLiteral("u1"), {QStringLiteral("OwnerPassword=u1"), QStringLiteral("ProtectionFlags=[ePrint]")}, true,
           QStringLiteral("Пароль владельца PDF совпадает с паролем пользователя")},
          {QStringLiteral("0123456789abcdef0123456789abcdefUSER"),
           {QStringLiteral("OwnerPassword=0123456789abcdef0123456789abcdefOWNER"), QStringLiteral("ProtectionFlags=[eCopy]")}, true,
           QStringLiteral("Пароль владельца PDF совпадает с паролем пользователя")},
          // With every permission granted, one password for both is no harm.
          {QStringLiteral("u1"), {QStringLiteral("OwnerPassword=u1")}, false, {}, kAll, ownerPassword, QStringLiteral("u1")},
          {QStringLiteral("пароль"), {}, true, QStringLiteral("Пароль PDF не может содержать символ")}}},
        {QStringLiteral("OwnerPassword"),
         {{QStringLiteral("o1"), {}, false, {}, kAll, ownerPassword, QStringLiteral("o1")},
          {QStringLiteral("o1"), {QStringLiteral("ProtectionFlags=[eCopy]")}, false, {}, kAll, permissions(false, false, true, false)},
          {QStringLiteral("пароль"), {}, true, QStringLiteral("Пароль PDF не может содержать символ")}}},
        {QStringLiteral("ProtectionFlags"),
         {{QStringLiteral("[]"), {}, false, {}, kAll, permissions(false, false, false, false)},
          {QStringLiteral("[ePrint]"), {}, false, {}, kAll, permissions(true, false, false, false)},
          {QStringLiteral("[eModify]"), {}, false, {}, kAll, permissions(false, true, false, false)},
          {QStringLiteral("[eCopy]"), {}, false, {}, kAll, permissions(false, false, true, false)},
          {QStringLiteral("[eAnnot]"), {}, false, {}, kAll, permissions(false, false, false, true)},
          {QStringLiteral("[ePrint,eModify,eCopy,eAnnot]"), {}, false, {}, kAll, plain},
          {QStringLiteral("16"), {}, true, QStringLiteral("Неверное значение свойства")},
          {QStringLiteral("[eFill]"), {}, true, QStringLiteral("is no element")}}},
        boolean("HideToolbar", preference("HideToolbar")),
        boolean("HideMenubar", preference("HideMenubar")),
        boolean("HideWindowUI", preference("HideWindowUI")),
        boolean("FitWindow", preference("FitWindow")),
        boolean("CenterWindow", preference("CenterWindow")),
        boolean("PrintScaling", printScaling),
    };
    // The rows are complete here. CheckRows adds the common rows in front of them.
    return e;
}

// Builds the RTF rows. Readers show PNG, JPEG, EMF and WMF, and the tagged memo stays text. The
// checks read the parser's counts of sections, headers, footers, pictures and row-height kinds.
inline Export RtfExport()
{
    Export e{QStringLiteral("rtf"),
             QStringLiteral("TrpRTFExport"),
             QStringLiteral("rtf"),
             {QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("emf"), QStringLiteral("wmf")},
             true,
             {}};
    // Makes a check that every picture is of one kind, using PictureNotOf.
    const auto pictures = [](const char* kind) -> Check {
        return [kind](const QJsonObject& read, const Run&) { return PictureNotOf(read, kind); };
    };
    // With ExportPageBreaks=False the document must be a single section. That value drops the
    // kPages and kHeaderFooter common checks.
    const Check oneSection = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("sections")).toInt() == 1, QStringLiteral("sections with page breaks off"));
    };
    const Check noPictures = [](const QJsonObject& read, const Run&) {
        return Expect(Count(read, "pictures") == 0, QStringLiteral("pictures written"));
    };
    // With page headers and footers suppressed, the header text must appear only on the first page
    // and the footer only on the last. The last footer must be page 3's.
    const Check continuous = [](const QJsonObject& read, const Run&) {
        const QString first = PageText(read, 0);
        const QString second = PageText(read, 1);
        const QString last = PageText(read, 2);
        return Expect(first.contains(QStringLiteral("Параметрыэкспорта")) && !second.contains(QStringLiteral("Параметрыэкспорта")) &&
                          !first.contains(QStringLiteral("Страница1из3")) && last.contains(QStringLiteral("Страница3из3")),
                      QStringLiteral("the header not on the first page alone or the footer not on the last alone"));
    };
    const Check author = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("author")).toString() == QStringLiteral("Автор"),
                      QStringLiteral("author %1").arg(read.value(QStringLiteral("author")).toString()));
    };
    // One header and one footer for each page, in each page's own section.
    const Check headers = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("headers")).toInt() == 3 && read.value(QStringLiteral("footers")).toInt() == 3 &&
                          read.value(QStringLiteral("sections")).toInt() == 3,
                      QStringLiteral("%1 headers and %2 footers in %3 sections")
                          .arg(read.value(QStringLiteral("headers")).toInt())
                          .arg(read.value(QStringLiteral("footers")).toInt())
                          .arg(read.value(QStringLiteral("sections")).toInt()));
    };
    const Check noHeaders = [](const QJsonObject& read, const Run&) {
        const QString all = AllText(read);
        return Expect(!all.contains(QStringLiteral("Параметрыэкспорта")) && !all.contains(QStringLiteral("Страница")),
                      QStringLiteral("page headers or footers written"));
    };
    // AutoSize=True writes every row as at least its height, with no exact-height rows and at
    // least one of the other kind. AutoSize=False must write no at-least rows.
    const Check atLeast = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("exact_rows")).toInt() == 0 && read.value(QStringLiteral("least_rows")).toInt() > 0,
                      QStringLiteral("rows of exact height"));
    };
    const Check exact = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("least_rows")).toInt() == 0, QStringLiteral("rows of at least their height"));
    };
    const Check raised = [](const QJsonObject& read, const Run&) { return NotRaised(read, "super", "sub"); };
    // The RTF filter's own options.
    e.rows = {
        {QStringLiteral("PictureType"),
         {{QStringLiteral("gpPNG"), {}, false, {}, kAll, pictures("png")},
          {QStringLiteral("gpBMP"), {}, false, {}, kAll, pictures("wmf")},
          {QStringLiteral("gpEMF"), {}, false, {}, kAll, pictures("emf")},
          {QStringLiteral("gpWMF"), {}, false, {}, kAll, pictures("wmf")},
          {QStringLiteral("gpJPG"), {}, false, {}, kAll, pictures("jpeg")},
          {QStringLiteral("gpGIF"), {}, true, QStringLiteral("не записывает картинки GIF")},
          {QStringLiteral("6"), {}, true, QStringLiteral("Неверное значение свойства")}}},
        {QStringLiteral("ExportPageBreaks"),
         {{QStringLiteral("True")}, {QStringLiteral("False"), {}, false, {}, kAll & ~(kPages | kHeaderFooter), oneSection}}},
        {QStringLiteral("ExportPictures"),
         {{QStringLiteral("True"), {}, false, {}, kAll, raised}, {QStringLiteral("False"), {}, false, {}, kAll & ~kPictures, noPictures}}},
        {QStringLiteral("OpenAfterExport"),
         {{QStringLiteral("True"), {}, false, QStringLiteral("not opened")}, {QStringLiteral("False")}}},
        {QStringLiteral("Wysiwyg"), {{QStringLiteral("False")}, {QStringLiteral("True")}}},
        {QStringLiteral("SuppressPageHeadersFooters"),
         {{QStringLiteral("True"), {}, false, {}, kAll & ~kHeaderFooter, continuous}, {QStringLiteral("False")}}},
        {QStringLiteral("Creator"), {{QStringLiteral("Автор"), {}, false, {}, kAll, author}}},
        {QStringLiteral("HeaderFooterMode"),
         {{QStringLiteral("hfText")},
          {QStringLiteral("hfPrint"), {}, false, {}, kAll, headers},
          {QStringLiteral("hfPrint"), {QStringLiteral("SuppressPageHeadersFooters=True")}, false, {}, kAll & ~kHeaderFooter, continuous},
          {QStringLiteral("hfPrint"), {QStringLiteral("ExportPageBreaks=False")}, true, QStringLiteral("без разрывов страниц")},
          {QStringLiteral("hfNone"), {}, false, {}, kAll & ~kHeaderFooter, noHeaders},
          {QStringLiteral("3"), {}, true, QStringLiteral("Неверное значение свойства")}}},
        {QStringLiteral("AutoSize"),
         {{QStringLiteral("True"), {}, false, {}, kAll, atLeast},
          {QStringLiteral("True"), {QStringLiteral("HeaderFooterMode=hfPrint")}, false, {}, kAll, atLeast},
          {QStringLiteral("False"), {}, false, {}, kAll, exact}}},
    };
    return e;
}

// Builds the HTML rows. Readers show PNG, JPEG, GIF and BMP. The checks read the HTML parser's
// lists of files, img sources, tables, links and backgrounds, and some checks read the raw file.
inline Export HtmlExport()
{
    Export e{QStringLiteral("html"),
             QStringLiteral("TrpHTMLExport"),
             QStringLiteral("html"),
             {QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("gif"), QStringLiteral("bmp")},
             true,
             {}};
    // Every picture shown of the kind, each picture of the rows written once (the two of the
    // rows, whatever the count of rows).
    const auto pictures = [](const char* kind) -> Check {
        // Kind first, then the number of distinct picture files. It must be 2, the rows' two
        // pictures, however many rows repeat them.
        return [kind](const QJsonObject& read, const Run&) {
            if (const QString fault = PictureNotOf(read, kind); !fault.isEmpty())
                return fault;
            return Expect(read.value(QStringLiteral("distinct_pictures")).toInt() == 2,
                          QStringLiteral("%1 picture files for the rows' two pictures").arg(read.value(QStringLiteral("distinct_pictures")).toInt()));
        };
    };
    // A metafile type: the page shows PNG, the metafile written beside each.
    const auto metafile = [](const char* extension) -> Check {
        // Every shown picture must be PNG, and exactly two files in the written list must end in
        // the metafile extension. A wrong kind is reported before the count.
        return [extension](const QJsonObject& read, const Run&) {
            int beside = 0;
            for (const QJsonValue& file : read.value(QStringLiteral("files")).toArray())
                beside += file.toString().endsWith(u'.' + QLatin1String(extension)) ? 1 : 0;
            QString fault;
            for (const QJsonValue& picture : read.value(QStringLiteral("pictures")).toArray())
                if (picture.toString() != QStringLiteral("png"))
                    fault = QStringLiteral("a picture shown as %1").arg(picture.toString());
            return fault.isEmpty() ? Expect(beside == 2, QStringLiteral("%1 .%2 files beside the pictures").arg(beside).arg(QLatin1String(extension)))
                                   : fault;
        };
    };
    const Check raised = [](const QJsonObject& read, const Run&) { return NotRaised(read, "sup", "sub"); };
    const Check noPictures = [](const QJsonObject& read, const Run&) {
        return Expect(Count(read, "pictures") == 0 && Count(read, "backgrounds") == 0, QStringLiteral("pictures written"));
    };
    // PicsInSameFolder=True: no file the export lists may be under a folder, so no '/' may appear
    // in its name.
    const Check beside = [](const QJsonObject& read, const Run&) {
        for (const QJsonValue& file : read.value(QStringLiteral("files")).toArray())
            if (file.toString().contains(u'/'))
                return QStringLiteral("a file in a folder: %1").arg(file.toString());
        return QString();
    };
    const Check noClasses = [](const QJsonObject& read, const Run&) {
        return Expect(Count(read, "classes") == 0, QStringLiteral("styles written"));
    };
    const Check frameset = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("frameset")).toBool() && read.value(QStringLiteral("navigator")).toBool(),
                      QStringLiteral("no frameset with its navigator"));
    };
    // Multipage writes one file per page, named by a number, such as ".../1.html". Exactly three
    // must be listed.
    const Check pageFiles = [](const QJsonObject& read, const Run&) {
        int pages = 0;
        for (const QJsonValue& file : read.value(QStringLiteral("files")).toArray())
            pages += QRegularExpression(QStringLiteral("/[0-9]+\\.html$")).match(file.toString()).hasMatch() ? 1 : 0;
        return Expect(pages == 3, QStringLiteral("%1 page files").arg(pages));
    };
    // AbsLinks=True: every img source must be an absolute path starting with '/'.
    const Check absolute = [](const QJsonObject& read, const Run&) {
        for (const QJsonValue& source : read.value(QStringLiteral("img_sources")).toArray())
            if (!source.toString().startsWith(u'/'))
                return QStringLiteral("a picture linked as %1").arg(source.toString());
        return QString();
    };
    // The page's background stretched over each page's table, as the preview draws it.
    const Check background = [](const QJsonObject& read, const Run&) {
        // Exactly one background per page, each stretched and each a PNG. The body must carry no
        // tiled background, which the reader reports as null when absent.
        const QJsonArray backgrounds = read.value(QStringLiteral("backgrounds")).toArray();
        if (backgrounds.size() != 3)
            return QStringLiteral("%1 page backgrounds").arg(backgrounds.size());
        for (const QJsonValue& b : backgrounds)
            if (!b.toObject().value(QStringLiteral("stretched")).toBool() || b.toObject().value(QStringLiteral("kind")).toString() != QStringLiteral("png"))
                return QStringLiteral("a background not stretched, or not shown");
        return Expect(read.value(QStringLiteral("body_background")).isNull(), QStringLiteral("the body's tiled background"));
    };
    const Check noBackground = [](const QJsonObject& read, const Run&) {
        return Expect(Count(read, "backgrounds") == 0, QStringLiteral("a page background"));
    };
    // Makes a check that every table has an attribute with the given value. An empty value matches
    // a missing attribute, because a missing key reads as an empty string.
    const auto tables = [](const char* attribute, const QString& value) -> Check {
        return [attribute, value](const QJsonObject& read, const Run&) {
            for (const QJsonValue& table : read.value(QStringLiteral("tables")).toArray())
                if (table.toObject().value(QLatin1String(attribute)).toString() != value)
                    return QStringLiteral("a table's %1 is \"%2\"").arg(QLatin1String(attribute), table.toObject().value(QLatin1String(attribute)).toString());
            return QString();
        };
    };
    // Makes a check that looks for text in the raw file, for the HTMLDocument* options whose text
    // the parser does not return.
    const auto raw = [](const QString& marker) -> Check {
        return [marker](const QJsonObject&, const Run& run) { return Expect(Raw(run).contains(marker), QStringLiteral("no %1").arg(marker)); };
    };
    // Looks for one link that both points to the report's hyperlink and opens in the _blank
    // target.
    const Check target = [](const QJsonObject& read, const Run&) {
        for (const QJsonValue& link : read.value(QStringLiteral("links")).toArray())
            if (link.toObject().value(QStringLiteral("href")).toString() == QStringLiteral("http://example.org/dax") &&
                link.toObject().value(QStringLiteral("target")).toString() == QStringLiteral("_blank"))
                return QString();
        return QStringLiteral("no link to the target _blank");
    };
    const Check print = [](const QJsonObject& read, const Run&) {
        return Expect(read.value(QStringLiteral("print_script")).toBool(), QStringLiteral("no print script"));
    };
    // The HTML filter's own options.
    e.rows = {
        {QStringLiteral("OpenAfterExport"),
         {{QStringLiteral("True"), {}, false, QStringLiteral("not opened")}, {QStringLiteral("False")}}},
        {QStringLiteral("FixedWidth"),
         {{QStringLiteral("True"), {}, false, {}, kAll, tables("width", QStringLiteral("718"))},
          {QStringLiteral("False"), {}, false, {}, kAll, tables("width", QString())}}},
        {QStringLiteral("ExportPictures"),
         {{QStringLiteral("True"), {}, false, {}, kAll, raised}, {QStringLiteral("False"), {}, false, {}, kAll & ~kPictures, noPictures}}},
        {QStringLiteral("PicsInSameFolder"), {{QStringLiteral("True"), {}, false, {}, kAll, beside}, {QStringLiteral("False")}}},
        {QStringLiteral("ExportStyles"), {{QStringLiteral("False"), {}, false, {}, kAll, noClasses}, {QStringLiteral("True")}}},
        {QStringLiteral("Navigator"), {{QStringLiteral("True"), {}, false, {}, kAll, frameset}, {QStringLiteral("False")}}},
        {QStringLiteral("Multipage"),
         {{QStringLiteral("True"), {}, false, {}, kAll, pageFiles},
          {QStringLiteral("True"), {QStringLiteral("Navigator=True"), QStringLiteral("Background=True")}, false, {}, kAll, background},
          {QStringLiteral("False")}}},
        // Kept for stored settings; it changes nothing.
        {QStringLiteral("MozillaFrames"), {{QStringLiteral("True")}, {QStringLiteral("False")}}},
        {QStringLiteral("AbsLinks"), {{QStringLiteral("True"), {}, false, {}, kAll, absolute}, {QStringLiteral("False")}}},
        {QStringLiteral("Background"),
         {{QStringLiteral("True"), {}, false, {}, kAll, background}, {QStringLiteral("False"), {}, false, {}, kAll, noBackground}}},
        {QStringLiteral("Centered"),
         {{QStringLiteral("True"), {}, false, {}, kAll, tables("align", QStringLiteral("center"))},
          {QStringLiteral("False"), {}, false, {}, kAll, tables("align", QString())}}},
        {QStringLiteral("EmptyLines"), {{QStringLiteral("False")}, {QStringLiteral("True")}}},
        {QStringLiteral("HTMLDocumentBegin"),
         {{QStringLiteral("<html><head><meta name=\"Проверка\" content=\"начало\">"), {}, false, {}, kAll,
           raw(QStringLiteral("<meta name=\"Проверка\" content=\"начало\">"))}}},
        {QStringLiteral("HTMLDocumentBody"), {{QStringLiteral("<p>Шапка документа</p>"), {}, false, {}, kAll, raw(QStringLiteral("<p>Шапка документа</p>"))}}},
        {QStringLiteral("HTMLDocumentEnd"),
         {{QStringLiteral("<p>Конец документа</p></body></html>"), {}, false, {}, kAll, raw(QStringLiteral("<p>Конец документа</p>"))}}},
        {QStringLiteral("URLTarget"), {{QStringLiteral("_blank"), {}, false, {}, kAll, target}}},
        {QStringLiteral("Print"), {{QStringLiteral("True"), {}, false, {}, kAll, print}, {QStringLiteral("False")}}},
        {QStringLiteral("PictureType"),
         {{QStringLiteral("gpPNG"), {}, false, {}, kAll, pictures("png")},
          {QStringLiteral("gpBMP"), {}, false, {}, kAll, pictures("bmp")},
          {QStringLiteral("gpJPG"), {}, false, {}, kAll, pictures("jpeg")},
          {QStringLiteral("gpGIF"), {}, false, {}, kAll, pictures("gif")},
          {QStringLiteral("gpEMF"), {}, false, QStringLiteral("показывают картинки в PNG, а файлы EMF записаны рядом"), kAll, metafile("emf")},
          {QStringLiteral("gpWMF"), {}, false, QStringLiteral("показывают картинки в PNG, а файлы WMF записаны рядом"), kAll, metafile("wmf")},
          {QStringLiteral("6"), {}, true, QStringLiteral("Неверное значение свойства")}}},
    };
    // The rows are complete here. CheckRows adds the common rows in front of them.
    return e;
}

// Builds the xlsx rows. Only PNG counts as shown. The checks read the reader's "dump" of cells,
// styles, page breaks and grid lines, and one check reads stderr.
inline Export XlsxExport()
{
    Export e{QStringLiteral("xlsx"), QStringLiteral("TrpXLSExport"), QStringLiteral("xlsx"), {QStringLiteral("png")}, true, {}};
    // Every xlsx check reads the nested "dump" object of the reading.
    const auto dump = [](const QJsonObject& read) { return read.value(QStringLiteral("dump")).toObject(); };
    // The tagged memo's cell: rich text of its runs, superscript, subscript, bold, italic and
    // red among them.
    const Check runs = [dump](const QJsonObject& read, const Run&) {
        // Finds the first cell whose value starts with the memo's flattened formula text. It needs
        // all five looks, each on a run of the exact expected text.
        const QJsonObject cells = dump(read).value(QStringLiteral("cells")).toObject();
        for (const QString& name : cells.keys()) {
            const QJsonObject cell = cells.value(name).toObject();
            if (!cell.value(QStringLiteral("value")).toString().startsWith(QStringLiteral("x2 H2O")))
                continue;
            QSet<QString> looks;
            for (const QJsonValue& run : cell.value(QStringLiteral("runs")).toArray()) {
                const QJsonObject r = run.toObject();
                const QString text = r.value(QStringLiteral("text")).toString();
                if (r.value(QStringLiteral("script")).toString() == QStringLiteral("superscript") && text == QStringLiteral("2"))
                    looks << QStringLiteral("sup");
                if (r.value(QStringLiteral("script")).toString() == QStringLiteral("subscript") && text == QStringLiteral("2"))
                    looks << QStringLiteral("sub");
                if (r.value(QStringLiteral("bold")).toBool() && text == QStringLiteral("жирный"))
                    looks << QStringLiteral("bold");
                if (r.value(QStringLiteral("italic")).toBool() && text == QStringLiteral("курсив"))
                    looks << QStringLiteral("italic");
                if (r.value(QStringLiteral("color")).toString() == QStringLiteral("FF0000") && text == QStringLiteral("красный"))
                    looks << QStringLiteral("red");
            }
            // A missing look is reported by listing the looks that were found.
            return Expect(looks.size() == 5, QStringLiteral("the runs keep only %1").arg(QStringList(looks.values()).join(u',')));
        }
        return QStringLiteral("no cell of the tagged memo");
    };
    const Check noPictures = [](const QJsonObject& read, const Run&) {
        return Expect(Count(read, "pictures") == 0, QStringLiteral("pictures written"));
    };
    // Counts the dumped cells that the predicate accepts.
    const auto cellsOf = [dump](const QJsonObject& read, const std::function<bool(const QJsonObject&)>& which) {
        int count = 0;
        const QJsonObject cells = dump(read).value(QStringLiteral("cells")).toObject();
        for (const QString& name : cells.keys())
            count += which(cells.value(name).toObject()) ? 1 : 0;
        return count;
    };
    // With numbers written, at least 24 cells must be numeric, one or more per report row.
    const Check numbers = [cellsOf](const QJsonObject& read, const Run&) {
        return Expect(cellsOf(read, [](const QJsonObject& c) { return c.value(QStringLiteral("type")).toString() == QStringLiteral("n"); }) >= 24,
                      QStringLiteral("the values are no numbers"));
    };
    // AsText=True, and FastExport=False, must leave no numeric cell at all.
    const Check texts = [cellsOf](const QJsonObject& read, const Run&) {
        return Expect(cellsOf(read, [](const QJsonObject& c) { return c.value(QStringLiteral("type")).toString() == QStringLiteral("n"); }) == 0,
                      QStringLiteral("numbers written"));
    };
    // ExportStyles=False must not carry the report's Arial font into any cell style.
    const Check noStyles = [cellsOf](const QJsonObject& read, const Run&) {
        return Expect(cellsOf(read, [](const QJsonObject& c) {
                          return c.value(QStringLiteral("style")).toObject().value(QStringLiteral("font")).toString() == QStringLiteral("Arial");
                      }) == 0,
                      QStringLiteral("the report's fonts written"));
    };
    const Check noBreaks = [dump](const QJsonObject& read, const Run&) {
        return Expect(dump(read).value(QStringLiteral("page_breaks")).toArray().isEmpty(), QStringLiteral("page breaks written"));
    };
    const Check noGrid = [dump](const QJsonObject& read, const Run&) {
        return Expect(!dump(read).value(QStringLiteral("gridlines")).toBool(), QStringLiteral("grid lines shown"));
    };
    // With headers and footers suppressed the sheet is one continuous run: the header text once,
    // and one footer, page 3's.
    const Check continuous = [](const QJsonObject& read, const Run&) {
        const QString all = AllText(read);
        return Expect(all.count(QStringLiteral("Параметрыэкспорта")) == 1 && all.count(QStringLiteral("Страница")) == 1 &&
                          all.contains(QStringLiteral("Страница3из3")),
                      QStringLiteral("not one header and the last page's footer"));
    };
    // Makes a check that stderr does not contain the words, for values that must not produce a
    // note.
    const auto noWords = [](const QString& words) -> Check {
        return [words](const QJsonObject&, const Run& run) { return Expect(!run.err.contains(words), QStringLiteral("said: %1").arg(run.err)); };
    };
    // The xlsx filter's own options.
    e.rows = {
        {QStringLiteral("ExportEMF"), {{QStringLiteral("False")}, {QStringLiteral("True")}}},
        {QStringLiteral("ExportStyles"),
         {{QStringLiteral("False"), {}, false, QStringLiteral("Картинка фона страницы"), kAll, noStyles}, {QStringLiteral("True")}}},
        {QStringLiteral("ExportPictures"),
         {{QStringLiteral("True"), {}, false, QStringLiteral("Картинка фона страницы"), kAll, runs},
          {QStringLiteral("False"), {}, false, QStringLiteral("Картинка фона страницы"), kAll & ~kPictures, noPictures}}},
        // Without merged cells a text that spans cells would stand cut in its first one.
        {QStringLiteral("MergeCells"),
         {{QStringLiteral("True")}, {QStringLiteral("False"), {}, true, QStringLiteral("объединение ячеек выключено")}}},
        {QStringLiteral("OpenExcelAfterExport"),
         {{QStringLiteral("True"), {}, false, QStringLiteral("not opened")}, {QStringLiteral("False")}}},
        {QStringLiteral("Wysiwyg"), {{QStringLiteral("False")}, {QStringLiteral("True")}}},
        {QStringLiteral("AsText"), {{QStringLiteral("True"), {}, false, {}, kAll, texts}, {QStringLiteral("False"), {}, false, {}, kAll, numbers}}},
        // A sheet draws pictures over its cells: the page's picture is said to be left out.
        {QStringLiteral("Background"),
         {{QStringLiteral("True"), {}, false, QStringLiteral("Картинка фона страницы")},
          {QStringLiteral("False"), {}, false, {}, kAll, noWords(QStringLiteral("фона"))}}},
        {QStringLiteral("FastExport"), {{QStringLiteral("False"), {}, false, {}, kAll, texts}, {QStringLiteral("True"), {}, false, {}, kAll, numbers}}},
        {QStringLiteral("PageBreaks"),
         {{QStringLiteral("False"), {}, false, {}, kAll & ~(kPages | kHeaderFooter), noBreaks}, {QStringLiteral("True")}}},
        {QStringLiteral("EmptyLines"),
         {{QStringLiteral("False"), {}, false, QStringLiteral("в неразрывном листе"), kAll}, {QStringLiteral("True")}}},
        {QStringLiteral("SuppressPageHeadersFooters"),
         {{QStringLiteral("True"), {}, false, {}, kAll & ~kHeaderFooter, continuous}, {QStringLiteral("False")}}},
        {QStringLiteral("TruncateLongTexts"), {{QStringLiteral("False")}, {QStringLiteral("True")}}},
        {QStringLiteral("GridLines"), {{QStringLiteral("False"), {}, false, {}, kAll, noGrid}, {QStringLiteral("True")}}},
    };
    // The rows are complete here. CheckRows adds the common rows in front of them.
    return e;
}

// --- running the rows

inline std::string Rptool()
{
    // The rptool path comes from the DAX_RPTOOL build macro and is made absolute, so the child
    // processes do not depend on the working directory.
    return QFileInfo(QStringLiteral(DAX_RPTOOL)).absoluteFilePath().toStdString();
}

inline QString Tool(const char* name)
{
    // Joins a script name to the absolute folder from the DAX_EXPORT_TOOLS macro.
    return QDir(QFileInfo(QStringLiteral(DAX_EXPORT_TOOLS)).absoluteFilePath()).filePath(QLatin1String(name));
}

// The options report prepared once into `folder` (o.zp3).
inline QString PreparedOptions(const QTemporaryDir& folder)
{
    // The report template and its CSV come from the DAX_EXPORT_DATA folder.
    const QString data = QFileInfo(QStringLiteral(DAX_EXPORT_DATA)).absoluteFilePath();
    const QString zp3 = folder.filePath(QStringLiteral("o.zp3"));
    // Prepares the report once for every export of a format. A failed prepare is only an EXPECT,
    // so the path is still returned and the exports after it fail on their own.
    const testsupport::ProgramRun run = testsupport::RunProgram(
        {Rptool(), "prepare", (data + QStringLiteral("/options.zi3")).toStdString(), "--csv",
         ("Opts=" + data + QStringLiteral("/options.csv")).toStdString(), "--out", zp3.toStdString()});
    EXPECT_EQ(run.status, 0) << run.err;
    return zp3;
}

// The filter as rptool sets it up before its --set options: the device frame's settings.
inline std::unique_ptr<TrpCustomExportFilter> DeviceFrameFilter(const QString& className)
{
    // Applies the device frame's settings to a freshly made filter and hands it back as the base
    // type, whichever concrete class it is.
    const auto made = [](auto filter) -> std::unique_ptr<TrpCustomExportFilter> {
        ApplyDeviceFrameSettings(*filter);
        return filter;
    };
    if (className == QStringLiteral("TrpPDFExport"))
        return made(TrpCustomExportFilter::CreateNoRegister<TrpPDFExport>());
    if (className == QStringLiteral("TrpRTFExport"))
        return made(TrpCustomExportFilter::CreateNoRegister<TrpRTFExport>());
    if (className == QStringLiteral("TrpHTMLExport"))
        return made(TrpCustomExportFilter::CreateNoRegister<TrpHTMLExport>());
    // Any class name other than the three above gets the XLS filter.
    return made(TrpCustomExportFilter::CreateNoRegister<TrpXLSExport>());
}

// Whether the value is the one the filter has before any --set: its file is the export
// without options, written once for all such values.
inline bool IsPresetValue(const TrpCustomExportFilter& filter, const QString& option, const Value& value)
{
    // Combinations and refused values are always run with their --set options, even when their
    // text matches the preset.
    if (!value.more.isEmpty() || value.refused)
        return false;
    // Looks up the option among the properties registered for the filter's class. An unknown
    // option, or one without a getter, cannot be compared, so its value is run normally.
    const RegisteredClass* registered = PropertyRegistry::Global().Find(filter.ScriptClass());
    const PropertyInfo* property = registered != nullptr ? registered->Find(option) : nullptr;
    if (property == nullptr || !property->Get)
        return false;
    // The getter reads the value the device-frame filter holds before any --set.
    const Variant preset = property->Get(filter);
    switch (property->Kind) {
    case PropertyKind::Enum:
        if (property->Enum != nullptr) {
            // Enum values are named in the table and stored as ordinals, so the name is turned
            // into its ordinal before comparing.
            const std::optional<int> ordinal = property->Enum->OrdinalOf(value.text);
            return ordinal && *ordinal == preset.ToInt32();
        }
        return false;
    // Integer values match on their decimal text, so "50" matches 50 but "050" does not.
    case PropertyKind::Integer: return value.text == QString::number(preset.ToInt32());
    case PropertyKind::String: return value.text == preset.ToString();
    // Other kinds are never treated as the preset, so each of their values is exported with --set.
    default: return false;
    }
}

// One value of a row as run: where its file is, and the row's name for messages.
struct Case {
    // Points into the `rows` vector that RunRows was given. That vector and its values must stay
    // unchanged while the cases are used.
    const Row* row = nullptr;
    const Value* value = nullptr;
    // The SCOPED_TRACE label: format, option=value, and any combined settings.
    QString name;
    Run run;
};

// Exports every value of every row of `e` (the rows of what every filter publishes first),
// under the C and the Russian locale in turn, into `folder`.
inline std::vector<Case> RunRows(const Export& e, const std::vector<Row>& rows, const QString& zp3, const QTemporaryDir& folder)
{
    // The registry must be set up before the preset filter is built and its properties read.
    ExportRuntime::init();
    const std::unique_ptr<TrpCustomExportFilter> preset = DeviceFrameFilter(e.className);
    std::vector<Case> cases;
    // Counts the rptool runs made. It names each output file and picks its locale, so shared
    // preset cases do not advance it.
    int n = 0;
    Run presetRun; // the export without options, made for the first value that is the preset
    for (const Row& row : rows) {
        for (const Value& value : row.values) {
            Case c;
            c.row = &row;
            c.value = &value;
            c.name = e.format + u' ' + row.option + u'=' + value.text + (value.more.isEmpty() ? QString() : u' ' + value.more.join(u' '));
            const bool presetValue = IsPresetValue(*preset, row.option, value);
            // Every preset value after the first reuses the first one's run, file included.
            // presetRun.status is -1 until that first run.
            if (presetValue && presetRun.status >= 0) {
                c.run = presetRun;
                cases.push_back(std::move(c));
                continue;
            }
            // Files go into the format's subfolder, which CheckRows creates, as row0, row1 and so
            // on.
            const QString out = folder.filePath(QStringLiteral("%1/row%2.%3").arg(e.format).arg(n).arg(e.extension));
            // Alternates the locale by run number: even runs use C and odd runs use Russian, so
            // decimal and text handling are tried under both.
            const char* locale = n % 2 == 0 ? "C" : "ru_RU.UTF-8";
            // env sets the locale and UTC for rptool only. UTC keeps creation times such as
            // 46000.5 from shifting by the host's zone.
            std::vector<std::string> argv{"env", std::string("LC_ALL=") + locale, "TZ=UTC", Rptool(), "export", zp3.toStdString(),
                                          "--format", e.format.toStdString(), "--out", out.toStdString()};
            // The preset run passes no --set, so its file is the export without options that every
            // later preset value shares.
            if (!presetValue) {
                // The row's own NAME=VALUE comes first, then the combination's further settings in
                // their listed order.
                for (const QString& set : QStringList{row.option + u'=' + value.text} + value.more) {
                    argv.push_back("--set");
                    argv.push_back(set.toStdString());
                }
            }
            const testsupport::ProgramRun run = testsupport::RunProgram(argv);
            c.run.status = run.status;
            c.run.err = QString::fromStdString(run.err);
            // A password rides along after "::". Both the reader and the refused-file check split
            // it off.
            c.run.file = value.password.isEmpty() ? out : out + QStringLiteral("::") + value.password;
            if (presetValue)
                presetRun = c.run;
            cases.push_back(std::move(c));
            ++n;
        }
    }
    return cases;
}

// What read_export.py reads of each written file, by the file as it was given.
inline QJsonObject ReadBack(const std::vector<Case>& cases)
{
    // Runs one reader process for all files, each given once. Preset cases share a file, so
    // duplicates are skipped.
    std::vector<std::string> argv{"/usr/bin/python3", Tool("read_export.py").toStdString()};
    QSet<QString> files;
    for (const Case& c : cases)
        if (!c.value->refused && !files.contains(c.run.file)) {
            files << c.run.file;
            argv.push_back(c.run.file.toStdString());
        }
    // With only the interpreter and the script left, no file was written. An empty object is
    // returned and no process is started.
    if (argv.size() == 2)
        return {};
    const testsupport::ProgramRun run = testsupport::RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    // The reply is keyed by each file name exactly as it was passed, password suffix included.
    // CheckRows looks up each case with that same string.
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// Every option the filter class publishes has its row.
inline void ExpectEveryOptionHasARow(const Export& e, const std::vector<Row>& rows)
{
    ExportRuntime::init();
    const RegisteredClass* registered = nullptr;
    // Finds the class info whose name matches the export's class name among the four filter
    // classes.
    for (const ScriptClassInfo* info : {&TrpPDFExport::Class(), &TrpRTFExport::Class(), &TrpHTMLExport::Class(), &TrpXLSExport::Class()})
        if (info->Name == e.className)
            registered = PropertyRegistry::Global().Find(*info);
    // An unknown class name stops this check here, since there is nothing to compare the rows
    // with.
    ASSERT_NE(registered, nullptr) << e.className.toStdString();
    QSet<QString> covered;
    for (const Row& row : rows)
        covered << row.option;
    for (const PropertyInfo* property : registered->AllProperties()) {
        // Event properties take no value through --set, so they need no row.
        if (property->Kind == PropertyKind::EventName)
            continue;
        EXPECT_TRUE(covered.contains(property->Name))
            << e.className.toStdString() << "." << property->Name.toStdString() << " has no row in the table of options";
    }
}

// The table of one export: every row's values exported, read back and checked.
inline void CheckRows(const Export& e)
{
    // The common rows come first, then the format's own rows. The combined vector lives until the
    // end, and the cases point into it.
    std::vector<Row> rows = CommonRows(e.format);
    rows.insert(rows.end(), e.rows.begin(), e.rows.end());
    // Runs before any export, so a registered option that has no row fails even when the rest of
    // the table passes.
    ExpectEveryOptionHasARow(e, rows);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // RunRows writes into this subfolder and does not create it.
    ASSERT_TRUE(QDir(folder.path()).mkpath(e.format));
    const QString zp3 = PreparedOptions(folder);
    const std::vector<Case> cases = RunRows(e, rows, zp3, folder);
    // All written files are read at once, before any case is judged.
    const QJsonObject read = ReadBack(cases);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Value& value = *c.value;
        if (value.refused) {
            // A refusal must exit with status 2, give its words on stderr, and leave no file at
            // the path without its password suffix.
            EXPECT_EQ(c.run.status, 2) << c.run.err.toStdString();
            EXPECT_TRUE(c.run.err.contains(value.words)) << "refused without \"" << value.words.toStdString()
                                                         << "\": " << c.run.err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(c.run.file.section(QStringLiteral("::"), 0, 0))) << "a file is written";
            continue;
        }
        // ASSERT returns from CheckRows on the first failed export, so the cases after it are not
        // checked.
        ASSERT_EQ(c.run.status, 0) << c.run.err.toStdString();
        // Words on a written value are a note that stderr must also contain.
        if (!value.words.isEmpty()) {
            EXPECT_TRUE(c.run.err.contains(value.words)) << "not said: " << value.words.toStdString() << "; stderr: " << c.run.err.toStdString();
        }
        // A file the reader did not return gives an empty object, whose missing "kind" fails the
        // first common check.
        const QJsonObject file = read.value(c.run.file).toObject();
        const QString common = CommonFaults(e, file, value.common);
        EXPECT_TRUE(common.isEmpty()) << common.toStdString();
        // The value's own check runs even when common checks failed, so every fault of the case is
        // reported.
        if (value.check) {
            const QString fault = value.check(file, c.run);
            EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
        }
    }
}

} // namespace exportoptions
