#pragma once

// The PDF export: a prepared report as a PDF 1.5 file, written in one pass. Memo texts stay
// text in embedded TrueType subsets (the very glyphs the layout measured, each mapped back
// to the text it stands for), frames and fills are vector paths. Split by topic: the
// document writer, the page content and the fonts.

#include "report/model/rpClass_exportfilter.h"
#include "report/model/rpFont.h"
#include "report/model/rpDrawText.h"
#include "report/model/rpFontResolver.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

class CheckedSaveFile;
class QTemporaryFile;
class TrpView;
class TrpCustomMemoView;
class TrpDrawText;
class TrpFrame;
struct TrpDeviceRect;
class TrpCustomOutline;
class TrpCustomLineView;
class TrpShapeView;
class TrpCheckBoxView;
class TrpPictureView;
struct TrpSynthesisGeometry;
class QImage;
class QPainter;


enum TrpPDFEncBit : int { ePrint, eModify, eCopy, eAnnot };
using TrpPDFEncBits = uint32_t;

// One font of a document: one report font name and style (the style-ignoring names once per
// face their styles are drawn with), its used glyphs in order of first use with their widths
// and texts.
class TrpPDFFont {
public:
    TrpPDFFont(const QString& reportName, bool bold, bool italic);
    // The font of a fallback face, which draws what the report fonts' faces lack: named after
    // its family and style.
    explicit TrpPDFFont(const TrpFontFace& fallback);

    QString ReportName;      // a fallback face's family
    bool Bold = false;
    bool Italic = false;
    bool Fallback = false;   // made for a fallback face
    TrpFontFace Face;        // the face the layout measures with
    QString Name;            // "/F0"
    int Reference = 0;       // the Type0 object's number once reserved
    bool Saved = false;

    std::vector<uint16_t> UsedAlphabet;
    std::vector<int> Widths;            // 1000 per em, nominal advances
    std::vector<QString> UsedAlphabetUnicode;

    // The glyphs of a text as hexadecimal (four digits per glyph): one glyph per code point,
    // as the layout takes them; new glyphs are recorded with the text they stand for.
    // `exact` (when given) tells whether the text map gives the text back: false when a glyph
    // was recorded for another character before.
    const QByteArray& RemapString(const QString& text, bool* exact = nullptr);
    // The glyphs of a shaped run (right-to-left or joined script) as hexadecimal, in its visual
    // order; new glyphs are recorded with the characters of their clusters (a glyph of a
    // cluster of several, such as a letter and its marks, with the cluster's character the face
    // maps to it, else its first: the writer gives such a cluster its text as a whole; a glyph
    // drawn for a character not its own, such as a bracket mirrored, with its own character).
    // `exact` tells whether the text map and the clusters' texts give the run's text back:
    // false when a glyph stands for other characters elsewhere or the face lacks a character.
    QByteArray RemapGlyphs(const TrpTextPlacement::Run& run, bool& exact);
    // A stretch of a run's text as its glyphs stand on the page: a right-to-left run's
    // characters right to left, as text extraction reads them before it turns a right-to-left
    // stretch round into reading order.
    static QString AsOnThePage(const TrpTextPlacement::Run& run, const QString& text);
    // The PDF name without subset tag: the report name's UTF-8, escaped, ",Bold" / ",Italic" /
    // ",BoldItalic" appended for the style of the face embedded.
    QByteArray GetFontName() const;
    // A six-capital-letter subset tag made from the subset's bytes and the font's PDF name, and
    // from `attempt` (counted up by the writer until the tag is one no other font of the
    // document has): the same font subset gets the same tag in every run and locale.
    static QByteArray SubsetTag(const QByteArray& fontFile, const QByteArray& name, int attempt);

