#include "ImageReaderMessages.h"

#include <QThread>

ImageReaderMessages::ImageReaderMessages() : start_(heard_)
{
    if (depth_++ == 0) {
        reading_ = QThread::currentThread();
        previous_ = qInstallMessageHandler(&Handle);
    }
}

ImageReaderMessages::~ImageReaderMessages()
{
    if (--depth_ == 0)
        qInstallMessageHandler(previous_);
}

void ImageReaderMessages::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (QThread::currentThread() == reading_) {
        ++heard_;
        return;
    }
    previous_(type, context, text);
}

bool PngChunksAreWhole(QByteArrayView bytes)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";
    if (bytes.size() < 8 || bytes.first(8) != QByteArrayView(kSignature, 8))
        return false;
    qsizetype at = 8;
    // Each chunk: its length (big-endian), its type, its data and its check word.
    while (bytes.size() - at >= 12) {
        const auto byte = [&](qsizetype i) { return uint32_t(uint8_t(bytes[at + i])); };
        const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (qsizetype(length) > bytes.size() - at - 12)
            return false;
        if (bytes.sliced(at + 4, 4) == QByteArrayView("IEND", 4))
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}
