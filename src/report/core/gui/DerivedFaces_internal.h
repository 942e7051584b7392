#pragma once

// What the made faces' units share: the tables a made face is written from, and the maker of
// emboldened faces (DerivedFaces_bold.cpp).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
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

// The tables of a face an emboldened face takes from it as they are, or with its own counts.
struct SourceTables {
    Bytes Head; // at least 54 bytes
    Bytes Hhea; // at least 36
    Bytes Maxp; // at least 32
    Bytes Os2;  // SoundOs2, or empty
    Bytes Post; // at least 32, or empty
};

// Makes faces of a face's glyphs emboldened as FreeType emboldens them, from the face's file
// (a standalone TrueType face), which it keeps while it lives.
class Emboldener {
public:
    Emboldener(QByteArray file, SourceTables tables);
    ~Emboldener();
    Emboldener(const Emboldener&) = delete;
    Emboldener& operator=(const Emboldener&) = delete;

    bool Valid() const;
    int GlyphCount() const;
    // The glyphs the face's character map gives the characters of the ranges (each a first
    // and last character).
    std::vector<uint32_t> GlyphsOf(const std::vector<std::pair<char32_t, char32_t>>& ranges);
    // The face of glyph 0 and `glyphs` (the source's numbers, glyph 0 not among them), in that
    // order from number 1, each emboldened (its composite parts flattened, no instructions),
    // named `family`, its character map giving each glyph the characters the source's gives
    // it; empty when a glyph cannot be written.
    QByteArray Face(const std::vector<uint32_t>& glyphs, const QString& family);

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

} // namespace derivedfaces
