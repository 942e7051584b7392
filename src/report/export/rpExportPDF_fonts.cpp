// The fonts of a PDF export: the glyphs the layout took, their nominal widths and texts, and
// the composite font objects with an embedded subset of the face the layout measured.

#include "rpExportPDF.h"

#include "ExportTexts.h"

#include "rpTrueTypeCollection.h"
#include "rpmd5.h"

#include "platform/Format.h"
#include "platform/HexDigits.h"
#include "report/core/Rounding.h"
#include "report/core/Services.h"
#include "report/core/gui/DerivedFaces.h"
#include "report/model/rpClass.h"
#include "report/model/rpClass_report.h"
#include "report/model/rpCompression.h"
#include "report/model/rpDrawText.h"

#include <QBuffer>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Fonts whose styles share one PDF font where they share one face; a style the face lacks
// is simulated.
const QStringList& StyleIgnoringNames()
{
    static const QStringList names{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("ＭＳ Ｐゴシック"),
                                   QStringLiteral("ＭＳ 明朝"), QStringLiteral("ＭＳ Ｐ明朝"),
                                   QStringLiteral("MS UI Gothic")};
    return names;
}

int U16(const QByteArray& table, int offset)
{
    if (offset < 0 || offset + 2 > table.size())
        return 0;
    return (static_cast<uint8_t>(table[offset]) << 8) | static_cast<uint8_t>(table[offset + 1]);
}

int S16(const QByteArray& table, int offset)
{
    return static_cast<int16_t>(static_cast<uint16_t>(U16(table, offset)));
}

// Four upper-case hexadecimal digits of a 16-bit value appended to `out`.
void AppendHex4(QByteArray& out, uint16_t value)
{
    char text[4];
    platform::PutHexByte(static_cast<uint8_t>(value & 0xFF), platform::PutHexByte(static_cast<uint8_t>(value >> 8), text));
    out.append(text, 4);
}

QByteArray Hex4(uint32_t value)
{
    QByteArray text;
    AppendHex4(text, static_cast<uint16_t>(value));
    return text;
}

} // namespace

bool TrpPDFFont::IgnoresStyle(const QString& reportName)
{
    return StyleIgnoringNames().contains(reportName);
}

TrpPDFFont::TrpPDFFont(const QString& reportName, bool bold, bool italic)
    : ReportName(reportName), Bold(bold), Italic(italic)
{
    // The face the layout measures with, in the font's style (style-ignoring names too).
    Face = ResolveReportFont(reportName, bold, italic);
    LoadTables();
}

TrpPDFFont::TrpPDFFont(const TrpFontFace& fallback)
    : ReportName(fallback.Family), Bold(fallback.Weight >= 600), Italic(fallback.Italic), Fallback(true),
      Face(fallback)
{
    LoadTables();
}

void TrpPDFFont::LoadTables()
{
    raw_ = ReportRawFont(Face, 12);
    // The tables come from the resolver's one copy of each: a report may name hundreds of fonts
    // drawn with one face, and a copy of its outlines for each name took the size of the font
    // file for every one of them.
    const QByteArray head = ReportFontTable(Face, "head");
    unitsPerEm_ = std::max(16, U16(head, 18));
    numberOfHMetrics_ = U16(ReportFontTable(Face, "hhea"), 34);
    hmtx_ = ReportFontTable(Face, "hmtx");
    longLoca_ = S16(head, 50) == 1;
    loca_ = ReportFontTable(Face, "loca");
    glyf_ = ReportFontTable(Face, "glyf");
}

