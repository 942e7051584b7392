/*
 * Paper sizes are answered from one fixed table: PaperSizes hands out the whole table, and the
 * portrait lookup scans it and turns tenths of a millimetre into millimetres. The orientation
 * lookup builds on the portrait one, refusing page-own codes first and then exchanging the sides
 * for landscape.
 */
#include "rpPaperSizes.h"

namespace {

// Codes ascend but 48 and 49 are absent, so a code is not its index: each lookup searches by Code.
constexpr TrpPaperSize kPaperSizes[] = {
    {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},  {6, 1397, 2159},
    {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970}, {11, 1480, 2100}, {12, 2500, 3540},
    {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556}, {17, 2794, 4318}, {18, 2159, 2794},
    {19, 984, 2254},  {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794}, {23, 1270, 2921}, {24, 4318, 5588},
    {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250}, {36, 1100, 2300},
    {37, 984, 1905},  {38, 920, 1651},  {39, 3778, 2794}, {40, 2159, 3048}, {41, 2159, 3302}, {42, 2500, 3530},
    {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794}, {47, 2200, 2200}, {50, 2355, 3048},
    {51, 2355, 3810}, {52, 2969, 4572}, {53, 2354, 3223}, {54, 2101, 2794}, {55, 2100, 2970}, {56, 2355, 3048},
    {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100}, {62, 1820, 2570},
    {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200}, {68, 3220, 4450},
};

// Keeps the table in step with the count of 66 that the header gives.
static_assert(std::size(kPaperSizes) == 66);

} // namespace

std::span<const TrpPaperSize> PaperSizes()
{
    return kPaperSizes;
}

bool LookupPaperDimensions(int32_t code, double& width, double& height)
{
    for (const TrpPaperSize& paper : kPaperSizes) {
        if (paper.Code == code) {
            // Tenths become millimetres, for example 2100 becomes 210.0.
            width = paper.Width / 10.0;
            height = paper.Height / 10.0;
            return true;
        }
    }
    return false;
}

bool LookupPaperDimensions(int32_t code, bool landscape, double& width, double& height)
{
    double paperWidth = 0;
    double paperHeight = 0;
    // Codes from kPaperCustom up stand for a page's own size, so they return false with width and
    // height untouched.
    if (code >= kPaperCustom || !LookupPaperDimensions(code, paperWidth, paperHeight))
        return false;
    // For example, code 9 (2100 by 2970) in landscape gives a width of 297.0 and a height of
    // 210.0.
    width = landscape ? paperHeight : paperWidth;
    height = landscape ? paperWidth : paperHeight;
    return true;
}