    // Metrics at 1000 per em.
    struct Metrics {
        int BBox[4] = {0, 0, 0, 0};
        double ItalicAngle = 0; // degrees
        int Ascent = 0;
        int Descent = 0;
        int Leading = 0;
        int CapHeight = 0;
        int Weight = 400;
        int AvgWidth = 0;
        int MaxWidth = 0;
    };
    Metrics FontMetrics() const;
    // The nominal advance of a glyph at 1000 per em (hmtx and head).
    int GlyphWidth(uint16_t glyph) const;
    // The box of a glyph's outline at 1000 per em from its origin (left, bottom, right, top;
    // the glyph header's own bounds; all zero for a blank), none when the face does not tell.
    std::optional<std::array<double, 4>> GlyphInk(uint16_t glyph) const;
    // The file bytes reduced to the used glyphs (warnings appended); raises on a refusal.
    QByteArray GetFontFile(std::vector<std::string>& warnings) const;

    static bool IgnoresStyle(const QString& reportName);

private:
    // The face's tables the writer reads.
    void LoadTables();
    // Records a glyph with the text it stands for unless it is recorded already; the text
    // recorded for it.
    const QString& Register(uint16_t glyph, const QString& text);
    // The character the face maps to a glyph drawn for `text`: `text` itself, or, for a glyph
    // drawn in its stead, the mirror image's (else `text`).
    QString OwnText(uint16_t glyph, const QString& text) const;

    QRawFont raw_;
    QByteArray hmtx_;
    QByteArray loca_;
    QByteArray glyf_;
    bool longLoca_ = false;
    int unitsPerEm_ = 1000;
    int numberOfHMetrics_ = 0;
    std::unordered_map<uint16_t, int> used_;
    struct Remapped {
        QByteArray Hex;
        bool Exact = true; // the text map gives the text back
    };
    QHash<QString, Remapped> runs_;
};

// One link annotation: its reserved number, rectangle text, and either a URI or a target page
// (report page index) and height in points.
struct TrpPDFAnnot {
    int Number = 0;
    QByteArray Rect;
    QString Uri;
    int32_t DestPage = -1;
    int DestY = 0;
};

// One bookmark of the document outline; links are node indexes, -1 for none. Node 0 is the
// outline root.
struct TrpPDFOutlineNode {
    QString Title;
    int32_t Dest = -1; // report page index
    int32_t Top = 0;   // report pixels from the page top
    int CountTree = 0;
    int Count = 0;
    int First = -1, Last = -1, Next = -1, Prev = -1, Parent = -1;
};

class TrpPDFExport : public TrpCustomExportFilter {
    // ShowModal: the steps that need no window (title, a caller's stream, the outline option),
    // then the options window of the export user interface when one is registered (mrOk without).
    DAX_EXPORT_FILTER(TrpPDFExport)
    // The file and the title: ShowModal takes an empty title from the report exported.
    std::function<void()> KeepExportChoices() override;

    void Clear();
    int UpdateXRef();

    // --- options (published)
    bool Compressed = true;
    bool EmbeddedFonts = false;        // fonts are always embedded; kept for the dialog
    bool EmbedFontsIfProtected = true; // likewise
    bool OpenAfterExport = false;
    bool PrintOptimized = false;
    bool Outline = false;
    bool Background = false;
    bool HTMLTags = true;
    // The JPEG quality of the pictures the document holds, kQualityMin to kQualityMax (libjpeg's
    // scale, where 0 is its lowest, as 1 is).
    int32_t Quality = 95;
    static constexpr int32_t kQualityMin = 0;
    static constexpr int32_t kQualityMax = 100;
    QString Title;
    QString Author = QStringLiteral("RedaVedera");
    QString Subject = QStringLiteral("RedaVedera PDF export");
    QString Keywords;
    QString Creator;
    QString Producer;
    QString UserPassword;
    QString OwnerPassword;
    TrpPDFEncBits ProtectionFlags = 15;
    bool HideToolbar = false;
    bool HideMenubar = false;
    bool HideWindowUI = false;
    bool FitWindow = false;
    bool CenterWindow = false;
    bool PrintScaling = false;

    // The source of the GUID text the file identifier is the digest of (tests pin it).
    std::function<QString()> GuidText;
    // The source of the owner password a protected document gets when none is given: 32
    // random characters by default (tests pin it).
    std::function<QString()> MadeOwnerPassword;

    // Whether the document is protected: a password given, or a permission taken away (which
    // only an owner password can keep).
    bool Protected() const;
    // Raises the refusal of a quality outside kQualityMin..kQualityMax.
    static void CheckQuality(int32_t quality);

