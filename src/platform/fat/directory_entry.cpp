/*
 * Translates directory slots to and from `Entry`, and space-padded 8+3 names to and from dotted
 * text. DecodeSlot takes the bytes as they are, without looking at what kind of slot they form, so
 * KindOfSlot has to be asked first.
 */
#include "platform/fat/directory_entry.h"

#include <algorithm>
#include <string_view>

namespace zv::fat {
namespace {

uint16_t Word(std::span<const uint8_t> s, size_t at) { return static_cast<uint16_t>(s[at] | s[at + 1] << 8); }
void PutWord(std::span<uint8_t> s, size_t at, uint32_t value) {
  s[at] = static_cast<uint8_t>(value & 0xFF);
  s[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

SlotKind KindOfSlot(std::span<const uint8_t> bytes) {
  if (bytes[slot::Name] == slot::EndMark) return SlotKind::End;
  if (bytes[slot::Name] == slot::Deleted) return SlotKind::Free;
  const uint8_t attributes = bytes[slot::Attributes];
  // Tested before the volume bit, because a long-name slot has that bit set too and would pass for
  // a label. The mask drops the two top attribute bits.
  if ((attributes & 0x3F) == slot::LongNameAttributes) return SlotKind::LongName;
  if ((attributes & attribute::Volume) != 0) return SlotKind::VolumeLabel;
  if (bytes[0] == '.') return SlotKind::Dot;
  return SlotKind::Used;
}

Entry DecodeSlot(std::span<const uint8_t> bytes, bool fat32) {
  Entry entry;
  std::copy_n(bytes.begin() + slot::Name, entry.name.size(), entry.name.begin());
  // A first byte of E5h marks a deleted slot, so a name that really begins with it is stored with
  // 05h there; EncodeSlot makes the opposite swap.
  if (static_cast<uint8_t>(entry.name[0]) == slot::KanjiE5) entry.name[0] = static_cast<char>(slot::Deleted);
  entry.attributes = bytes[slot::Attributes];
  entry.time = Word(bytes, slot::Time);
  entry.date = Word(bytes, slot::Date);
  entry.cluster = Word(bytes, slot::ClusterLow);
  if (fat32) entry.cluster |= uint32_t{Word(bytes, slot::ClusterHigh)} << 16;
  entry.size = Word(bytes, slot::Size) | uint32_t{Word(bytes, slot::Size + 2)} << 16;
  return entry;
}

// Only the fields of `Entry` are written. The slot's other bytes, including the high cluster word
// when `fat32` is false, keep what `bytes` already held.
void EncodeSlot(const Entry& entry, std::span<uint8_t> bytes, bool fat32) {
  std::copy(entry.name.begin(), entry.name.end(), bytes.begin() + slot::Name);
  if (bytes[slot::Name] == slot::Deleted) bytes[slot::Name] = slot::KanjiE5;
  bytes[slot::Attributes] = entry.attributes;
  PutWord(bytes, slot::Time, entry.time);
  PutWord(bytes, slot::Date, entry.date);
  PutWord(bytes, slot::ClusterLow, entry.cluster & 0xFFFF);
  if (fat32) PutWord(bytes, slot::ClusterHigh, entry.cluster >> 16);
  PutWord(bytes, slot::Size, entry.size & 0xFFFF);
  PutWord(bytes, slot::Size + 2, entry.size >> 16);
}

std::string NameText(const ShortName& name) {
  std::string_view base(name.data(), 8);
  std::string_view extension(name.data() + 8, 3);
  // For a part that is all spaces the search gives npos, and adding 1 wraps it to 0, which leaves
  // the part empty.
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  extension = extension.substr(0, extension.find_last_not_of(' ') + 1);
  std::string text(base);
  if (!extension.empty()) {
    text.push_back('.');
    text += extension;
  }
  return text;
}

// Splits at the first dot and cuts the parts to 8 and 3 characters without changing case:
// "readme.text" gives "readme", two spaces and "tex".
ShortName ShortNameOf(std::string_view text) {
  ShortName name;
  name.fill(' ');
  const size_t dot = text.find('.');
  std::string_view base = text.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  std::copy_n(base.begin(), std::min<size_t>(base.size(), 8), name.begin());
  std::copy_n(extension.begin(), std::min<size_t>(extension.size(), 3), name.begin() + 8);
  return name;
}

}  // namespace zv::fat