std::optional<std::array<double, 4>> TrpPDFFont::GlyphInk(uint16_t glyph) const
{
    const auto offset = [&](int index) -> int64_t {
        if (longLoca_) {
            const int at = index * 4;
            if (at + 4 > loca_.size())
                return -1;
            return (int64_t{U16(loca_, at)} << 16) | U16(loca_, at + 2);
        }
        const int at = index * 2;
        return at + 2 > loca_.size() ? -1 : int64_t{U16(loca_, at)} * 2;
    };
    const int64_t start = offset(glyph);
    const int64_t end = offset(glyph + 1);
    if (start < 0 || end < start || start + 10 > glyf_.size())
        return std::nullopt;
    if (end == start) // a blank: nothing drawn, at the origin
        return std::array<double, 4>{0, 0, 0, 0};
    const int at = static_cast<int>(start);
    const double scale = 1000.0 / unitsPerEm_;
    return std::array<double, 4>{S16(glyf_, at + 2) * scale, S16(glyf_, at + 4) * scale, S16(glyf_, at + 6) * scale,
                                 S16(glyf_, at + 8) * scale};
}

int TrpPDFFont::GlyphWidth(uint16_t glyph) const
{
    if (numberOfHMetrics_ <= 0)
        return 0;
    const int index = std::min<int>(glyph, numberOfHMetrics_ - 1);
    return static_cast<int>(RoundHalfEven(U16(hmtx_, index * 4) * 1000.0 / unitsPerEm_));
}

const QByteArray& TrpPDFFont::RemapString(const QString& text, bool* exact)
{
    auto cached = runs_.find(text);
    if (cached == runs_.end()) {
        Remapped remapped;
        const int count = static_cast<int>(text.size());
        if (count > 0) {
            // The layout's call: one glyph per code point, no shaping.
            QVarLengthArray<quint32, 256> glyphs(count);
            int glyphCount = count;
            if (!raw_.glyphIndexesForChars(text.constData(), count, glyphs.data(), &glyphCount))
                glyphCount = 0;
            remapped.Hex.reserve(glyphCount * 4);
            int glyph = 0;
            for (int i = 0; i < count && glyph < glyphCount;) {
                const bool pair = text[i].isHighSurrogate() && i + 1 < count && text[i + 1].isLowSurrogate();
                const auto id = static_cast<uint16_t>(glyphs[glyph++]);
                const QString character = text.mid(i, pair ? 2 : 1);
                // The text map holds what the glyph stood for first; where that was another
                // character (drawn with this glyph in its stead), this run gives its text back
                // itself.
                if (Register(id, character) != character)
                    remapped.Exact = false;
                AppendHex4(remapped.Hex, id);
                i += pair ? 2 : 1;
            }
        }
        cached = runs_.insert(text, remapped);
    }
    if (exact != nullptr)
        *exact = cached->Exact;
    return cached->Hex;
}

const QString& TrpPDFFont::Register(uint16_t glyph, const QString& text)
{
    const auto [at, added] = used_.emplace(glyph, static_cast<int>(UsedAlphabet.size()));
    if (added) {
        UsedAlphabet.push_back(glyph);
        Widths.push_back(GlyphWidth(glyph));
        UsedAlphabetUnicode.push_back(text);
    }
    return UsedAlphabetUnicode[static_cast<std::size_t>(at->second)];
}

QString TrpPDFFont::OwnText(uint16_t glyph, const QString& text) const
{
    const std::optional<char32_t> own = MirroredCharacter(raw_, glyph, text);
    return own ? QString::fromUcs4(&*own, 1) : text;
}

QString TrpPDFFont::AsOnThePage(const TrpTextPlacement::Run& run, const QString& text)
{
    if (!run.RightToLeft || text.size() < 2)
        return text;
    const QList<uint> codes = text.toUcs4();
    return QString::fromUcs4(std::u32string(codes.rbegin(), codes.rend()).data(), codes.size());
}