    // --- content helpers (public for the tests)
    static QByteArray Fixed(double value);
    QByteArray ColorText(int32_t color);
    static QByteArray PageColorText(int32_t color);
    // Where a frame style strokes a line: a frame's side or a straight line, a diagonal line,
    // a shape's outline. The screen dashes each otherwise.
    enum class Stroke { Side, Diagonal, Outline };
    // The dash pattern of a style (`[...] 0 d`, in points) and its line cap (0 butt, 1 round,
    // 2 square), so that the dashes stand as long and as far apart as the screen's.
    struct Dash {
        QByteArray pattern;
        int cap = 0;
    };
    // `stretch` lengthens the dashes: the screen counts a slanted line's dashes in the pixels
    // of its longer extent, a stroke along the line.
    static Dash DashPattern(int style, double width, Stroke stroke, double stretch = 1);
    // What a slanted line's dashes are stretched by: its length over its longer extent.
    static double DiagonalStretch(double dx, double dy);

    // --- protection (public for the tests)
    // The text in PDF's own 8-bit text encoding; nothing when a character has no code there
    // (the first such character in `bad`).
    static std::optional<QByteArray> PDFDocBytes(const QString& text, QString* bad = nullptr);
    // Raises the export's refusal naming the first character a password cannot hold.
    static void CheckPassword(const QString& password);
    // Raises the export's refusal of an owner password that opens the file as the user
    // password does (the same in the bytes a password counts) while permissions are taken
    // away: the owner's password grants every permission, so none would hold.
    static void CheckOwnerPassword(const QString& user, const QString& owner, TrpPDFEncBits flags);
    // P = -64 + 4 x (the sum of the values of the set's members).
    static int32_t PermissionValue(TrpPDFEncBits flags);
    void SetProtectionFlags(TrpPDFEncBits flags);
    struct SecurityKeys {
        std::array<uint8_t, 32> O{};
        std::array<uint8_t, 32> U{};
        std::array<uint8_t, 16> Key{};
    };
    // The owner entry, user entry and file key of revision 3; fileId as 32 hexadecimal digits.
    static SecurityKeys ComputeSecurityKeys(const QByteArray& user, const QByteArray& owner, int32_t permissions,
                                            const QByteArray& fileId);
    static std::array<uint8_t, 16> ObjectKey(const std::array<uint8_t, 16>& fileKey, int number);
    static QByteArray EscapeString(const QByteArray& bytes);
    // 32 random letters and digits.
    static QString RandomOwnerPassword();

    // --- links (public for the tests)
    // Printable ASCII with balanced parentheses.
    static bool IsLiteralString(const QString& text);
    static QByteArray GetLiteralString(const QString& text);
    static QByteArray GetHexString(const QString& text);
    // An arrow head in page points: corner, tip, corner (m, l, l), the base centre on the
    // segment towards the far end at `length` from the tip.
    static QByteArray ArrowHead(double tipX, double tipY, double farX, double farY, double length, double halfWidth);

private:
    void Write(const QByteArray& bytes);
    void Line(const QByteArray& text);
    // Data deflated at level 1 when Compressed.
    QByteArray Deflate(const QByteArray& data) const;
    QByteArray Ref(int number) const { return QByteArray::number(number) + " 0 R"; }
    QByteArray Header(int number) const { return QByteArray::number(number) + " 0 obj"; }
    static QByteArray TextString(const QString& text);

    // A page as written: the report page index StartPage received, its page object and height
    // (points), and the unit its page object is written in (PdfPageUnit).
    struct WrittenPage {
        int32_t Index = 0;
        int Reference = 0;
        double Height = 0;
        int Unit = 1;
    };
    const WrittenPage* FindWrittenPage(int32_t index) const;
    void BuildOutlineLevel(TrpCustomOutline& outline, int parent);
    // Writes the outline root and items; the root's number, 0 when nothing was written.
    int WriteOutline();

