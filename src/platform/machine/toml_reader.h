// Reading one table of machine.toml with messages that say where: every
// refusal names the file, the table and the key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.h>

namespace zv::machine {

class TomlReader {
 public:
  // `where` is how a message names the table: "[bios]", "[[disk]] #2".
  // No table stands for one that is absent: every key takes its default.
  TomlReader(const std::filesystem::path& file, std::string where, const toml::table* table)
      : file_(file), where_(std::move(where)), table_(table) {}

  // A typo should not pass silently: every key must be one of these.
  void RefuseUnknownKeys(std::initializer_list<std::string_view> known) const;

  bool Has(std::string_view key) const { return table_ != nullptr && table_->contains(key); }
  std::optional<std::string> Text(std::string_view key) const;
  std::optional<int64_t> Integer(std::string_view key) const;
  std::optional<bool> Flag(std::string_view key) const;

  // An integer from `low` to `high`, or `fallback` when the key is absent.
  int64_t IntegerInRange(std::string_view key, int64_t low, int64_t high, int64_t fallback) const;

  // One of `names` (index into it), or `fallback` when the key is absent.
  std::size_t Choice(std::string_view key, std::initializer_list<std::string_view> names,
                     std::size_t fallback) const;

  [[noreturn]] void Fail(std::string_view key, const std::string& what) const;

  const std::filesystem::path& file() const { return file_; }
  const std::string& where() const { return where_; }

 private:
  const toml::node& Node(std::string_view key) const { return *table_->get(key); }
  [[noreturn]] void WrongType(std::string_view key, std::string_view expected) const;

  std::filesystem::path file_;
  std::string where_;
  const toml::table* table_;
};

// What a message calls a node's type: "a string", "an integer", ...
std::string_view TomlTypeName(toml::node_type type);

}  // namespace zv::machine
