// The font subsetter on arbitrary bytes: the file's faces are read and prepared, and face 0 is
// reduced to glyphs 0 to 9 and the glyphs of "AБ𐌀". A subset it makes must be a font of its
// own: no larger than the file but for the character map and names it writes afresh, its
// words adding up to the font checksum, read back with every table checksum right, its
// tables agreeing on the glyph count, only tables a subset keeps, an OS/2 table as long as its
// version, and every glyph's outline inside glyf and read whole.

#include "FuzzTarget.h"

#include "report/export/rpTrueTypeCollection.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return daxfuzz::RunDecoder([&] {
        TrueTypeCollection collection;
        collection.Initialize(std::span<const uint8_t>(data, size));
        auto& faces = collection.GetFontCollection();
        if (faces.empty()) {
            daxfuzz::Require(collection.PackFont(0, {}).empty(), "a file without faces gives no subset");
            return;
        }
        for (const auto& face : faces) {
            face->PrepareFont(TrueTypeCollection::SkippedTables());
            for (const std::string& warning : face->Warnings())
                daxfuzz::Require(daxfuzz::IsUtf8(warning), "warnings are UTF-8 text");
            face->GetOutlineTextMetrics();
        }
        std::vector<int> glyphs = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        glyphs.push_back(faces[0]->cmap_table->GetGlyphIndex(u'A'));
        glyphs.push_back(faces[0]->cmap_table->GetGlyphIndex(u'Б'));
        glyphs.push_back(faces[0]->cmap_table->GlyphOf(U'𐌀'));
        const std::vector<uint8_t> subset = collection.PackFont(0, glyphs);

        daxfuzz::Require(CalcTableChecksum(subset) == 0xB1B0AFBA, "the subset's words add up to the font checksum");
        std::vector<uint8_t> copy = subset;
        TrueTypeFont again(copy, ChecksumFaultAction::ThrowException, 0);
        try {
            again.PrepareFont({});
        } catch (const platform::Exception&) {
            daxfuzz::Require(false, "a subset reads back with every checksum right and its tables agreeing");
        }
        daxfuzz::Require(subset.size() <= RoundUp4(size) + RoundUp4(again.cmap_table->entry.length) +
                                               RoundUp4(again.name_table->entry.length),
                         "the subset never grows beyond the font but for its character map and names");
        for (const auto& [tag, table] : again.ListOfTables())
            daxfuzz::Require(TrueTypeFont::KeptInSubset(tag), "a subset holds only the tables it keeps");
        const OS2WindowsMetricsClass& os2 = *again.windows_metrix;
        daxfuzz::Require(os2.win_metrix.version <= 5 &&
                             os2.entry.length == OS2WindowsMetricsClass::LengthOfVersion(os2.win_metrix.version),
                         "the subset's OS/2 table is as long as its version");
        const uint32_t glyf = again.glyph_table->entry.length;
        for (uint32_t glyph = 0; glyph < again.profile->max_profile.numGlyphs; ++glyph) {
            uint32_t location = 0;
            uint32_t length = 0;
            try {
                length = again.index_to_location->GetGlyph(glyph, *again.font_header, location);
            } catch (const platform::Exception&) {
                daxfuzz::Require(false, "the subset's loca entries never fall");
            }
            daxfuzz::Require(uint64_t{location} + length <= glyf, "every outline of the subset lies inside glyf");
            try {
                again.glyph_table->CheckGlyph(again.FontBytes(), location, length);
            } catch (const platform::Exception&) {
                daxfuzz::Require(false, "every outline of the subset reads whole");
            }
        }
    });
}
