#pragma once

// Checks of an RTF document's structure that need no word processor: the braces of its groups,
// and the export's own RTF reader taking the whole document as one group.

#include "report/export/rpGML.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace rtftest {

// Braces outside escapes balance and never go below zero.
inline void ExpectBalancedBraces(const QByteArray& rtf)
{
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        if (rtf[i] == '}')
            --depth;
        ASSERT_GE(depth, 0) << "at " << i;
    }
    EXPECT_EQ(depth, 0);
}

// The RTF reader reads the document as one group with nothing but blanks after it.
inline void ExpectOneGroup(const TGmlRtf& tree)
{
    ASSERT_GE(tree.Root()->NodesCount(), 1);
    EXPECT_NE(dynamic_cast<TGmlRtfGroup*>(tree.Root()->Node(0)), nullptr);
    for (int i = 1; i < tree.Root()->NodesCount(); ++i)
        EXPECT_TRUE(tree.Root()->Node(i)->BodyText().trimmed().isEmpty());
}

inline void ExpectOneBalancedGroup(const QByteArray& rtf)
{
    ExpectBalancedBraces(rtf);
    const TGmlRtf tree(rtf);
    ExpectOneGroup(tree);
}

} // namespace rtftest
