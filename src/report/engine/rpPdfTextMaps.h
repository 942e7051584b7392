#pragma once

// Qt's PDF engine maps each glyph of a font back to text by the basic plane alone (the lowest
// character of it that the font's character map gives the glyph), so a letter past it (an
// emoji, a historic script) copies back from a printed file as nothing, and a glyph that stands
// for several letters (a ligature, a conjunct) as one of them. The faces made for paper give
// such a glyph a private character of their own (PrintedPrivateReadings); once the
// job's file is written, the PDF-file printer adds an update to it that gives the text maps of
// those faces the characters they stand for. Only what Qt's engine writes is read here: its
// fonts' dictionaries, their text map streams (never compressed) and its trailer.

#include <QByteArray>
#include <QIODevice>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The bytes to add after a PDF file Qt's engine wrote, whose last part (its fonts, text maps,
// cross-reference table and trailer) is `tail`, starting `tailStart` bytes into the file: an
// incremental update holding the text maps of the fonts `readings` names (by their PostScript
// names, each with its private characters and the characters they stand for) with those
// characters put in, a cross-reference section of them and a trailer after the file's own.
// Empty when no font of the file is named there or its text map has none of its characters, or
// when the tail is not one Qt's engine writes.
QByteArray TextMapsUpdate(const QByteArray& tail, qint64 tailStart,
                          const std::map<QByteArray, std::map<char16_t, std::u32string>>& readings);

// Objects an update puts in place of the file's: each object's number and its whole text, from
// "N 0 obj" to "endobj" and its line end.
using PdfObjects = std::vector<std::pair<QByteArray, QByteArray>>;

// The text maps TextMapsUpdate writes, as objects; empty when none changes.
PdfObjects TextMapsObjects(const QByteArray& tail,
                           const std::map<QByteArray, std::map<char16_t, std::u32string>>& readings);

// The first page object among the bytes Qt's engine wrote for a page (its content, then its
// page dictionary), given the unit `unit` (PDF 1.6 /UserUnit): the page keeps its printed size
// when the engine drew it in that unit. Empty when the bytes hold no page object.
QByteArray PageObjectInUnit(const QByteArray& written, int unit);

// The document catalog that the trailer of `tail` names, found in `head` (what Qt's engine
// writes as a document begins) or in `tail`, with its /Version `version` (such as "1.6"): the
// version the file's header gave, before any page was written, is raised by it. Empty when the
// catalog is not found.
QByteArray CatalogOfVersion(const QByteArray& head, const QByteArray& tail, const QByteArray& version);

// The bytes to add after the file whose last part is `tail`, starting `tailStart` bytes into
// it, so that `objects` take the place of the file's objects of their numbers: the objects, a
// cross-reference section of them and a trailer after the file's own. Empty when there is no
// object or the tail is not one Qt's engine writes.
QByteArray PdfUpdate(const QByteArray& tail, qint64 tailStart, const PdfObjects& objects);

// A device that writes through to another and keeps what is written while it records: the
// PDF-file printer's writer writes into it, and the tail of the job's file is what the writer
// writes when it ends.
class TrpRecordingDevice : public QIODevice {
public:
    explicit TrpRecordingDevice(QIODevice* target);

    // What is written from now on is kept too.
    void Record();
    // What is written from now on is no longer kept, and what was is dropped.
    void StopRecording();
    const QByteArray& Recorded() const { return recorded_; }
    // Bytes written through so far.
    qint64 Written() const { return written_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    QIODevice* target_;
    QByteArray recorded_;
    qint64 written_ = 0;
    bool recording_ = false;
};
