#include "rpTrueTypeFont.h"

#include "ExportTexts.h"

#include "platform/Format.h"
#include "report/core/Rounding.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

using sfnt::kOffsetTableSize;
using sfnt::kTableRecordSize;

// The table object of a directory entry's kind.
std::unique_ptr<TrueTypeTable> MakeTable(const TrueTypeTable& record)
{
    switch (record.entry.tag) {
    case TagValue("OS/2"):
        return std::make_unique<OS2WindowsMetricsClass>(record);
    case TagValue("GSUB"):
        return std::make_unique<GlyphSubstitutionClass>(record);
    case TagValue("loca"):
        return std::make_unique<IndexToLocationClass>(record);
    case TagValue("hhea"):
        return std::make_unique<HorizontalHeaderClass>(record);
    case TagValue("head"):
        return std::make_unique<FontHeaderClass>(record);
    case TagValue("name"):
        return std::make_unique<NameTableClass>(record);
    case TagValue("glyf"):
        return std::make_unique<GlyphTableClass>(record);
    case TagValue("kern"):
        return std::make_unique<KerningTableClass>(record);
    case TagValue("cmap"):
        return std::make_unique<CmapTableClass>(record);
    case TagValue("prep"):
        return std::make_unique<PreProgramClass>(record);
    case TagValue("maxp"):
        return std::make_unique<MaximumProfileClass>(record);
    case TagValue("post"):
        return std::make_unique<PostScriptClass>(record);
    case TagValue("hmtx"):
        return std::make_unique<HorizontalMetrixClass>(record);
    default:
        return std::make_unique<TrueTypeTable>(record);
    }
}

// The table of that tag as its class, or null.
template <typename Table>
Table* Find(const std::map<uint32_t, std::unique_ptr<TrueTypeTable>>& tables, uint32_t tag)
{
    const auto found = tables.find(tag);
    return found == tables.end() ? nullptr : static_cast<Table*>(found->second.get());
}

// Whether a TrueType instruction stream can be read to its end: every push (NPUSHB, NPUSHW,
// PUSHB, PUSHW) finds the values it takes inside the stream. The other instructions take their
// arguments from the stack, so the pushes are the only ones that read the stream itself. A push
// of no values (NPUSHB 0, NPUSHW 0), which no compiler writes, counts as unreadable too: some
// readers refuse it.
bool InstructionsReadToTheEnd(std::span<const uint8_t> code)
{
    constexpr uint8_t kNPushB = 0x40;
    constexpr uint8_t kNPushW = 0x41;
    constexpr uint8_t kPushB = 0xB0; // PUSHB[0] to PUSHB[7]: 1 to 8 bytes
    constexpr uint8_t kPushW = 0xB8; // PUSHW[0] to PUSHW[7]: 1 to 8 words
    size_t at = 0;
    while (at < code.size()) {
        const uint8_t op = code[at++];
        size_t bytes = 0;
        if (op == kNPushB || op == kNPushW) {
            if (at == code.size() || code[at] == 0)
                return false;
            bytes = size_t{code[at++]} * (op == kNPushW ? 2 : 1);
        } else if (op >= kPushB && op < kPushW) {
            bytes = size_t{op} - kPushB + 1;
        } else if (op >= kPushW && op <= kPushW + 7) {
            bytes = 2 * (size_t{op} - kPushW + 1);
        }
        if (bytes > code.size() - at)
            return false;
        at += bytes;
    }
    return true;
}

// The tables that hint the outlines: the font program, the control value program and the
// control values.
bool IsHintingTable(uint32_t tag)
{
    return tag == TagValue("fpgm") || tag == TagValue("prep") || tag == TagValue("cvt ");
}

// A table the font cannot go without: its "... not found." text when absent.
template <typename Table>
Table* Require(const std::map<uint32_t, std::unique_ptr<TrueTypeTable>>& tables, uint32_t tag, const char* missing)
{
    Table* table = Find<Table>(tables, tag);
    if (!table)
        throw ETrueTypeFont(missing);
    return table;
}

} // namespace

