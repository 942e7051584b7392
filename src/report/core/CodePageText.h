#pragma once

#include <QByteArrayView>
#include <QString>

// 8-bit (and multi-byte) text of a Windows code page as the report libraries' text: what a
// font's character set makes of the bytes of a text written for it.

// Bytes of a code page (resolved: see ResolveCodePage in Charsets.h) as text. CP_SYMBOL's bytes
// go to the private-use symbol block (control codes stay), any other code page's through its
// codec. Empty when the code page has no codec here.
QString DecodeCodePageText(QByteArrayView bytes, int codePage);
