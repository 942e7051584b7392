#pragma once

// What the made faces' units share: the tables a made face is written from, and the maker of
// faces of a face's glyphs (DerivedFaces_glyphs.cpp).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace derivedfaces {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const QByteArray& data);

// A name table of the family alone (family, subfamily, full name, PostScript name), in
// Windows' Unicode names; `postScript` empty: the family without blanks.
Bytes NameTable(const QString& family, const QString& postScript = {});

// The OS/2 table as long as its version says it is, or nothing: a shorter one (a damaged
// font's) would be copied as it is into every PDF the face is embedded in.
Bytes SoundOs2(const QByteArray& table);

// The tables of a face a made face takes from it as they are, or with its own counts.
struct SourceTables {
    Bytes Head; // at least 54 bytes
    Bytes Hhea; // at least 36
    Bytes Maxp; // at least 32
    Bytes Os2;  // SoundOs2, or empty
    Bytes Post; // at least 32, or empty
};

// A glyph of a made face: the source's glyph, and the character the made face's character map
// gives it (0: none), which a device mapping glyphs back to text reads it as.
struct MadeGlyph {
    uint32_t Source = 0;
    char16_t Character = 0;
};

// Makes faces of a face's glyphs, each as it is or emboldened as FreeType emboldens it, from the
// face's file (a standalone TrueType face), which it keeps while it lives. A made face holds the
// glyphs it is asked for and no others, so it costs what it draws, not the whole face.
class GlyphFaceMaker {
public:
    GlyphFaceMaker(QByteArray file, SourceTables tables);
    ~GlyphFaceMaker();
    GlyphFaceMaker(const GlyphFaceMaker&) = delete;
    GlyphFaceMaker& operator=(const GlyphFaceMaker&) = delete;

    bool Valid() const;
    int GlyphCount() const;
    // The glyphs the face's character map gives the characters of the ranges (each a first
    // and last character).
    std::vector<uint32_t> GlyphsOf(const std::vector<std::pair<char32_t, char32_t>>& ranges);
    // The face of glyph 0 and `glyphs` (glyph 0 not among their sources), in that order from
    // number 1, each emboldened or each as it is (its composite parts flattened, no
    // instructions), named `family` (its PostScript name `postScript`, or the family without
    // blanks), its character map giving each glyph its character (no two glyphs one character);
    // empty when a glyph cannot be written.
    QByteArray Face(const std::vector<MadeGlyph>& glyphs, bool emboldened, const QString& family,
                    const QString& postScript = {});

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

} // namespace derivedfaces
