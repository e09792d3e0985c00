#include "block_state.h"

namespace qolm {

void BlockParser::open_yaml(int component) {
  start_leaf(Leaf::Yaml, BlockType::YamlBlock);
  yaml_component_ = component;
}

// Whether a closing dash line follows the line now being read, so that an opening dash line
// really opens a YAML block: an unclosed block stays ordinary Markdown.
bool BlockParser::yaml_closes_after() {
  const auto size = static_cast<uint32_t>(text_.size());
  uint32_t pos = line_end_;
  while (pos < size) {
    if (text_[pos] == '\r') ++pos;
    if (pos < size && text_[pos] == '\n') ++pos;
    if (pos >= size) break;
    uint32_t end = pos;
    while (end < size && !is_line_end(text_[end])) ++end;
    if (dash_line_after_walk(pos, end)) return true;
    pos = end;
  }
  return false;
}

bool BlockParser::dash_line_after_walk(uint32_t begin, uint32_t end) {
  // Only lines holding "---" can close; the walk runs on those alone.
  if (text_.substr(begin, end - begin).find("---") == std::string_view::npos) return false;
  const uint32_t saved_end = line_end_;
  line_end_ = end;
  const Walk w = walk_containers(begin);
  const Cursor ns = first_nonspace(w.cursor);
  const bool closes = ns.pos < end && ns.col - w.cursor.col < 4 && is_yaml_dash_line(text_, ns.pos, end);
  line_end_ = saved_end;
  return closes;
}

}  // namespace qolm
