/*
 * Turns bytes of a Windows code page into Qt text: the symbol code page by arithmetic, and every
 * other code page through a QStringDecoder named by CodePageCodecName.
 */
#include "CodePageText.h"

#include "Charsets.h"

#include <QStringDecoder>

#include <cstdint>

QString DecodeCodePageText(QByteArrayView bytes, int codePage)
{
    if (codePage == CP_SYMBOL) {
        QString out(bytes.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const uint8_t byte = static_cast<uint8_t>(bytes[i]);
            // Byte 0x41 becomes U+F041, while 0x09 stays U+0009.
            out[i] = QChar(static_cast<char16_t>(byte < 0x20 ? byte : 0xF000 + byte));
        }
        return out;
    }
    const char* codec = CodePageCodecName(codePage);
    if (!codec)
        return {};
    QStringDecoder decoder(codec);
    if (!decoder.isValid())
        return {};
    return QString(decoder.decode(bytes));
}