QByteArray TrpPDFFont::RemapGlyphs(const TrpTextPlacement::Run& run, bool& exact)
{
    exact = true;
    std::unordered_map<int, int> glyphsOfCluster;
    for (const int cluster : run.GlyphClusters)
        ++glyphsOfCluster[cluster];
    QByteArray result;
    result.reserve(static_cast<qsizetype>(run.Glyphs.size()) * 4);
    for (std::size_t g = 0; g < run.Glyphs.size(); ++g) {
        const auto id = static_cast<uint16_t>(run.Glyphs[g]);
        const int cluster = run.GlyphClusters[g];
        QString text = run.Text.mid(cluster, run.GlyphClusterEnds[g] - cluster);
        const bool several = glyphsOfCluster[cluster] > 1;
        if (several) {
            // The character the face maps to the glyph (a mark's own), else the cluster's first.
            QString own = text.left(text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1);
            for (const uint code : text.toUcs4()) {
                const QString character = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                quint32 glyphs[2] = {0, 0};
                int count = 2;
                if (raw_.glyphIndexesForChars(character.constData(), static_cast<int>(character.size()), glyphs, &count) &&
                    count == 1 && glyphs[0] == id) {
                    own = character;
                    break;
                }
            }
            text = own;
        } else {
            // A ligature of right-to-left letters (lam-alef) lists them as they stand on the page.
            text = AsOnThePage(run, text);
        }
        if (id == 0)
            exact = false;
        // A glyph drawn for a character that is not its own (a bracket mirrored in a
        // right-to-left run is drawn as its mirror image) keeps its own character in the text
        // map, so that the glyph's other uses read as themselves; this run gives its text back
        // itself.
        const QString& registered = Register(id, several ? text : OwnText(id, text));
        if (!several && registered != text)
            exact = false;
        AppendHex4(result, id);
    }
    return result;
}

QByteArray TrpPDFFont::GetFontName() const
{
    // The name's UTF-8, as a PDF name is read as text: one encoding for every name (a name in
    // the 8-bit code page where it fits and in UTF-8 where it does not read back as neither).
    const std::string bytes = ReportName.toStdString();
    QByteArray name;
    for (const char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        switch (b) {
        case ' ': name += "#20"; break;
        case '(': name += "#28"; break;
        case ')': name += "#29"; break;
        case '%': name += "#25"; break;
        case '<': name += "#3C"; break;
        case '>': name += "#3E"; break;
        case '[': name += "#5B"; break;
        case ']': name += "#5D"; break;
        case '{': name += "#7B"; break;
        case '}': name += "#7D"; break;
        case '/': name += "#2F"; break;
        case '#': name += "#23"; break;
        default:
            if (b >= 128 || b < 33)
                name += '#' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
            else
                name += static_cast<char>(b);
        }
    }
    // The style of the face embedded (the one the font was made for); a style made up on top
    // of it (emboldened, slanted: the family has no such face) is not named.
    const bool bold = Bold && !Face.Synthesis.Embolden;
    const bool italic = Italic && Face.Synthesis.Slant == 0;
    if (bold || italic)
        name += QByteArray(",") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
    return name;
}

QByteArray TrpPDFFont::SubsetTag(const QByteArray& fontFile, const QByteArray& name, int attempt)
{
    // Different subsets of one document must have different tags (a reader may take two
    // fonts of one tag and name for one): the subset's bytes tell subsets of other glyphs or
    // faces apart, the name the subsets of one face and glyphs made for two report fonts.
    const QByteArray digest =
        QByteArray::fromHex(MD5Text(MD5Text(fontFile) + name + '#' + QByteArray::number(attempt)));
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += static_cast<char>('A' + static_cast<uint8_t>(digest[i]) % 26);
    return tag;
}

