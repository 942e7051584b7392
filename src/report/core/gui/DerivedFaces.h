#pragma once

#include <QRawFont>
#include <QStringView>

#include <optional>

// Faces made from a face's own tables for the devices that write text with their fonts (Qt's
// PDF engine: the PDF-file printer, a print queue), which embed a face as Qt's font list holds
// it and map each glyph back to text by the face's character map. Each is a TrueType face of its
// own, made once a process for each face and added to Qt's font list under a family name of its
// own, at the pixel size of `font`, every glyph under the number it has in `font`. Invalid when
// the face has no TrueType outlines or the new face cannot be added.

// The face with its outlines emboldened as FreeType emboldens them: fontconfig's "embolden",
// which SynthesisGeometry draws by stroking the outlines (the strength a 24th of the em, the
// glyphs grown right and up, their left sides and feet in place). Its character map is the
// face's: such a device embeds it and writes its glyphs as text, as it does a real bold face.
QRawFont EmboldenedRawFont(const QRawFont& font);

// The face whose character map gives every character that has a mirror image (brackets, the
// less-than sign and their kind) the glyph of its mirror image: a glyph drawn for such a
// character in a right-to-left run, drawn in this face, reads back from the device's text map
// as the character it stands for, where in the face itself it reads as its mirror image.
QRawFont MirroredRawFont(const QRawFont& font);

// Where a glyph of `font` is drawn for `text` in the stead of its own (`text` one character
// with a mirror image, which the face maps to another glyph, and its mirror image to `glyph`: a
// bracket in a right-to-left run, drawn as the glyph of the other bracket), the glyph's own
// character, that mirror image; none where the glyph is `text`'s own or another's.
std::optional<char32_t> MirroredCharacter(const QRawFont& font, quint32 glyph, QStringView text);
