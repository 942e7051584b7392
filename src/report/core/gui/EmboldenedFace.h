#pragma once

#include <QRawFont>

// The face of `font` with its outlines emboldened as FreeType emboldens them: fontconfig's
// "embolden", which SynthesisGeometry draws by stroking the outlines (the strength a 24th of
// the em, the glyphs grown right and up, their left sides and feet in place). A TrueType face of
// its own, made once a process for each face and added to Qt's font database under a family
// name of its own, at the pixel size of `font`, each glyph under the number it has in `font`
// and its character map the same: a device that writes text with its fonts (Qt's PDF engine)
// embeds it and writes the glyphs as text, as it does a real bold face. Invalid when the face
// has no TrueType outlines or the emboldened face cannot be added.
QRawFont EmboldenedRawFont(const QRawFont& font);