TrpPDFFont::Metrics TrpPDFFont::FontMetrics() const
{
    Metrics m;
    const auto scale = [this](double v) { return static_cast<int>(RoundHalfEven(v * 1000.0 / unitsPerEm_)); };
    const QByteArray head = raw_.fontTable("head");
    m.BBox[0] = scale(S16(head, 36));
    m.BBox[1] = scale(S16(head, 38));
    m.BBox[2] = scale(S16(head, 40));
    m.BBox[3] = scale(S16(head, 42));
    const QByteArray post = raw_.fontTable("post");
    if (post.size() >= 8) {
        const int32_t fixed = static_cast<int32_t>((static_cast<uint32_t>(U16(post, 4)) << 16) | U16(post, 6));
        m.ItalicAngle = fixed / 65536.0;
    }
    const QByteArray hhea = raw_.fontTable("hhea");
    const QByteArray os2 = raw_.fontTable("OS/2");
    const int winAscent = os2.size() >= 78 ? U16(os2, 74) : S16(hhea, 4);
    const int winDescent = os2.size() >= 78 ? U16(os2, 76) : -S16(hhea, 6);
    m.Ascent = scale(winAscent);
    m.Descent = -scale(winDescent);
    m.Leading = scale(winAscent + winDescent - unitsPerEm_);
    m.CapHeight = scale(winAscent + winDescent);
    m.Weight = os2.size() >= 6 ? U16(os2, 4) : 400;
    m.AvgWidth = scale(os2.size() >= 4 ? S16(os2, 2) : 0);
    m.MaxWidth = scale(U16(hhea, 10));
    return m;
}

QByteArray TrpPDFFont::GetFontFile(std::vector<std::string>& warnings) const
{
    const QByteArray data = ReportFontData(Face);
    const std::string file = Face.FileName.toStdString();
    TrueTypeCollection collection;
    std::vector<uint8_t> subset;
    try {
        collection.Initialize(std::span(reinterpret_cast<const uint8_t*>(data.constData()), static_cast<size_t>(data.size())));
        std::vector<int> glyphs(UsedAlphabet.begin(), UsedAlphabet.end());
        subset = collection.PackFont(Face.FaceIndex, glyphs);
    } catch (const ETrueTypeFont& e) {
        // The reader's own words, and the file they concern.
        throw ETrueTypeFont(platform::Format(exporttexts::kOfFontFileFormat, e.what(), file.c_str()));
    }
    for (const std::string& warning : collection.Warnings())
        warnings.push_back(platform::Format(exporttexts::kOfFontFileFormat, warning.c_str(), file.c_str()));
    if (subset.empty())
        return data;
    return QByteArray(reinterpret_cast<const char*>(subset.data()), static_cast<qsizetype>(subset.size()));
}

// --- the writer's side

int TrpPDFExport::FindFont(const TrpFont& font)
{
    const QString name = font.Name();
    const bool bold = (font.Style() & kTextStyleBold) != 0;
    const bool italic = (font.Style() & kTextStyleItalic) != 0;
    // A name whose style is not part of its PDF name shares one font among its styles only
    // where they are drawn with one face: here every style has a face of its own (the layout
    // measures and the preview draws each style in its face), and a font made for one style
    // would draw the others in the wrong face.
    const bool ignoreStyle = TrpPDFFont::IgnoresStyle(name);
    const TrpFontFace face = ignoreStyle ? ResolveReportFont(name, bold, italic) : TrpFontFace();
    const auto matches = [&](const TrpPDFFont& f) {
        if (f.Fallback || f.ReportName != name)
            return false;
        if (f.Bold == bold && f.Italic == italic)
            return true;
        return ignoreStyle && f.Face.FileName == face.FileName && f.Face.FaceIndex == face.FaceIndex;
    };
    TrpPDFFont* found = nullptr;
    for (const auto& f : FFonts)
        if (matches(*f)) {
            found = f.get();
            break;
        }
    if (found == nullptr) {
        auto created = std::make_unique<TrpPDFFont>(name, bold, italic);
        created->Name = QStringLiteral("/F") + QString::number(FFonts.size());
        found = created.get();
        FFonts.push_back(std::move(created));
    }
    for (size_t i = 0; i < FPageFonts.size(); ++i)
        if (matches(*FPageFonts[i]))
            return static_cast<int>(i);
    FPageFonts.push_back(found);
    return static_cast<int>(FPageFonts.size()) - 1;
}

