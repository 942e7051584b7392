#pragma once

// What every drawing of rtl-fallback.zi3 must show (the preview's, the PDF export's): each
// memo's line in the characters of its Visual text, the Arabic letters in the fallback face
// (DejaVu Sans, the one fontconfig has for them), and with them a blank between two of them (the
// line's words in one face, shaped whole), everything else in the memo's own face, every glyph
// in the memo's weight and none of them the missing glyph.

#include "EngineFixtures.h"
#include "GlyphLines.h"

#include "report/model/rpFont.h"

#include <gtest/gtest.h>

#include <vector>

namespace glyphlines {

// Whether a character is one of the Arabic letters or presentation forms.
inline bool IsArabic(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
}

// The installed family of a memo's font, as the report fonts resolve.
inline QString FaceFamilyOf(const char* font)
{
    return QString::fromLatin1(font) == QStringLiteral("Times New Roman") ? QStringLiteral("Liberation Serif")
                                                                           : QStringLiteral("Liberation Sans");
}

// The Arabic letters the regular memos of rtl-fallback.zi3 draw, each once, as the characters
// of the glyphs drawn (presentation forms for the joined ones).
inline QString ArabicOfRegularMemos()
{
    QString drawn;
    for (const enginefixtures::RtlFallbackMemo& memo : enginefixtures::RtlFallbackMemos())
        if ((memo.Style & kFontStyleBold) == 0)
            for (const QChar c : QString::fromUtf8(memo.Visual))
                if (IsArabic(c) && !drawn.contains(c))
                    drawn += c;
    return drawn;
}

inline void ExpectRtlFallbackLines(const std::vector<Line>& lines)
{
    const std::vector<enginefixtures::RtlFallbackMemo>& memos = enginefixtures::RtlFallbackMemos();
    ASSERT_EQ(lines.size(), memos.size());
    for (std::size_t i = 0; i < memos.size(); ++i) {
        const enginefixtures::RtlFallbackMemo& memo = memos[i];
        SCOPED_TRACE(memo.Name);
        const QString visual = QString::fromUtf8(memo.Visual);
        EXPECT_EQ(Visual(lines[i]).toStdString(), visual.toStdString());
        qsizetype at = 0;
        for (std::size_t g = 0; g < lines[i].size(); ++g) {
            const Glyph& glyph = lines[i][g];
            ASSERT_LT(at, visual.size());
            const auto arabicAt = [&](std::size_t k) {
                return k < lines[i].size() && !lines[i][k].Character.isEmpty() && IsArabic(lines[i][k].Character[0]);
            };
            const bool fallback =
                IsArabic(visual[at]) || (visual[at] == u' ' && g > 0 && arabicAt(g - 1) && arabicAt(g + 1));
            EXPECT_EQ(glyph.Family.toStdString(),
                      (fallback ? QStringLiteral("DejaVu Sans") : FaceFamilyOf(memo.Font)).toStdString())
                << glyph.Name.toStdString();
            EXPECT_EQ(glyph.Weight, (memo.Style & kFontStyleBold) ? 700 : 400) << glyph.Name.toStdString();
            EXPECT_NE(glyph.Name.toStdString(), ".notdef");
            at += glyph.Character.size() + static_cast<qsizetype>(glyph.Marks.size());
        }
    }
}

} // namespace glyphlines
