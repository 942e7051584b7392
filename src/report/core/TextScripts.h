#pragma once

#include <QStringView>

// Whether a text needs a shaping engine to be laid out: a character of a right-to-left class,
// or of a script whose letters join or reorder (Arabic, Hebrew, the Indic scripts, Thai, ...).
// Latin, Cyrillic and the other simple scripts take one glyph per character as they stand.
bool NeedsShaping(QStringView text);