    void PrepareSecurityKeys();
    // RC4 under the object's key when protected, the bytes as they are otherwise.
    QByteArray Crypted(const QByteArray& data, int number) const;
    QByteArray CryptString(const QByteArray& text, int number) const;
    void CryptStream(const QByteArray& source, QByteArray& target, int number) const;
    // A text string of the document: hexadecimal UTF-16 unprotected, an encrypted literal
    // string when protected.
    QByteArray DocumentText(const QString& text, int number) const;

    void ExportViewContent(TrpView& view);
    void ExportMemoText(TrpCustomMemoView& memo);
    void ExportFrameLines(TrpView& view);
    void ExportLine(TrpCustomLineView& line);
    void ExportShape(TrpShapeView& shape);
    // A view's drop shadow, filled, when it has one.
    QByteArray DropShadow(const TrpView& view);
    // A double side of a frame or line from (x1, y1) to (x2, y2) (report pixels): its two
    // lines, and `fill` between them unless clNone.
    QByteArray DoubleSide(double x1, double y1, double x2, double y2, bool startJoined, bool endJoined, int outward,
                          double width, int32_t color, int32_t fill);
    // The path of a shape's figure in the box given (report pixels), without its painting.
    QByteArray ShapeFigure(const TrpShapeView& shape, double left, double top, double width, double height) const;
    // A hatch brush's lines in `color` over the box, clipped to the figure's path.
    QByteArray HatchInside(const QByteArray& figure, int style, int32_t color, double left, double top,
                           double width, double height);
    void ExportCheckBox(TrpCheckBoxView& box);
    void ExportLink(TrpView& view);
    void WriteAnnots();
    void ExportPicture(TrpView& view);
    // The image object of this picture: one already written with the same JPEG bytes and soft
    // mask, or a new one; answers its index in FXObjects. `mask` (a byte a pixel, none for an
    // opaque picture) is what the picture covers of what lies under it.
    // `judged`, where given, is the part of the image whose pixels tell whether it is written
    // as a photograph (JpegColourFor); the whole image where not. `judgedAt`, where given, is the
    // pixels it is judged at (fewer than the bitmap's where the picture is drawn enlarged).
    size_t WriteImageObject(const QImage& image, int quality, const QByteArray& mask = {}, const QRect& judged = {},
                            QSize judgedAt = {});
    // The parts of a view's bitmap of `pixels` (drawn at `scale`, the page's origin at the
    // offsets) where its drawing can change what lies under it at all, grown by a pixel or two,
    // band by band as paper finds them (DrawingReach): a stamp's marks far apart, each its own;
    // none where it changes nothing. Found once for the views of one `key` (PictureViewKey's;
    // none: found again).
    std::vector<QRect> CombinedReach(TrpView& view, const QByteArray& key, QSize pixels, double scale, double offsetX,
                        double offsetY);
    // Keeps what an exported view draws on its page, for what lies under a picture drawn later.
    void NoteExported(TrpView& view);
    // Paints on a picture's bitmap (`scale` device pixels a report pixel, the page's origin at
    // the offsets) what the page shows there so far: its fill, its background picture and the
    // views exported before, each as the screen draws it.
    void DrawUnderLayer(QPainter& painter, double scale, double offsetX, double offsetY);
    QByteArray Point(double x, double y) const;
    // A view's place on the page in report pixels: its left and top side, its size, its right
    // and bottom side.
    struct ViewSides {
        double Left, Top, Width, Height, Right, Bottom;
    };
    static ViewSides SidesOf(const TrpView& view);
    // Where glyphs put ink, in points from a run's start and baseline; Known is false when a
    // glyph's outline box cannot be told.
    struct InkBox {
        double Left = 1e300, Bottom = 1e300, Right = -1e300, Top = -1e300;
        bool Known = true;
    };
    // The glyphs of a placed run as a TJ array, displaced where the nominal advances, each
    // with the character spacing `spacing` in force (points), stray from the layout's positions
    // (k: points per device pixel of the placement); their ink is added to `ink`.
    QByteArray PlacedGlyphs(TrpPDFFont& font, const TrpTextPlacement::Run& run, double size, double k,
                            double spacing, InkBox& ink);
    // The same for a shaped run: its glyphs in visual order where the layout places them,
    // lifted by the text rise where a mark sits above or below the baseline; with
    // `clusterTexts`, each cluster of several glyphs (a letter and its marks) in a span of its
    // own that gives its text whole.
    QByteArray PlacedShapedGlyphs(TrpPDFFont& font, const TrpTextPlacement::Run& run, const QByteArray& hex,
                                  double size, double k, double spacing, bool clusterTexts, InkBox& ink);
    // Whether a memo's clip can cut anything it draws: its text's ink (slanted as it is drawn),
    // frame sides wider than the clip's margin, a shadow's outline, underlines, turned text.
    bool MemoNeedsClip(const TrpCustomMemoView& memo, const TrpTextPlacement& placement, const InkBox& ink,
                       bool decorated) const;
    // What writing a memo's text found: where its glyphs put ink, whether underline or
    // strike-out lines were drawn (the ink leaves them out) and whether outlines were stroked.
    struct MemoTextMarks {
        InkBox Ink;
        bool Decorated = false;
        bool Outlined = false;
    };
    // The text state a memo's runs are written in: the memo's page face and size, the face and
    // the emboldening (outline stroke, -1 once a line of the text has set another width, and
    // character spacing) in force, the text colour, the origin of the placement in points.
    struct MemoPen {
        TrpPDFFont* Face = nullptr;
        const TrpPDFFont* FontInForce = nullptr;
        double Size = 0;
        QByteArray Color;
        double OriginX = 0, OriginY = 0;
        double StrokeInForce = 0;
        double SpacingInForce = 0;
    };
    // A memo's text written apart from the page's content, and what it found.
    // Lines beginning below shownBottom (points, the page's y) are left out.
    QByteArray MemoTextAside(const TrpTextPlacement& placement, const TrpFont& font, double shownBottom,
                             MemoTextMarks& marks);
    void WriteMemoRuns(const TrpTextPlacement& placement, const TrpFont& font, double shownBottom, MemoTextMarks& marks);
    void WriteMemoRun(const TrpTextPlacement::Run& run, MemoPen& pen, MemoTextMarks& marks);
    // Sets the made-up bold's stroke and spacing where they change (none: the plain text).
    void SetEmboldening(double stroke, double spacing, MemoPen& pen);
    // Adds a run's ink (from its start x and baseline y, slanted and emboldened as drawn).
    static void AddRunInk(InkBox runInk, double x, double y, const TrpSynthesisGeometry& synthesis, InkBox& ink);
    void WriteRunDecorations(const TrpTextPlacement::Run& run, double x, double y, MemoPen& pen,
                             MemoTextMarks& marks);
    // The memo's clip, shadow, fill, frame and underlines around its text, written before it.
    void ExportMemoBox(TrpCustomMemoView& memo, const TrpTextPlacement& placement, const MemoTextMarks& marks,
                       int32_t fillColor, double lineHeight, const QByteArray& text);
    // Whether a clipped memo's text can show beyond its text's box (inside frame and gaps):
    // its ink reaches past it, or is not measured here (turned or decorated text).
    bool TextLeavesBox(const TrpDeviceRect& box, const TrpTextPlacement& placement, const InkBox& ink,
                       bool decorated) const;
    // Texts are placed as the preview draws them at the layout's measuring resolution.
    static constexpr double kMeasureDpi = 600;
    static constexpr double kPlacementScale = kMeasureDpi / 96;
    static constexpr double kPointsPerPixel = 0.75 / kPlacementScale; // a device pixel of the placement
    static constexpr double kPlacementTolerance = 0.1; // points a glyph may stray before it is displaced
    int FindFont(const TrpFont& font);
    // The page font of a fallback face (made on first use), as FindFont's.
    int FindFallbackFont(const TrpFontFace& face);
    // Puts a font on the page's list; its index there.
    int PageFontIndex(TrpPDFFont* font);
    void WriteFontObjects(TrpPDFFont& font);
    // Report pixels of the page (its margins included) to points, y upwards. Nothing is
    // added for the margins: the views stand where the preview draws them.
    double X(double x) const { return x * 0.75; }
    double Y(double y) const { return FHeight - y * 0.75; }
    // Fixed, remembered by value: a page of a table repeats its columns, rows, line widths
    // and dash lengths over and over.
    QByteArray Num(double value);
    // Appends the pieces (texts, characters, numbers made by Num) to the page content as they
    // are, without joining them into a text first.
    template <typename... Pieces>
    void Put(const Pieces&... pieces)
    {
        (OutStream.append(pieces), ...);
    }

