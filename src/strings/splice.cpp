#include "strings/splice.h"

#include <string.h>

#include <algorithm>

namespace quelto {
namespace {

// With every splice as long as what it replaces or longer, each kept part moves right by the growth
// of the splices before it: moving the parts from the back never overwrites one not yet moved.
void splice_growing(std::string& text, std::span<const Splice> splices) {
  std::size_t growth = 0;
  for (const Splice& splice : splices) growth += splice.text.size() - (splice.end - splice.start);
  const std::size_t old_size = text.size();
  text.resize(old_size + growth);
  char* const data = text.data();
  std::size_t write = text.size();
  std::size_t kept_end = old_size;
  for (std::size_t i = splices.size(); i-- > 0;) {
    const Splice& splice = splices[i];
    write -= kept_end - splice.end;
    memmove(data + write, data + splice.end, kept_end - splice.end);
    write -= splice.text.size();
    memcpy(data + write, splice.text.data(), splice.text.size());
    kept_end = splice.start;
  }
}

// With every splice as long as what it replaces or shorter, each kept part moves left: moving the
// parts from the front never overwrites one not yet moved.
void splice_shrinking(std::string& text, std::span<const Splice> splices) {
  char* const data = text.data();
  std::size_t write = splices.front().start;
  std::size_t kept_start = write;
  for (const Splice& splice : splices) {
    memmove(data + write, data + kept_start, splice.start - kept_start);
    write += splice.start - kept_start;
    memcpy(data + write, splice.text.data(), splice.text.size());
    write += splice.text.size();
    kept_start = splice.end;
  }
  memmove(data + write, data + kept_start, text.size() - kept_start);
  text.resize(write + text.size() - kept_start);
}

// Splices of both kinds: the text from the first one on is put together aside and written back.
void splice_mixed(std::string& text, std::span<const Splice> splices) {
  const std::size_t first = splices.front().start;
  std::string rest;
  std::size_t copied = first;
  for (const Splice& splice : splices) {
    rest.append(text, copied, splice.start - copied).append(splice.text);
    copied = splice.end;
  }
  rest.append(text, copied);
  text.resize(first);
  text += rest;
}

}  // namespace

void splice_text(std::string& text, std::span<const Splice> splices) {
  if (splices.empty()) return;
  const auto grows = [](const Splice& splice) { return splice.text.size() >= splice.end - splice.start; };
  if (std::all_of(splices.begin(), splices.end(), grows)) {
    splice_growing(text, splices);
  } else if (std::none_of(splices.begin(), splices.end(), grows)) {
    splice_shrinking(text, splices);
  } else {
    splice_mixed(text, splices);
  }
}

}  // namespace quelto
