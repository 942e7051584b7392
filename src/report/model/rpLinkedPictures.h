#pragma once

// The picture files a report's run links (a picture view's FileLink, its expressions expanded),
// each read once for the whole run: a list of thousands of rows cycling a few files reads each of
// them once, not once a row, while the file stays as it was (the same size, time and identity;
// a file a script writes again between rows is read again). A file that changes while it is
// read (grown, cut short or written over) is no picture the link named, at any length: the run
// stops naming it. A file that gives no picture (the user may not read it, it holds a kind the
// program does not read, a WebP, a TIFF, a text) gives the reason, which the view's placeholder
// shows on every road.

#include "platform/Files.h"
#include "report/core/gui/RecentlyUsed.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class TrpPictureSource;

class TrpLinkedPictures {
public:
    // What a file gave: a picture (its kind and bytes, or for one longer than is read, where
    // they stand), or why it gave none.
    struct Picture {
        platform::FileStamp Stamp;                      // of the file as it was read
        QString Kind;                                   // empty: no picture, Refusal says why
        QByteArray Bytes;
        qint64 OmittedBytes = 0;                        // of a picture longer than is read (kMaxPictureBytes)
        std::shared_ptr<const TrpPictureSource> Source; // where such a picture stands
        std::shared_ptr<QByteArray> Digest = std::make_shared<QByteArray>(); // shared by every row that shows it
        QString Refusal;
    };

    TrpLinkedPictures();
    ~TrpLinkedPictures();
    TrpLinkedPictures(const TrpLinkedPictures&) = delete;
    TrpLinkedPictures& operator=(const TrpLinkedPictures&) = delete;

    // What the file `fileName` gives: read now, or kept from an earlier row while the file is as
    // it was then. None where there is no such file. EReadError naming the file where it
    // changed while it was read.
    std::shared_ptr<const Picture> Read(const QString& fileName);
    // Forgets every file read (a run's end).
    void Clear();

private:
    struct Kept {
        QString Name;
        std::shared_ptr<const Picture> Read;
    };
    std::unique_ptr<TrpRecentlyUsed<Kept>> kept_;
};
