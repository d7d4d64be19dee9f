/*
 * Reads one member of a settings object by type. Each lookup gives nothing, or null, when the
 * value is not an object, the key is missing or the member has another type, so the caller keeps
 * its default.
 */
#include "platform/SettingsMembers.h"

#include <algorithm>

namespace orv {

std::optional<double> RealMember(const SettingsObject& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  // Only a stored real counts: an integer such as 1 is refused where 1.0 would be read.
  if (it == object.end() || !it->is_number_float()) return std::nullopt;
  return it->get<double>();
}

std::optional<double> RealMemberIn(const SettingsObject& object, const char* key, double low, double high) {
  const auto value = RealMember(object, key);
  if (!value) return std::nullopt;
  // std::clamp needs low <= high; with 0 and 1, a stored 1.5 reads as 1.0.
  return std::clamp(*value, low, high);
}

std::optional<int64_t> IntegerMember(const SettingsObject& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

std::optional<std::string> StringMember(const SettingsObject& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

const SettingsObject* ObjectMember(const SettingsObject& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  // The pointer points into `object` and stays valid only while that object is alive and
  // unchanged.
  return it == object.end() || !it->is_object() ? nullptr : &*it;
}

}  // namespace orv