TrueTypeFont::TrueTypeFont(std::span<uint8_t> buffer, ChecksumFaultAction action, uint32_t faceOffset)
    : font_(buffer), checksum_action(action), selector_ptr(faceOffset)
{
}

void TrueTypeFont::Warn(const char* caption, const std::string& text)
{
    warnings_.push_back(std::string(caption) + ": " + text);
}

void TrueTypeFont::PrepareFont(const std::vector<std::string>& skipList)
{
    prepared_ = false;
    warnings_.clear();
    tables_.clear();
    font_header = nullptr;
    profile = nullptr;
    horizontal_header = nullptr;
    postscript = nullptr;
    windows_metrix = nullptr;
    index_to_location = nullptr;
    cmap_table = nullptr;
    name_table = nullptr;
    glyph_table = nullptr;
    kerning_table = nullptr;
    gsub_table = nullptr;
    preprogram_table = nullptr;
    horizontal_metrix_table = nullptr;

    // 1. The directory.
    dir_.sfntversion = font_.UInt32(selector_ptr);
    dir_.numTables = font_.UInt16(size_t{selector_ptr} + 4);
    dir_.searchRange = font_.UInt16(size_t{selector_ptr} + 6);
    dir_.entrySelector = font_.UInt16(size_t{selector_ptr} + 8);
    dir_.rangeShift = font_.UInt16(size_t{selector_ptr} + 10);
    if (dir_.numTables > kMaxTables)
        RaiseFontFormatError();
    font_.Check(size_t{selector_ptr} + kOffsetTableSize, kTableRecordSize * dir_.numTables);
    directory_end_ = size_t{selector_ptr} + kOffsetTableSize + kTableRecordSize * dir_.numTables;
    std::vector<uint32_t> skipped;
    for (const std::string& tag : skipList)
        skipped.push_back(TagValue(tag));
    for (size_t i = 0; i < dir_.numTables; ++i) {
        const TrueTypeTable record(font_, selector_ptr + kOffsetTableSize + kTableRecordSize * i);
        font_.Check(record.entry.offset, record.entry.length);
        if (std::find(skipped.begin(), skipped.end(), record.entry.tag) != skipped.end())
            continue;
        if (tables_.count(record.entry.tag)) {
            Warn(exporttexts::kFontFormatErrorCaption,
                 platform::Format(exporttexts::kDuplicateTableFormat, record.TAGLINE().c_str()));
            continue;
        }
        tables_.emplace(record.entry.tag, MakeTable(record));
    }
    dir_.numTables = static_cast<uint16_t>(tables_.size());

    // 2. Loading, in the order the tables depend on each other.
    font_header = Require<FontHeaderClass>(tables_, TagValue("head"), exporttexts::kFontHeaderNotFound);
    font_header->Load(font_);
    profile = Require<MaximumProfileClass>(tables_, TagValue("maxp"), exporttexts::kMaximumProfileNotFound);
    profile->Load(font_);
    horizontal_header = Require<HorizontalHeaderClass>(tables_, TagValue("hhea"), exporttexts::kHorizontalHeaderNotFound);
    horizontal_header->Load(font_);
    if ((postscript = Find<PostScriptClass>(tables_, TagValue("post"))))
        postscript->Load(font_);
    windows_metrix = Require<OS2WindowsMetricsClass>(tables_, TagValue("OS/2"), exporttexts::kOS2NotFound);
    windows_metrix->Load(font_);
    index_to_location = Require<IndexToLocationClass>(tables_, TagValue("loca"), exporttexts::kIndexToLocationNotFound);
    index_to_location->LoadIndexToLocation(font_, *font_header);
    cmap_table = Require<CmapTableClass>(tables_, TagValue("cmap"), exporttexts::kCmapNotFound);
    cmap_table->LoadCmapTable(font_);
    name_table = Require<NameTableClass>(tables_, TagValue("name"), exporttexts::kNameNotFound);
    name_table->Load(font_);
    glyph_table = Require<GlyphTableClass>(tables_, TagValue("glyf"), exporttexts::kGlyphsNotFound);
    glyph_table->Load(font_);
    if ((kerning_table = Find<KerningTableClass>(tables_, TagValue("kern"))))
        kerning_table->Load(font_);
    if ((gsub_table = Find<GlyphSubstitutionClass>(tables_, TagValue("GSUB"))))
        gsub_table->Load(font_);
    if ((preprogram_table = Find<PreProgramClass>(tables_, TagValue("prep"))))
        preprogram_table->Load(font_);
    // The advance widths: every reader of the subset needs them, and the font has no text of
    // its own for their absence.
    if (!(horizontal_metrix_table = Find<HorizontalMetrixClass>(tables_, TagValue("hmtx"))))
        RaiseFontFormatError();
    horizontal_metrix_table->NumberOfMetrics = horizontal_header->horizontal_header.numberOfHMetrics;
    horizontal_metrix_table->Load(font_);
    CheckGlyphCount();

    // 3. Checksums (head's counted with checkSumAdjustment zero, as its Load left it).
    if (checksum_action != ChecksumFaultAction::IgnoreChecksum) {
        for (const auto& [tag, table] : tables_) {
            const uint32_t computed = table->CalcChecksum(font_);
            if (computed == table->entry.checkSum)
                continue;
            // Some font makers sum head with its checkSumAdjustment in place (the collection of
            // Debian's WenQuanYi Zen Hei among them): the table is sound, only its sum was taken
            // the other way, and a warning on every export of such a font would say nothing.
            if (table.get() == font_header &&
                computed + font_header->font_header.checkSumAdjustment == table->entry.checkSum)
                continue;
            const std::string text = platform::Format(exporttexts::kTableChecksumErrorFormat, table->TAGLINE().c_str(),
                                                      computed, table->entry.checkSum);
            if (checksum_action == ChecksumFaultAction::ThrowException)
                throw ETrueTypeFont(text);
            Warn(exporttexts::kFontChecksumErrorCaption, text);
        }
    }
    font_header->StoreAdjustment(font_, false);
    prepared_ = true;
}

