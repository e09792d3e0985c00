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

void splice_into_copy(std::string& text, std::span<const Splice> splices) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Splice& splice : splices) {
    out.append(text, copied, splice.start - copied).append(splice.text);
    copied = splice.end;
  }
  out.append(text, copied);
  text = std::move(out);
}

}  // namespace

void splice_text(std::string& text, std::span<const Splice> splices) {
  const bool growing = std::all_of(splices.begin(), splices.end(),
                                   [](const Splice& splice) { return splice.text.size() >= splice.end - splice.start; });
  if (growing) {
    splice_growing(text, splices);
  } else {
    splice_into_copy(text, splices);
  }
}

}  // namespace quelto
