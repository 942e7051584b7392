#pragma once

// The designer's units in page units (report pixels, 96 per inch): its rulers, grid and sizes.
// Per millimetre, centimetre, tenth of an inch, inch and character cell.
inline constexpr double rp01cm = 3.77953;
inline constexpr double rp1cm = 37.7953;
inline constexpr double rp01in = 9.6;
inline constexpr int rp1in = 96;
inline constexpr double rp1CharX = 9.6;
inline constexpr int rp1CharY = 17;
