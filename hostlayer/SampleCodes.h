#pragma once
// 16-bit samples between fractions of white, file codes (0 … 65535) and the
// host range (0 … 32768), rounded alike wherever pictures are read and written.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "hostlayer/Document.h"

namespace orvhost {

/// `unit` in [0, 1], to the nearest 16-bit file code.
inline std::uint16_t Code16FromUnit(float unit) { return static_cast<std::uint16_t>(std::lround(unit * 65535.0f)); }
/// `unit` in [0, 1], to the nearest host sample.
inline std::uint16_t Host16FromUnit(float unit) { return static_cast<std::uint16_t>(std::lround(unit * kHostMax16)); }
inline float UnitFromCode16(std::uint16_t code) { return code / 65535.0f; }

inline std::uint16_t HostFromCode16(std::uint16_t code) { return Host16FromUnit(UnitFromCode16(code)); }
inline std::uint16_t CodeFromHost16(std::uint16_t host) { return Code16FromUnit(std::min(host / kHostMax16, 1.0f)); }

}  // namespace orvhost