void TrueTypeFont::CheckGlyphCount() const
{
    // The glyph count of maxp is what every reader takes the other tables by: loca must hold
    // an entry past each glyph, and hmtx a pair for the first numberOfHMetrics glyphs and a
    // side bearing for each of the rest. A count the tables do not bear out is damage, and a
    // subset carrying it would be a corrupt font.
    const size_t glyphs = profile->max_profile.numGlyphs;
    if (glyphs == 0 || index_to_location->Count(*font_header) < glyphs + 1)
        RaiseFontFormatError();
    const size_t metrics = horizontal_header->horizontal_header.numberOfHMetrics;
    if (metrics == 0 || metrics > glyphs || horizontal_metrix_table->entry.length < 4 * metrics + 2 * (glyphs - metrics))
        RaiseFontFormatError();
}

void TrueTypeFont::AddCharacterToKeepList(uint16_t glyph)
{
    if (std::find(used_glyphs_.begin(), used_glyphs_.end(), glyph) == used_glyphs_.end())
        used_glyphs_.push_back(glyph);
}

void TrueTypeFont::SetUsedGlyphs(std::span<const int> glyphs)
{
    for (const int glyph : glyphs)
        if (glyph < 0 || glyph > 0xFFFF)
            throw ETrueTypeFont(exporttexts::kGlyphOutOfRange);
    used_glyphs_.clear();
    for (const int glyph : glyphs)
        AddCharacterToKeepList(static_cast<uint16_t>(glyph));
}

void TrueTypeFont::RequirePrepared() const
{
    if (!prepared_)
        throw std::logic_error("TrueTypeFont: PrepareFont must succeed first");
}

QString TrueTypeFont::FullName() const
{
    RequirePrepared();
    return name_table->GetName(font_, NameTableClass::kFullName);
}

