#pragma once

// Qt's PDF engine maps each glyph of a font back to text by the basic plane alone (the lowest
// character of it that the font's character map gives the glyph), so a letter past it (an
// emoji, a historic script) copies back from a printed file as nothing, and a glyph that stands
// for several letters (a ligature, a conjunct) as one of them. The faces made for paper give
// such a glyph a private character of their own (PrintedPrivateReadings); once the
// job's file is written, the PDF-file printer adds an update to it that gives the text maps of
// those faces the characters they stand for. Only what Qt's engine writes is read here: its
// fonts' dictionaries, their text map streams (never compressed), its image objects, its
// cross-reference table and its trailer.

#include <QByteArray>
#include <QIODevice>

#include <functional>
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

// Where the bytes Qt's engine wrote for one drawing hold the image object of a JPEG in three
// channels (/DeviceRGB, /DCTDecode) and its length object after it: the colour space named, the
// JPEG's bytes, and the length object's number. None when they hold no such object.
struct PdfRgbJpeg {
    qsizetype ColourSpace = -1; // of "/DeviceRGB" in the image's dictionary
    qsizetype DataFrom = -1;    // the JPEG's bytes
    qsizetype DataTo = -1;
    qsizetype LengthFrom = -1;  // the length object's number (its digits)
    qsizetype LengthTo = -1;
};
PdfRgbJpeg RgbJpegImageIn(const QByteArray& written);

// Bytes put in place of others, and where that moves the bytes after: from which of the bytes
// they replace on (a count of them), by how many bytes in all from there.
struct PdfGreyJpeg {
    QByteArray Bytes;
    std::vector<std::pair<qsizetype, qsizetype>> Moves;
};

// The bytes `written` with the image `found` holds made the one-channel JPEG `jpeg` (/DeviceGray),
// its length object saying its length.
PdfGreyJpeg WithGreyJpeg(const QByteArray& written, const PdfRgbJpeg& found, const QByteArray& jpeg);

// The tail Qt's engine wrote (its cross-reference table and trailer among it), its table's and
// startxref's offsets each taken where `inFile` puts it: the engine counts the bytes it wrote,
// and the file holds other bytes in place of some. Empty when the tail is not one the engine writes.
QByteArray WithOffsetsMoved(const QByteArray& tail, const std::function<qint64(qint64)>& inFile);

// A device that writes through to another and keeps what is written while it records: the
// PDF-file printer's writer writes into it, and the tail of the job's file is what the writer
// writes when it ends. What it holds back is written later, as it is or with other bytes in
// place of some: the engine counts what it wrote, the file holds what was put in its place.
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

    // What is written from now on is held back (counted as written) until PutHeld.
    void Hold();
    bool Holding() const { return holding_; }
    const QByteArray& Held() const { return held_; }
    // Writes `bytes` in place of what was held, which moves the bytes after as `moves` says (from
    // which of the held bytes on, by how many bytes in all; WithGreyJpeg). False when the target
    // refused them.
    bool PutHeld(const QByteArray& bytes, const std::vector<std::pair<qsizetype, qsizetype>>& moves);
    // Where a byte the engine wrote `offset` bytes into its file stands in the file.
    qint64 InFile(qint64 offset) const;
    bool Moved() const { return !moves_.empty(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override;

private:
    QIODevice* target_;
    QByteArray recorded_;
    QByteArray held_;
    qint64 written_ = 0;
    qint64 engineWritten_ = 0; // bytes the engine wrote, held ones among them
    qint64 heldFrom_ = 0;      // where the engine's held bytes begin, in its count
    // Where bytes put in place of others move the engine's bytes after them: from which of them
    // on (in its count), and by how many bytes in all from there.
    std::vector<std::pair<qint64, qint64>> moves_;
    bool recording_ = false;
    bool holding_ = false;
};
