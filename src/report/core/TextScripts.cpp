/*
 * Decides whether a text needs shaping by walking its UTF-16 units and joining surrogate pairs
 * into one code point. Each code point's bidirectional class and script are tested against two
 * fixed lists, and the first match ends the walk.
 */
#include "TextScripts.h"

#include <QChar>

namespace {

bool IsComplexScript(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Arabic:
    case QChar::Script_Hebrew:
    case QChar::Script_Syriac:
    case QChar::Script_Thaana:
    case QChar::Script_Nko:
    case QChar::Script_Samaritan:
    case QChar::Script_Mandaic:
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Lao:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer:
    case QChar::Script_Mongolian:
        return true;
    default:
        return false;
    }
}

bool IsRightToLeftClass(QChar::Direction direction)
{
    switch (direction) {
    // This counts the strong right-to-left classes (R, AL) and Arabic numbers (AN), plus the
    // right-to-left embedding, override and isolate marks.
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirRLI:
        return true;
    default:
        return false;
    }
}

} // namespace

bool NeedsShaping(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        // A pair is looked up as one code point above 0xFFFF, and i skips its low half. A lone
        // surrogate is tested as its own 16-bit value.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (IsRightToLeftClass(QChar::direction(code)) || IsComplexScript(QChar::script(code)))
            return true;
    }
    return false;
}
