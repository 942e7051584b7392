#pragma once

// Page units per millimetre (96 per inch), the designer's grid step: the number the designer
// tests measure positions, sizes and drags in.
inline constexpr double kMm = 3.77953;
