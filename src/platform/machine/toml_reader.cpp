/*
 * Checks and converts the values of one parsed TOML table. An absent key or table yields nullopt
 * or the fallback, while a key that is there with a wrong type or value throws MachineError.
 * IntegerInRange and Choice build on Integer and Text, which ask Has first because Node
 * dereferences its lookup unchecked. The table is held by a bare pointer, so the parsed document
 * must outlive the reader.
 */
#include "platform/machine/toml_reader.h"

#include <algorithm>

#include "platform/machine/machine_error.h"
#include "platform/machine/value_parsers.h"

namespace zv::machine {

std::string_view TomlTypeName(toml::node_type type) {
  switch (type) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a floating-point number";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

void TomlReader::Fail(std::string_view key, const std::string& what) const {
  throw MachineError(file_.string() + ": " + where_ + " " + std::string(key) + ": " + what);
}

void TomlReader::WrongType(std::string_view key, std::string_view expected) const {
  Fail(key, "expected " + std::string(expected) + ", got " + std::string(TomlTypeName(Node(key).type())));
}

void TomlReader::RefuseUnknownKeys(std::initializer_list<std::string_view> known) const {
  if (table_ == nullptr) return;
  for (const auto& [key, node] : *table_) {
    // Names compare by exact case, and the first stranger ends the check, so a message covers one
    // key.
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
      throw MachineError(file_.string() + ": " + where_ + ": unknown key " + Quoted(key.str()));
    }
  }
}

std::optional<std::string> TomlReader::Text(std::string_view key) const {
  if (!Has(key)) return std::nullopt;
  const auto* text = Node(key).as_string();
  // WrongType does not return, so the pointer is not null past this line.
  if (text == nullptr) WrongType(key, "a string");
  // A NUL would cut a path short behind the user's back.
  if (text->get().find('\0') != std::string::npos) Fail(key, "contains a NUL character");
  return text->get();
}

std::optional<int64_t> TomlReader::Integer(std::string_view key) const {
  if (!Has(key)) return std::nullopt;
  // Nothing is converted: 0x80 is a TOML integer and gives 128, while 2.0 or "2" is refused.
  const auto* number = Node(key).as_integer();
  if (number == nullptr) WrongType(key, "an integer");
  return number->get();
}

std::optional<bool> TomlReader::Flag(std::string_view key) const {
  if (!Has(key)) return std::nullopt;
  const auto* flag = Node(key).as_boolean();
  if (flag == nullptr) WrongType(key, "true or false");
  return flag->get();
}

int64_t TomlReader::IntegerInRange(std::string_view key, int64_t low, int64_t high,
                                   int64_t fallback) const {
  const auto value = Integer(key);
  // The fallback is returned without a range check; both limits themselves are accepted.
  if (!value) return fallback;
  if (*value < low || *value > high) {
    Fail(key, std::to_string(*value) + " is out of range (" + std::to_string(low) + "-" +
                  std::to_string(high) + ")");
  }
  return *value;
}

std::size_t TomlReader::Choice(std::string_view key, std::initializer_list<std::string_view> names,
                               std::size_t fallback) const {
  const auto value = Text(key);
  if (!value) return fallback;
  const auto found = std::find(names.begin(), names.end(), *value);
  // The index follows the order of names: for a, b, c the text "c" gives 2, so reordering a
  // caller's list changes its results.
  if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
  std::string list;
  for (std::string_view name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  Fail(key, Quoted(*value) + " is not one of " + list);
}

}  // namespace zv::machine