    QIODevice* pdf_ = nullptr;
    std::unique_ptr<CheckedSaveFile> file_;
    int64_t position_ = 0;
    int FPagesNumber = 1;
    std::vector<std::unique_ptr<TrpPDFFont>> FFonts;
    std::vector<TrpPDFFont*> FPageFonts;
    std::set<QByteArray> subsetTags_; // given to the fonts written so far
    std::vector<int64_t> FXRef;
    std::vector<int> FPagesRef;
    double FWidth = 0, FHeight = 0;
    // The unit of the page being written (PdfPageUnit): its content is drawn in points as any
    // page's and scaled into it once, its MediaBox and its links' rectangles written in it.
    int FUserUnit = 1;
    QByteArray FFileID;
    int32_t FLastColor = -1;
    QByteArray FLastColorResult;
    QByteArray OutStream;
    struct FixedSlot {
        uint64_t Bits = 0;
        bool Used = false;
        QByteArray Text;
    };
    std::array<FixedSlot, 1024> fixedCache_; // Num's texts, by the bits of the value
    // The operators of the last emboldening written: its stroke, spacing and colour, and the text.
    struct Emboldening {
        double Stroke = 0;
        double Spacing = 0;
        QByteArray Color;
        QByteArray Text;
    } emboldening_;
    // Whether the dash pattern in force where the page's content stands is solid: the default,
    // and what "[] 0 d" sets; a memo's emboldened outlines need not set it again then.
    bool dashSolid_ = true;
    void NoteDash(const QByteArray& pattern) { dashSolid_ = pattern == "[] 0 d"; }
    int pagesWritten_ = 0;
    int32_t pageIndex_ = 0;
    std::vector<WrittenPage> FWritten;
    std::unordered_map<int32_t, size_t> writtenIndex_;
    std::vector<TrpPDFOutlineNode> FOutline;
    // The image objects written, by the digest of their JPEG bytes: one picture placed on many
    // pages is written once and every page refers to it. The indexes of those the current
    // page's content uses.
    struct XObject {
        int Number = 0;
        std::array<uint8_t, 16> Hash{};
    };
    std::vector<XObject> FXObjects;
    std::vector<size_t> FUsedXObjects;
    // The image objects of picture views by what decides their drawing (the picture's bytes,
    // its look, the pixels it takes): a picture met again at the same size is placed without
    // being drawn and encoded again.
    QHash<QByteArray, size_t> FPictureViews;
    // The reach of pictures combining with what lies under them (CombinedReach), by the same
    // keys: a stamp on every page is drawn on each only where it can change anything.
    QHash<QByteArray, std::vector<QRect>> FCombinedReaches;
    // What the current page shows so far, for a picture whose drawing combines with what lies
    // under it: its fill (report pixels, clNone for none), its background picture when it is in
    // the file, and the views exported, in order, each with where its drawing may reach.
    QRectF FPageFill;
    int32_t FPageFillColor = clNone;
    std::shared_ptr<TrpPictureView> FPageBackground;
    struct ExportedView {
        TrpView* View = nullptr;
        QRectF Reach;
    };
    std::vector<ExportedView> FPageViews;
    int64_t FPicTotalSize = 0;
    QByteArray FPageAnnots;
    std::vector<TrpPDFAnnot> FAnnots;
    bool FProtection = false;
    QString FOwnerPassword; // the owner password the document is protected with
    int32_t FEncBits = -4;
    std::array<uint8_t, 32> FOPass{};
    std::array<uint8_t, 32> FUPass{};
    std::array<uint8_t, 16> FEncKey{};
};

// How many pixels of bitmaps the PDF export has drawn pictures on that combine their drawing
// with what lies under them (finding where each can change anything counted too), since the
// program started: what a stamp costs a page, counted.
uint64_t CombinedPicturePixels();

// The process-wide lock of the unit: the fonts of every export are shaped under it.
std::mutex& PDFExportLock();