// state: 0 not reached, 1 on the path being followed, 2 done. Returns the glyph's points (a
// composite's are those of its components, in order), which points[] keeps for glyphs done.
uint32_t TrueTypeFont::KeepGlyph(uint16_t glyph, int depth, ClosureState& closure) const
{
    if (glyph >= closure.state.size()) {
        // A glyph asked for that the font does not have gets no outline; a component the
        // font does not have is damage.
        if (depth > 0)
            RaiseFontFormatError();
        return 0;
    }
    if (closure.state[glyph] == 2)
        return closure.points[glyph];
    if (closure.state[glyph] == 1 || depth > kMaxCompositeDepth)
        RaiseFontFormatError(); // a composite holding itself, or nested beyond reason
    uint32_t location = 0;
    const uint32_t size = index_to_location->GetGlyph(glyph, *font_header, location);
    if (size == 0) {
        closure.state[glyph] = 2;
        return 0;
    }
    closure.state[glyph] = 1;
    const GlyphLayout layout = glyph_table->ReadGlyph(font_, location, size);
    uint64_t points = layout.points;
    for (const GlyphComponent& component : layout.components) {
        const uint32_t own = KeepGlyph(component.glyph, depth + 1, closure);
        // A component placed by matching points names a point of the glyph so far and one of
        // its own: a number past either has nothing to place it by.
        if (component.pointMatching && (component.parentPoint >= points || component.childPoint >= own))
            RaiseFontFormatError();
        points += own;
    }
    closure.state[glyph] = 2;
    closure.points[glyph] = static_cast<uint32_t>(std::min<uint64_t>(points, UINT32_MAX));
    closure.kept.push_back(glyph);
    return closure.points[glyph];
}

// The glyphs to copy: those asked for and glyph 0 that have outlines, with every component
// of a composite followed down to simple glyphs (a composite of composites keeps all its
// outlines), in ascending order.
std::vector<uint16_t> TrueTypeFont::GlyphClosure() const
{
    std::vector<uint16_t> asked = used_glyphs_;
    std::sort(asked.begin(), asked.end());
    asked.push_back(0);
    ClosureState closure;
    closure.state.assign(profile->max_profile.numGlyphs, 0);
    closure.points.assign(profile->max_profile.numGlyphs, 0);
    for (const uint16_t glyph : asked)
        KeepGlyph(glyph, 0, closure);
    std::sort(closure.kept.begin(), closure.kept.end());
    return std::move(closure.kept);
}

bool TrueTypeFont::HintingReadsToTheEnd(const std::vector<uint16_t>& kept) const
{
    for (const uint32_t tag : {TagValue("fpgm"), TagValue("prep")})
        if (const TrueTypeTable* program = Find<TrueTypeTable>(tables_, tag))
            if (!InstructionsReadToTheEnd(font_.Span(program->entry.offset, program->entry.length)))
                return false;
    const TTFBytes glyf = font_.Sub(glyph_table->entry.offset, glyph_table->entry.length);
    for (const uint16_t glyph : kept) {
        uint32_t location = 0;
        const uint32_t size = index_to_location->GetGlyph(glyph, *font_header, location);
        const GlyphLayout layout = glyph_table->ReadGlyph(font_, location, size);
        if (layout.instructionsAt &&
            !InstructionsReadToTheEnd(glyf.Span(location + *layout.instructionsAt + 2, layout.instructionLength)))
            return false;
    }
    return true;
}

