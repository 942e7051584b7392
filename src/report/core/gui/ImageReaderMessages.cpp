/*
 * Only the outermost of nested scopes installs the handler and records its thread; the last to
 * close puts the previous handler back.
 */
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
    // Messages from that thread are only counted; other threads' messages go to the handler
    // installed before.
    if (QThread::currentThread() == reading_) {
        ++heard_;
        return;
    }
    previous_(type, context, text);
}
