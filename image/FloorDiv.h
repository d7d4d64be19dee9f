#pragma once
#include <cstdint>

namespace orv {
namespace detail {

/// a / b rounded towards minus infinity (b != 0).
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace detail
}  // namespace orv
