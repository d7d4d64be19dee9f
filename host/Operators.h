#pragma once
// The three operators as every side names them. The index is the tab's place
// in the dialog and orv::OperatorKind's value; the name is what the command
// line, the settings' "Active" member and a script use; the code is what a
// host hands the plug-in in the first byte of the parameters handle.
#include <cstdint>
#include <string_view>

#include "host/HostInterface.h"

namespace orv {

constexpr int kOperatorCount = 3;
constexpr const char* kOperatorNames[kOperatorCount] = {"Simplex", "Receptor", "Compressor"};

/// The index of an exact name, or −1.
inline int OperatorIndex(std::string_view name) {
  for (int i = 0; i < kOperatorCount; ++i)
    if (name == kOperatorNames[i]) return i;
  return -1;
}

/// The parameters-handle code of an operator index.
constexpr std::uint8_t OperatorCode(int index) { return static_cast<std::uint8_t>(kOrvOperatorSimplex + index); }

/// The operator index of a parameters-handle code, or −1 (unset or unknown).
constexpr int OperatorOfCode(int code) {
  return code >= kOrvOperatorSimplex && code < kOrvOperatorSimplex + kOperatorCount ? code - kOrvOperatorSimplex : -1;
}

}  // namespace orv
