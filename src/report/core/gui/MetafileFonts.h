#pragma once

// How a metafile's font (face name, weight 100 to 900, italic) becomes a Qt font, and what is
// made up for a style its family has no face for (into `synthesis`, when given). The report
// model sets the hook once at start-up to its font resolver, so a metafile's text is drawn in
// the faces the report's own text uses, made up as they are; until then the face name is taken
// as it is.

#include "SyntheticFace.h"

#include <QFont>
#include <QString>

using MetafileFontHook = QFont (*)(const QString& face, int weight, bool italic, TrpSynthesis* synthesis);
void SetMetafileFontHook(MetafileFontHook hook);

// A metafile's font as the hook makes it.
QFont MetafileFont(const QString& face, int weight, bool italic, TrpSynthesis* synthesis = nullptr);
