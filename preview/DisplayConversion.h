#pragma once
// Linear RGB (0 … 65535 scale) to 8-bit screen RGB:
//   v = 0                                     c ≤ low (and NaN)
//   v = 65535                                 c ≥ high
//   v = ⌊(c − low) / (high − low) · 65535⌋    otherwise
// then, with a display transform, the 16-bit pixel goes through it; the screen
// byte is the high byte of each 16-bit component.
#include <lcms2.h>

#include <cstdint>
#include <vector>

namespace orv {

/// The 16-bit level of linear component c between low (black) and high (white).
std::uint16_t DisplayLevel(double c, double low, double high);

/// Converts n interleaved RGB pixels of `rgb` into 3n bytes at `out`; `scratch`
/// is working space (resized as needed). A null transform keeps the levels as
/// they are.
void ToDisplayLine(const float* rgb, int n, double low, double high, cmsHTRANSFORM transform,
                   std::vector<std::uint16_t>& scratch, unsigned char* out);

}  // namespace orv
