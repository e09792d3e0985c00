/*
 * Splits an attribute's raw text into typed parts (plain text, entity references, NUL bytes) and
 * stores the result in reusable memory blocks. build collects the parts in scratch buffers, then
 * copies them into one piece of room from take. The returned attribute points into that room, so
 * it holds until clear lets the blocks be filled again.
 */
#include "text_attribute.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <functional>

#include "char_class.h"

namespace qolm {

// Returns the length from "&" through ";", or 0. "&amp;" gives 5; "&#12345678;" gives 0, because
// after seven digits the next byte is not ";". Names are checked by shape, not against a list.
size_t match_entity(std::string_view text, size_t pos) {
  size_t p = pos + 1;
  size_t min_length = 1;
  size_t max_length;
  bool (*accepts)(char);
  if (p < text.size() && text[p] == '#') {
    ++p;
    if (p < text.size() && (text[p] == 'x' || text[p] == 'X')) {
      ++p;
      max_length = 6;
      accepts = [](char c) { return is_hex_digit(c); };
    } else {
      max_length = 7;
      accepts = [](char c) { return is_ascii_digit(c); };
    }
  } else {
    if (p >= text.size() || !is_ascii_letter(text[p])) return 0;
    min_length = 2;
    max_length = 48;
    accepts = [](char c) { return is_ascii_alnum(c); };
  }
  const size_t begin = p;
  while (p < text.size() && p - begin < max_length && accepts(text[p])) ++p;
  if (p - begin < min_length || p >= text.size() || text[p] != ';') return 0;
  return p + 1 - pos;
}

// Takes no room: the shared one-entry table still gives the end offset 0 that readers of starts
// expect.
TextAttribute AttributeStore::empty() {
  static constexpr uint32_t kNoParts[] = {0};
  return TextAttribute{nullptr, 0, nullptr, kNoParts};
}

// For a\*b&amp; with escapes processed, the data is a*b&amp;, the kinds are plain text and entity,
// and the starts are 0, 3 and 8. Part n runs from starts[n] to starts[n + 1].
TextAttribute AttributeStore::build(std::string_view raw, bool keep_escapes) {
  if (raw.empty()) return empty();
  data_.clear();
  kinds_.clear();
  starts_.clear();
  auto start_part = [this](TextType kind) {
    // Neighbouring plain pieces merge into one part; entities and NULs get a part of their own.
    if (kinds_.empty() || kinds_.back() != kind || kind != TextType::PlainText) {
      kinds_.push_back(kind);
      starts_.push_back(static_cast<uint32_t>(data_.size()));
    }
  };
  size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    size_t entity = 0;
    if (c == '\\' && !keep_escapes && i + 1 < raw.size() && (is_ascii_punct(raw[i + 1]) || is_line_end(raw[i + 1]))) {
      start_part(TextType::PlainText);
      data_ += raw[i + 1];
      i += 2;
    } else if (c == '&' && (entity = match_entity(raw, i)) != 0) {
      start_part(TextType::EntityRef);
      data_.append(raw.substr(i, entity));
      i += entity;
    } else if (c == '\0') {
      start_part(TextType::NulChar);
      data_ += c;
      ++i;
    } else {
      // Plain bytes up to the next one that may start an escape, an entity or a NUL.
      size_t end = i + 1;
      while (end < raw.size() && raw[end] != '\\' && raw[end] != '&' && raw[end] != '\0') ++end;
      // A backslash or "&" that began nothing also lands here as plain text; the search starts one
      // byte later, so the loop moves on.
      start_part(TextType::PlainText);
      data_.append(raw.substr(i, end - i));
      i = end;
    }
  }
  starts_.push_back(static_cast<uint32_t>(data_.size()));
  // One start a part and one more, the data's size; parts are never empty.
  assert(starts_.size() == kinds_.size() + 1 && starts_.front() == 0);
  assert(std::adjacent_find(starts_.begin(), starts_.end(), std::greater_equal<>()) == starts_.end());
  // Part tables first: the room is 8-byte aligned and the tables hold 4-byte numbers.
  const size_t starts_bytes = starts_.size() * sizeof(uint32_t);
  const size_t kinds_bytes = kinds_.size() * sizeof(TextType);
  std::byte* room = take(starts_bytes + kinds_bytes + data_.size());
  auto* starts = reinterpret_cast<uint32_t*>(room);
  auto* kinds = reinterpret_cast<TextType*>(room + starts_bytes);
  auto* data = reinterpret_cast<char*>(room + starts_bytes + kinds_bytes);
  std::copy(starts_.begin(), starts_.end(), starts);
  std::copy(kinds_.begin(), kinds_.end(), kinds);
  std::copy(data_.begin(), data_.end(), data);
  return TextAttribute{data, static_cast<uint32_t>(data_.size()), kinds, starts};
}

// Sizes round up to a multiple of 8 (13 becomes 16), which keeps the next room aligned. Room left
// in a block that is too small is passed over until clear.
std::byte* AttributeStore::take(size_t size) {
  constexpr size_t kFirstBlock = 64;
  constexpr size_t kLargestBlock = 64 * 1024;
  size = (size + 7) & ~size_t{7};
  while (current_ < blocks_.size() && used_ + size > blocks_[current_].size) {
    ++current_;
    used_ = 0;
  }
  if (current_ == blocks_.size()) {
    // Blocks double up to a limit; an attribute larger than that gets a block of its own size.
    const size_t grown = blocks_.empty() ? kFirstBlock : std::min(kLargestBlock, blocks_.back().size * 2);
    const size_t block_size = std::max(size, grown);
    // Growing the list moves only the owning pointers, so rooms handed out earlier stay where they
    // are.
    blocks_.push_back({std::make_unique_for_overwrite<std::byte[]>(block_size), block_size});
    used_ = 0;
  }
  std::byte* room = blocks_[current_].room.get() + used_;
  used_ += size;
  assert(used_ <= blocks_[current_].size && reinterpret_cast<uintptr_t>(room) % 8 == 0);
  return room;
}

// Keeps the blocks for reuse; attributes built before this call must no longer be read once build
// runs again.
void AttributeStore::clear() {
  current_ = 0;
  used_ = 0;
}

}  // namespace qolm
