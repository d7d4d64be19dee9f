#pragma once
// Typed access to the members of a settings object: reals are taken only as
// reals and integers only as integers, so a member of another type counts as
// absent. Low in the tree so that every owner of settings can read its own.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

namespace orv {

using SettingsObject = nlohmann::ordered_json;

std::optional<double> RealMember(const SettingsObject& object, const char* key);
/// A real member brought into [low, high]: a hand-edited file may hold any
/// number, the widgets and the numerics only their range.
std::optional<double> RealMemberIn(const SettingsObject& object, const char* key, double low, double high);
std::optional<int64_t> IntegerMember(const SettingsObject& object, const char* key);
std::optional<std::string> StringMember(const SettingsObject& object, const char* key);
const SettingsObject* ObjectMember(const SettingsObject& object, const char* key);

/// Sets a member at the end of the object (removing it first), so members keep
/// the order they are written in.
template <class Value>
void AppendMember(SettingsObject& object, const char* key, Value&& value) {
  object.erase(key);
  object[key] = std::forward<Value>(value);
}

}  // namespace orv