// New glyf of the kept glyphs in ascending order, each as far as it was read, with loca
// pointing at them; glyphs not kept get empty outlines.
void TrueTypeFont::RebuildGlyphs(const std::vector<uint16_t>& kept, bool hinted)
{
    const FontHeaderClass& head = *font_header;
    IndexToLocationClass& loca = *index_to_location;
    const int16_t format = head.font_header.indexToLocFormat;
    if (format != 0 && format != 1)
        throw ETrueTypeFont(exporttexts::kUnknownIndexToLoc);
    const size_t entries = loca.Count(head);
    const TTFBytes glyf = font_.Sub(glyph_table->entry.offset, glyph_table->entry.length);

    // Sizes are known before anything is copied: the glyphs must fit the old table.
    std::vector<std::pair<uint32_t, uint32_t>> places; // location, size of each kept glyph
    std::vector<std::vector<uint8_t>> unhinted;          // each kept glyph without its instructions
    uint64_t total = 0;
    for (const uint16_t glyph : kept) {
        uint32_t location = 0;
        const uint32_t size = loca.GetGlyph(glyph, head, location);
        glyf.Check(location, size);
        // The glyph as far as it was read, with the padding that keeps the next one at a
        // multiple of 4 from it: bytes past that are nothing a reader takes.
        const GlyphLayout layout = glyph_table->ReadGlyph(font_, location, size);
        uint32_t copied = static_cast<uint32_t>(std::min<uint64_t>(size, RoundUp4(layout.read)));
        if (!hinted) {
            unhinted.push_back(GlyphTableClass::WithoutInstructions(glyf.Span(location, size), layout));
            unhinted.back().resize(static_cast<size_t>(std::min<uint64_t>(size, RoundUp4(unhinted.back().size()))), 0);
            copied = static_cast<uint32_t>(unhinted.back().size());
        }
        places.emplace_back(location, copied);
        total += copied;
    }
    if (total > glyph_table->entry.length)
        RaiseFontFormatError(); // outlines sharing bytes
    std::vector<uint8_t> data;
    data.reserve(static_cast<size_t>(total));

    size_t next = 0; // the first loca entry not yet set
    const auto setEntriesTo = [&](size_t last, size_t offset) {
        for (; next <= last && next < entries; ++next) {
            if (format == 0) {
                if (offset / 2 > 0xFFFF)
                    RaiseFontFormatError();
                loca.ShortIndexToLocation[next] = static_cast<uint16_t>(offset / 2);
            } else {
                loca.LongIndexToLocation[next] = static_cast<uint32_t>(offset);
            }
        }
    };
    for (size_t i = 0; i < kept.size(); ++i) {
        setEntriesTo(kept[i], data.size());
        if (!hinted) {
            data.insert(data.end(), unhinted[i].begin(), unhinted[i].end());
            continue;
        }
        const std::span<uint8_t> bytes = glyf.Span(places[i].first, places[i].second);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    if (entries > 0)
        setEntriesTo(entries - 1, data.size());

    if (!data.empty())
        std::memcpy(glyf.Span(0, data.size()).data(), data.data(), data.size());
    glyph_table->entry.length = static_cast<uint32_t>(data.size());
    loca.StoreIndexToLocation(font_, head);
    loca.entry.checkSum = loca.CalcChecksum(font_);
    glyph_table->entry.checkSum = glyph_table->CalcChecksum(font_);
}

bool TrueTypeFont::KeptInSubset(uint32_t tag)
{
    // What a PDF reader draws an embedded TrueType font with: the header, metrics, glyph
    // count, outlines and their places, and the hinting programs with their values; the
    // character map, names, PostScript data and Windows metrics besides, so that the subset
    // is a font any font reader takes. Everything else (layout, bitmaps, device metrics,
    // colour, variations, mathematics, vendors' own tables) is left out unread.
    static constexpr uint32_t kept[] = {TagValue("OS/2"), TagValue("cmap"), TagValue("cvt "), TagValue("fpgm"),
                                        TagValue("glyf"), TagValue("head"), TagValue("hhea"), TagValue("hmtx"),
                                        TagValue("loca"), TagValue("maxp"), TagValue("name"), TagValue("post"),
                                        TagValue("prep")};
    return std::find(std::begin(kept), std::end(kept), tag) != std::end(kept);
}

bool TrueTypeFont::Keeps(uint32_t tag) const
{
    return KeptInSubset(tag) && (hinted_ || !IsHintingTable(tag));
}

// The tables as long as the subset holds them: only what was read and checked, so that no
// reader finds bytes it cannot place (a head longer than its fields, loca entries and hmtx
// pairs past the glyph count, half a cvt value).
void TrueTypeFont::TrimTables()
{
    font_header->entry.length = FontHeaderClass::kLength;
    const size_t glyphs = profile->max_profile.numGlyphs;
    index_to_location->entry.length =
        static_cast<uint32_t>((glyphs + 1) * (font_header->font_header.indexToLocFormat == 0 ? 2 : 4));
    const size_t metrics = horizontal_header->horizontal_header.numberOfHMetrics;
    horizontal_metrix_table->entry.length = static_cast<uint32_t>(4 * metrics + 2 * (glyphs - metrics));
    if (TrueTypeTable* cvt = Find<TrueTypeTable>(tables_, TagValue("cvt ")))
        cvt->entry.length &= ~uint32_t{1}; // 16-bit values
    // All 32 bytes of maxp are written: the version that has them.
    profile->max_profile.version = MaximumProfileClass::kVersion1;
}

std::vector<uint8_t> TrueTypeFont::PackFont()
{
    RequirePrepared();
    prepared_ = false; // the buffer is rewritten below
    font_header->StoreAdjustment(font_, true);

    // 1. The glyphs to keep, and whether their hinting goes with them: the font program, the
    //    control value program and the instructions of the glyphs kept must each read to
    //    their end. A PDF reader draws without hinting, so a font whose hinting does not read
    //    so is not refused: its subset goes without any (those programs, the control values
    //    and every glyph's instructions), its outlines as they are.
    const std::vector<uint16_t> kept = GlyphClosure();
    hinted_ = HintingReadsToTheEnd(kept);

    // 2. The tables the subset keeps, in the order they lie in the buffer.
    std::vector<TrueTypeTable*> order;
    for (const auto& [tag, table] : tables_)
        if (Keeps(tag))
            order.push_back(table.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const TrueTypeTable* a, const TrueTypeTable* b) { return a->entry.offset < b->entry.offset; });
    // The tables are rewritten in place: tables sharing bytes with each other or with the
    // face's directory (only a damaged font's do) would change under each other.
    for (size_t i = 0; i < order.size(); ++i) {
        const uint64_t end = uint64_t{order[i]->entry.offset} + order[i]->entry.length;
        if (i + 1 < order.size() && end > order[i + 1]->entry.offset)
            RaiseFontFormatError();
        if (order[i]->entry.offset < directory_end_ && end > selector_ptr)
            RaiseFontFormatError();
    }

    // The character map and the names are written afresh from what was read of them, before
    // anything in the buffer changes: they go after the tables moved in place, as they need
    // not be shorter than the old ones.
    std::vector<bool> mapped(size_t{profile->max_profile.numGlyphs}, false);
    for (const uint16_t glyph : kept)
        mapped[glyph] = true;
    for (const uint16_t glyph : used_glyphs_)
        if (glyph < mapped.size())
            mapped[glyph] = true;
    const std::pair<TrueTypeTable*, std::vector<uint8_t>> rebuilt[] = {
        {cmap_table, CmapTableClass::BuildTable(cmap_table->CharactersOf(mapped))},
        {name_table, name_table->SubsetTable(font_)},
    };

    // 3. glyf and loca rebuilt in their places, and the tables cut to their fields.
    RebuildGlyphs(kept, hinted_);
    TrimTables();
    std::erase_if(order, [&](const TrueTypeTable* table) { return table == cmap_table || table == name_table; });

    // 4. Each table moved towards the start, behind the new directory. A table may not run
    //    into one not yet moved (only a damaged font's tables overlap or lie unaligned so).
    const size_t tables = order.size() + std::size(rebuilt);
    uint64_t n = kOffsetTableSize + kTableRecordSize * tables;
    for (size_t i = 0; i < order.size(); ++i) {
        const uint64_t end = RoundUp4(n + order[i]->SavedLength());
        const uint64_t limit = i + 1 < order.size() ? order[i + 1]->entry.offset : font_.Size();
        if (end > limit || end > font_.Size())
            RaiseFontFormatError();
        n = order[i]->Save(font_, static_cast<uint32_t>(n));
        if (n % 4 != 0)
            throw ETrueTypeFont(exporttexts::kAlignError);
    }
    // The rebuilt tables follow in the subset, each at a multiple of 4.
    uint64_t end = n;
    uint32_t rebuiltSum = 0;
    for (const auto& [table, bytes] : rebuilt) {
        if (end + bytes.size() > UINT32_MAX)
            RaiseFontFormatError();
        table->entry.offset = static_cast<uint32_t>(end);
        table->entry.length = static_cast<uint32_t>(bytes.size());
        table->entry.checkSum = CalcTableChecksum(bytes);
        rebuiltSum += table->entry.checkSum;
        end = RoundUp4(end + bytes.size());
    }

    // 5. The offset table and the records, sorted by tag. The binary-search fields follow the
    //    tables kept, and every checksum is taken from the bytes as they now are.
    std::vector<sfnt::TableRecord> records;
    for (const auto& [tag, table] : tables_) {
        if (!Keeps(tag))
            continue;
        if (table.get() != cmap_table && table.get() != name_table)
            table->entry.checkSum = table->CalcChecksum(font_);
        records.push_back({tag, table->entry.checkSum, table->entry.offset, table->entry.length});
    }
    const std::span<uint8_t> directory = font_.Span(0, kOffsetTableSize + kTableRecordSize * records.size());
    sfnt::WriteDirectory(directory, dir_.sfntversion, std::move(records));

    // 6. The whole-file checksum, taken while head's checkSumAdjustment is zero (the rebuilt
    //    tables start at multiples of 4: their words add to the sum as their checksums).
    const uint32_t sum = CalcTableChecksum(font_.Span(0, static_cast<size_t>(n))) + rebuiltSum;
    font_header->SaveFontHeader(font_, sfnt::kChecksumMagic - sum);

    // 7. The subset: the first n bytes, then the rebuilt tables.
    const std::span<uint8_t> moved = font_.Span(0, static_cast<size_t>(n));
    std::vector<uint8_t> subset;
    subset.reserve(static_cast<size_t>(end));
    subset.assign(moved.begin(), moved.end());
    for (const auto& [table, bytes] : rebuilt) {
        subset.insert(subset.end(), bytes.begin(), bytes.end());
        subset.resize(static_cast<size_t>(RoundUp4(subset.size())), 0);
    }
    return subset;
}

