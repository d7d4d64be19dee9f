#pragma once
#include <cmath>

namespace orv {

/// ln 2 to the ten digits the luminance axes have always used: dividing a
/// natural logarithm by it gives stops. (Not std::log2: the last bits differ,
/// and stored curves and tables were made with this divisor.)
constexpr double kLn2 = 0.6931471806;

/// log2 x as the luminance axes compute it.
inline double Stops(double x) { return std::log(x) / kLn2; }

}  // namespace orv