int TrpPDFExport::FindFallbackFont(const TrpFontFace& face)
{
    TrpPDFFont* found = nullptr;
    for (const auto& f : FFonts)
        if (f->Fallback && f->Face.FileName == face.FileName && f->Face.FaceIndex == face.FaceIndex) {
            found = f.get();
            break;
        }
    if (found == nullptr) {
        auto created = std::make_unique<TrpPDFFont>(face);
        created->Name = QStringLiteral("/F") + QString::number(FFonts.size());
        found = created.get();
        FFonts.push_back(std::move(created));
    }
    return PageFontIndex(found);
}

int TrpPDFExport::PageFontIndex(TrpPDFFont* font)
{
    for (size_t i = 0; i < FPageFonts.size(); ++i)
        if (FPageFonts[i] == font)
            return static_cast<int>(i);
    FPageFonts.push_back(font);
    return static_cast<int>(FPageFonts.size()) - 1;
}

// Page contents repeat their operators and coordinates from memo to memo: zlib's fastest level
// finds too few of the repeats, its default costs twice the time for a few bytes more; the
// level between keeps the export quick and the file small. Fonts and maps take the same.
constexpr int kDeflateLevel = 5;

QByteArray TrpPDFExport::Deflate(const QByteArray& data) const
{
    QByteArray source = data;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    CompressStream(in, out, kDeflateLevel);
    return packed;
}

