#pragma once

// The words of a PDF file as poppler's pdftotext -bbox places them, for tests that read an
// export back the way a viewer shows it: page sizes and word boxes in points, y downwards.

#include "Subprocess.h"

#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct PdfWord {
    int page = 0; // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

struct PdfLayout {
    std::vector<std::pair<double, double>> pages; // width, height
    std::vector<PdfWord> words;
};

inline PdfLayout WordsOfPdf(const std::string& pdf)
{
    PdfLayout layout;
    std::string html;
    EXPECT_EQ(RunCommand("pdftotext -bbox '" + pdf + "' -", html), 0) << html;
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">"));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const QString text = QString::fromStdString(html);
    for (const QString& part : text.split(QStringLiteral("<page ")).mid(1)) {
        const QRegularExpressionMatch size = page.match(QStringLiteral("<page ") + part);
        layout.pages.emplace_back(size.captured(1).toDouble(), size.captured(2).toDouble());
        auto it = word.globalMatch(part);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            layout.words.push_back(PdfWord{static_cast<int>(layout.pages.size()), m.captured(1).toDouble(),
                                           m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                                           m.captured(5)});
        }
    }
    return layout;
}

// Every page of the document is a page of the report: `pages` sheets, and on sheet N its own
// footer "Страница N из M" once, at the bottom (below nine tenths of the sheet).
inline void ExpectPagesWithFootersAtTheBottom(const PdfLayout& layout, int pages)
{
    ASSERT_EQ(static_cast<int>(layout.pages.size()), pages);
    std::vector<int> footers(static_cast<size_t>(pages) + 1, 0);
    for (size_t i = 0; i + 2 < layout.words.size(); ++i) {
        const PdfWord& w = layout.words[i];
        if (w.text != QStringLiteral("Страница") || layout.words[i + 2].text != QStringLiteral("из"))
            continue;
        const int number = layout.words[i + 1].text.toInt();
        EXPECT_EQ(number, w.page) << "the footer of page " << number << " is on sheet " << w.page;
        EXPECT_GT(w.yMin, 0.9 * layout.pages[static_cast<size_t>(w.page) - 1].second)
            << "the footer of page " << number << " stands at " << w.yMin;
        if (number >= 1 && number <= pages)
            ++footers[static_cast<size_t>(number)];
    }
    for (int n = 1; n <= pages; ++n)
        EXPECT_EQ(footers[static_cast<size_t>(n)], 1) << "footers of page " << n;
}

} // namespace testsupport
