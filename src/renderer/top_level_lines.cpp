#include "renderer/top_level_lines.h"


#include "renderer/html_text.h"
#include "renderer/open_elements.h"
#include "strings/ascii.h"
#include "strings/find_text.h"

namespace quelto {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

enum class ElementKind { normal, void_element, raw_text };

// Void elements have no end tag; raw-text elements hold text in which "<" starts no tag.
ElementKind element_kind(std::string_view name) {
  struct Known {
    std::string_view name;
    ElementKind kind;
  };
  static constexpr Known kKnown[] = {
      {"area", ElementKind::void_element},   {"base", ElementKind::void_element},
      {"br", ElementKind::void_element},     {"col", ElementKind::void_element},
      {"embed", ElementKind::void_element},  {"hr", ElementKind::void_element},
      {"img", ElementKind::void_element},    {"input", ElementKind::void_element},
      {"link", ElementKind::void_element},   {"meta", ElementKind::void_element},
      {"param", ElementKind::void_element},  {"source", ElementKind::void_element},
      {"track", ElementKind::void_element},  {"wbr", ElementKind::void_element},
      {"script", ElementKind::raw_text},     {"style", ElementKind::raw_text},
      {"textarea", ElementKind::raw_text},   {"title", ElementKind::raw_text},
  };
  for (const Known& known : kKnown) {
    if (known.name.size() == name.size() && same_tag_name(known.name, name)) return known.kind;
  }
  return ElementKind::normal;
}

// Offset of the "</name" that ends a raw-text element, letter case ignored; kNotFound when missing.
std::size_t find_end_tag(std::string_view body, std::string_view name, std::size_t from) {
  for (std::size_t at = body.find("</", from); at != kNotFound; at = body.find("</", at + 2)) {
    if (ascii_iequals(body.substr(at + 2, name.size()), name)) return at;
  }
  return kNotFound;
}

// Offset just past the tag name that starts at `at`.
std::size_t tag_name_end(std::string_view body, std::size_t at) {
  while (at < body.size() && is_tag_name_byte(body[at])) ++at;
  return at;
}

bool is_letter_at(std::string_view body, std::size_t at) { return at < body.size() && is_ascii_alpha(body[at]); }

// Whether the body spells `name` at `at`, byte for byte, followed by a byte that cannot continue it.
// Most tags passed over carry another name: their first byte tells, without a call to compare.
bool spells_name_at(std::string_view body, std::size_t at, std::string_view name) {
  const std::size_t end = at + name.size();
  return at < body.size() && body[at] == name[0] && body.substr(at, name.size()) == name &&
         (end >= body.size() || !is_tag_name_byte(body[end]));
}

// Offset just past the end tag that closes the element `name` whose contents start at `from`; kNotFound
// when it is never closed. For a body of the engine's own tags: they are balanced and no "<" stands
// in text or attribute values, so each "<" starts a tag or a comment and only names need reading.
// Elements of the same name nest (a component may take any name); all others are passed over.
std::size_t after_balanced_element(std::string_view body, std::string_view name, std::size_t from) {
  std::size_t depth = 1;
  for (std::size_t lt = find_any<'<'>(body, from); lt != kNotFound; lt = find_any<'<'>(body, lt + 1)) {
    const bool end_tag = body.substr(lt + 1, 1) == "/";
    const std::size_t name_start = lt + 1 + (end_tag ? 1 : 0);
    if (!spells_name_at(body, name_start, name)) continue;
    if (!end_tag) {
      ++depth;
    } else if (--depth == 0) {
      const std::size_t end = body.find('>', name_start + name.size());
      return end == kNotFound ? kNotFound : end + 1;
    }
  }
  return kNotFound;
}

// Where the search for the next "<" resumes after the one at `lt`: past its comment or tag, or, in a
// raw-text element, at its end tag; kNotFound when the rest of the body cannot be read.
std::size_t after_markup(std::string_view body, BodyMarkup markup, OpenElements& open, std::size_t lt) {
  if (is_letter_at(body, lt + 1)) {
    const std::size_t name_end = tag_name_end(body, lt + 2);
    // The engine escapes ">" in attribute values: its tags end at their first ">".
    const std::size_t end =
        markup == BodyMarkup::engine_only ? body.find('>', name_end) : find_tag_close(body, name_end);
    if (end == kNotFound) return kNotFound;
    const std::string_view name = body.substr(lt + 1, name_end - lt - 1);
    const ElementKind kind = element_kind(name);
    if (body[end - 1] == '/' || kind == ElementKind::void_element) return end + 1;
    // Of the engine's own tags the nesting after an element is that before it: no need to track it.
    // A raw-text element still ends at the first end tag of its name, as a browser reads it.
    if (markup == BodyMarkup::engine_only && kind == ElementKind::normal) {
      return after_balanced_element(body, name, end + 1);
    }
    open.open(name);
    return kind == ElementKind::raw_text ? find_end_tag(body, name, end + 1) : end + 1;
  }
  if (body.substr(lt + 1, 1) == "/" && is_letter_at(body, lt + 2)) {
    const std::size_t name_end = tag_name_end(body, lt + 3);
    open.close(body.substr(lt + 2, name_end - lt - 2));
    const std::size_t end = find_tag_close(body, name_end);
    return end == kNotFound ? kNotFound : end + 1;
  }
  if (body.substr(lt, 4) == "<!--") {
    const std::size_t end = find_text(body, "-->", lt + 4);
    return end == kNotFound ? kNotFound : end + 3;
  }
  return lt + 1;  // a literal "<"
}

}  // namespace

void for_each_top_level_line_start(std::string_view body, const std::function<bool(std::size_t)>& on_cut,
                                   BodyMarkup markup) {
  OpenElements open;
  for (std::size_t at = 0; at < body.size();) {
    const std::size_t lt = body.find('<', at);
    if (lt == kNotFound) return;
    if (open.empty() && lt > 0 && body[lt - 1] == '\n' && !on_cut(lt)) return;
    at = after_markup(body, markup, open, lt);
    if (at == kNotFound) return;
  }
}

}  // namespace quelto