void TrpPDFExport::WriteFontObjects(TrpPDFFont& font)
{
    std::vector<std::string> warnings;
    // Refusals raise here, before any byte of the font is written.
    const QByteArray file = font.GetFontFile(warnings);
    // A damaged table still leaves a usable subset: each warning is a message box of its own
    // caption, and the export goes on whatever the answer. It is no error of the report, so it
    // neither fails the export nor stays in the report's error list for a later failure.
    for (const std::string& warning : warnings) {
        const size_t colon = warning.find(": ");
        const bool captioned = colon != std::string::npos;
        ReportServices::Ui().MessageDlg(QString::fromStdString(captioned ? warning.substr(0, colon) : std::string()),
                                        QString::fromStdString(captioned ? warning.substr(colon + 2) : warning),
                                        UiMessageType::Warning, UiButtons({mbYes, mbNo}));
    }
    const QByteArray name = font.GetFontName();
    QByteArray tag;
    for (int attempt = 0; tag.isEmpty() || subsetTags_.count(tag) > 0; ++attempt)
        tag = TrpPDFFont::SubsetTag(file, name, attempt);
    subsetTags_.insert(tag);
    const QByteArray n = tag + '+' + name;

    const int e = UpdateXRef();
    Line(Header(e));
    if (Compressed) {
        const QByteArray packed = Crypted(Deflate(file), e);
        Line("<< /Length " + QByteArray::number(packed.size()) + "  /Filter /FlateDecode /Length1 " +
             QByteArray::number(file.size()) + " >>");
        Line("stream");
        Write(packed);
    } else {
        Line("<< /Length " + QByteArray::number(file.size()) + " /Length1 " + QByteArray::number(file.size()) + " >>");
        Line("stream");
        Write(Crypted(file, e));
    }
    Line("");
    Line("endstream");
    Line("endobj");

    const TrpPDFFont::Metrics m = font.FontMetrics();
    const int d = UpdateXRef();
    Line(Header(d));
    Line("<<");
    Line("/Type /FontDescriptor");
    Line("/FontName /" + n);
    Line("/FontFamily /" + n);
    Line("/Flags 32");
    Line("/FontBBox [" + QByteArray::number(m.BBox[0]) + ' ' + QByteArray::number(m.BBox[1]) + ' ' +
         QByteArray::number(m.BBox[2]) + ' ' + QByteArray::number(m.BBox[3]) + " ]");
    Line("/ItalicAngle " + QByteArray::number(static_cast<int>(RoundHalfEven(m.ItalicAngle))));
    Line("/Ascent " + QByteArray::number(m.Ascent));
    Line("/Descent " + QByteArray::number(m.Descent));
    Line("/Leading " + QByteArray::number(m.Leading));
    Line("/CapHeight " + QByteArray::number(m.CapHeight));
    Line("/StemV " + QByteArray::number(static_cast<int>(RoundHalfEven(std::pow(m.Weight / 65.0, 2))) + 50));
    Line("/AvgWidth " + QByteArray::number(m.AvgWidth));
    Line("/MxWidth " + QByteArray::number(m.MaxWidth));
    Line("/MissingWidth " + QByteArray::number(m.AvgWidth));
    Line("/FontFile2 " + Ref(e));
    Line(">>");
    Line("endobj");

    QByteArray map;
    const auto add = [&map](const QByteArray& line) { map += line + "\r\n"; };
    add("/CIDInit /ProcSet findresource begin");
    add("12 dict begin");
    add("begincmap");
    add("/CIDSystemInfo");
    add("<< /Registry (Adobe)");
    add("/Ordering (UCS)");
    add("/Supplement 0");
    add(">> def");
    add("/CMapName /" + QByteArray(n).replace(',', '+') + " def");
    add("/CMapType 2 def");
    add("1 begincodespacerange");
    add("<0000> <FFFF>");
    add("endcodespacerange");
    // At most 100 entries a block, as CMap readers expect.
    const size_t count = font.UsedAlphabet.size();
    for (size_t first = 0; first < count; first += 100) {
        const size_t last = std::min(count, first + 100);
        add(QByteArray::number(static_cast<qsizetype>(last - first)) + " beginbfchar");
        for (size_t i = first; i < last; ++i) {
            QByteArray units;
            for (const QChar c : font.UsedAlphabetUnicode[i])
                units += Hex4(c.unicode());
            add('<' + Hex4(font.UsedAlphabet[i]) + "> <" + units + '>');
        }
        add("endbfchar");
    }
    add("endcmap");
    add("CMapName currentdict /CMap defineresource pop");
    add("end");
    add("end");
    const int t = UpdateXRef();
    Line(Header(t));
    if (Compressed) {
        const QByteArray packed = Crypted(Deflate(map), t);
        Line("<< /Length " + QByteArray::number(packed.size()) + "  /Filter /FlateDecode /Length1 " +
             QByteArray::number(map.size()) + " >>");
        Line("stream");
        Write(packed);
        Line("");
    } else {
        Line("<< /Length " + QByteArray::number(map.size()) + " /Length1 " + QByteArray::number(map.size()) + " >>");
        Line("stream");
        Write(Crypted(map, t));
    }
    Line("endstream");
    Line("endobj");

    const int s = UpdateXRef();
    Line(Header(s));
    Line("<<");
    Line("/Registry (" + CryptString("Adobe", s) + ") /Ordering (" + CryptString("Identity", s) + ") /Supplement 0");
    Line(">>");
    Line("endobj");

    const int c = UpdateXRef();
    Line(Header(c));
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /CIDFontType2");
    Line("/BaseFont /" + n);
    Line("/CIDSystemInfo " + Ref(s));
    Line("/FontDescriptor " + Ref(d));
    QByteArray widths = "/W [ ";
    for (size_t i = 0; i < count; ++i)
        widths += QByteArray::number(font.UsedAlphabet[i]) + " [" + QByteArray::number(font.Widths[i]) + "] ";
    Write(widths);
    Line("]");
    Line(">>");
    Line("endobj");

    FXRef[static_cast<size_t>(font.Reference) - 1] = position_;
    Line(Header(font.Reference));
    Line("<<");
    Line("/Type /Font");
    Line("/Subtype /Type0");
    Line("/BaseFont /" + n);
    Line("/Encoding /Identity-H");
    Line("/DescendantFonts [" + Ref(c) + "]");
    Line("/ToUnicode " + Ref(t));
    Line(">>");
    Line("endobj");
}