OutlineTextMetrics TrueTypeFont::GetOutlineTextMetrics() const
{
    RequirePrepared();
    const OS2WindowsMetrics& os2 = windows_metrix->win_metrix;
    const HorizontalHeader& hhea = horizontal_header->horizontal_header;
    OutlineTextMetrics m;
    m.Height = int32_t{os2.usWinAscent} + os2.usWinDescent;
    m.Ascent = os2.usWinAscent;
    m.Descent = os2.usWinDescent;
    m.AverageCharWidth = os2.xAvgCharWidth;
    m.MaxCharWidth = hhea.advanceWidthMax;
    m.FirstChar = os2.usFirstCharIndex;
    m.LastChar = os2.usLastCharIndex;
    m.DefaultChar = os2.usDefaultChar;
    m.BreakChar = os2.usBreakChar;
    m.Panose = os2.panose;
    if (postscript)
        m.ItalicAngle = static_cast<int32_t>(RoundHalfEven(postscript->post_script.italicAngle / 65536.0 * 10));
    m.EmSquare = font_header->font_header.unitsPerEm;
    m.OutlineAscent = hhea.Ascender;
    m.OutlineDescent = hhea.Descender;
    m.LineGap = hhea.LineGap > 0 ? static_cast<uint32_t>(hhea.LineGap) : 0;
    m.FamilyName = name_table->GetName(font_, NameTableClass::kFamilyName);
    m.FullName = name_table->GetName(font_, NameTableClass::kFullName);
    return m;
}
