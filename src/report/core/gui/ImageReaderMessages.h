#pragma once

// Qt's image readers tell what is wrong with a stream in messages of their own (libjpeg's
// warnings and errors), which reach stderr. While a picture is read in an
// ImageReaderMessages' scope they come here instead: the program tells the user what it could
// not draw, in its own words, and a stream whose reading drew any message is taken as damaged,
// though Qt may hand back an image of what it could read. The scope holds only the reader's
// calls, on the thread that made it (report work runs on the main thread); other threads'
// messages pass on as they came. PNG streams never reach Qt's reader (see PngReader.h): libpng's
// errors would pass by any message handler.

#include <QtGlobal>

#include <cstdint>

class QThread;

class ImageReaderMessages {
public:
    ImageReaderMessages();
    ~ImageReaderMessages();
    ImageReaderMessages(const ImageReaderMessages&) = delete;
    ImageReaderMessages& operator=(const ImageReaderMessages&) = delete;

    // Whether a reader spoke since this scope began.
    bool Heard() const { return heard_ != start_; }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    int64_t start_;
    static inline int64_t heard_ = 0;   // messages taken so far
    static inline int depth_ = 0;       // scopes open
    static inline QtMessageHandler previous_ = nullptr;
    static inline QThread* reading_ = nullptr; // the thread whose readers are listened to
};
