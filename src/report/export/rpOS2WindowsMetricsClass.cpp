/*
 * Reads and writes a font's OS/2 table. One list of field offsets drives both directions, so
 * reading and writing cannot drift apart. Load decodes the fields and also keeps the table's raw
 * bytes. Save copies those bytes, writes over them each field that fits the saved length, and
 * stamps the version that SavedVersion picks. Load must run before Save, since Save copies from
 * the bytes Load kept.
 */
#include "rpOS2WindowsMetricsClass.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Visits each field with its offset and width in the table, in file order; reading and
// writing share the one layout.
template <typename Metrics, typename Visit>
void ForEachField(Metrics& m, Visit&& visit)
{
    // Offsets are from the table's start. The visitor picks 1-, 2- or 4-byte access from sizeof of
    // each field, so every field's type must match its width in the file.
    visit(0, m.version);
    visit(2, m.xAvgCharWidth);
    visit(4, m.usWeightClass);
    visit(6, m.usWidthClass);
    visit(8, m.fsType);
    visit(10, m.ySubscriptXSize);
    visit(12, m.ySubscriptYSize);
    visit(14, m.ySubscriptXOffset);
    visit(16, m.ySubscriptYOffset);
    visit(18, m.ySuperscriptXSize);
    visit(20, m.ySuperscriptYSize);
    visit(22, m.ySuperscriptXOffset);
    visit(24, m.ySuperscriptYOffset);
    visit(26, m.yStrikeoutSize);
    visit(28, m.yStrikeoutPosition);
    visit(30, m.sFamilyClass);
    for (size_t i = 0; i < m.panose.size(); ++i)
        visit(32 + i, m.panose[i]);
    visit(42, m.ulUnicodeRange1);
    visit(46, m.ulUnicodeRange2);
    visit(50, m.ulUnicodeRange3);
    visit(54, m.ulUnicodeRange4);
    for (size_t i = 0; i < m.achVendID.size(); ++i)
        visit(58 + i, m.achVendID[i]);
    visit(62, m.fsSelection);
    visit(64, m.usFirstCharIndex);
    visit(66, m.usLastCharIndex);
    visit(68, m.sTypoAscender);
    visit(70, m.sTypoDescender);
    visit(72, m.sTypoLineGap);
    visit(74, m.usWinAscent);
    visit(76, m.usWinDescent);
    visit(78, m.ulCodePageRange1);
    visit(82, m.ulCodePageRange2);
    visit(86, m.sxHeight);
    visit(88, m.sCapHeight);
    visit(90, m.usDefaultChar);
    visit(92, m.usBreakChar);
    visit(94, m.usMaxContext);
}

} // namespace

void OS2WindowsMetricsClass::Load(const TTFBytes& font)
{
    const TTFBytes t = TableBytes(font);
    if (t.Size() < kMinLength)
        RaiseFontFormatError();
    win_metrix = OS2WindowsMetrics{};
    ForEachField(win_metrix, [&](size_t offset, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        // Fields past a short table's end are skipped and keep the zero from the reset above. For
        // example, in a 78-byte version 0 table, ulCodePageRange1 at 78 needs bytes 78 to 81, so
        // it stays 0.
        if (offset + sizeof(Field) > t.Size())
            return;
        if constexpr (sizeof(Field) == 1)
            field = t.UInt8(offset);
        else if constexpr (sizeof(Field) == 2)
            field = static_cast<Field>(t.UInt16(offset));
        else
            field = static_cast<Field>(t.UInt32(offset));
    });
    // Kept so that Save can write back bytes the struct does not hold, such as version 5's last
    // four.
    const std::span<uint8_t> bytes = t.Span(0, t.Size());
    bytes_.assign(bytes.begin(), bytes.end());
}

uint32_t OS2WindowsMetricsClass::LengthOfVersion(uint16_t version)
{
    switch (version) {
    case 0:
        return kMinLength;
    case 1:
        // 78 plus the two 4-byte code page ranges.
        return 86; // the code page ranges
    case 2:
    case 3:
    case 4:
        return kFullLength; // the heights, default and break characters, context
    default:
        // Any version above 4 maps here.
        return 100; // version 5: the optical point sizes
    }
}

uint16_t OS2WindowsMetricsClass::SavedVersion() const
{
    // Every version holds the one before it: the latest known one the bytes hold.
    uint16_t version = std::min<uint16_t>(win_metrix.version, 5);
    // Steps down until the version fits the table. For example, a version 5 table of 96 bytes
    // gives 100 > 96, so it becomes 4, and 96 fits. This assumes entry.length is at least
    // kMinLength, or version 0 would never fit.
    while (LengthOfVersion(version) > entry.length)
        version = version == 5 ? 4 : version >= 2 ? 1 : 0;
    return version;
}

uint32_t OS2WindowsMetricsClass::SavedLength() const
{
    return LengthOfVersion(SavedVersion());
}

uint32_t OS2WindowsMetricsClass::Save(const TTFBytes& font, uint32_t offset)
{
    const uint16_t version = SavedVersion();
    const uint32_t length = LengthOfVersion(version);
    // Rounded so the next table starts at a multiple of 4; PadWithZeros fills the gap.
    const uint64_t end = RoundUp4(uint64_t{offset} + length);
    const TTFBytes t = font.Sub(offset, static_cast<size_t>(end - offset));
    std::memcpy(t.Span(0, length).data(), bytes_.data(), length);
    ForEachField(win_metrix, [&](size_t at, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        if (at + sizeof(Field) > length)
            return;
        if constexpr (sizeof(Field) == 1)
            t.Span(at, 1)[0] = field;
        else if constexpr (sizeof(Field) == 2)
            t.SetUInt16(at, static_cast<uint16_t>(field));
        else
            t.SetUInt32(at, static_cast<uint32_t>(field));
    });
    // Written after the fields, so a lowered version replaces the one read.
    t.SetUInt16(0, version);
    PadWithZeros(font, uint64_t{offset} + length, end);
    return Placed(offset, length);
}
