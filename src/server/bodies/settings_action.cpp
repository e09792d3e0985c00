// SettingsAction is a tagged choice whose tag may come after the members it selects, so it has its own
// reader: the members beside `action` are read first and judged once the action is known.
#include <array>
#include <fmt/format.h>
#include <vector>

#include "json/messages.h"
#include "server/bodies/settings_bodies.h"

namespace quelto::json {

namespace {

using Kind = SettingsAction::Kind;

constexpr std::string_view kExpected = "internally tagged enum SettingsAction";
// The position of a name is the numeric value of its Kind, and casts go both ways between them:
// "set_default" is at index 2, as is Kind::set_default. A name added or moved here needs the same
// change in the enum.
constexpr std::array<std::string_view, 9> kActionNames = {
    "install_ctx", "uninstall_ctx", "set_default",      "unset_default", "set_history",
    "set_favorites", "set_files",   "set_link_preview", "set_tabs"};

// Relies on the switch actions being the last enumerators, from set_history on. A kind without
// `enabled` must be placed before set_history, or it would be asked for that member.
bool is_switch(Kind kind) { return kind >= Kind::set_history; }

std::string_view action_name(Kind kind) { return kActionNames[static_cast<std::size_t>(kind)]; }

std::string unknown_variant(std::string_view name) {
  std::string expected;
  for (auto known : kActionNames) expected += fmt::format("{}`{}`", expected.empty() ? "" : ", ", known);
  return fmt::format("unknown variant `{}`, expected one of {}", name, expected);
}

// Writes `kind` only when a name matches; a value of another type or an unknown name makes the
// reader fail and leaves `kind` as it was.
bool read_tag(Reader& reader, Kind& kind) {
  if (reader.peek() != Token::string) return reader.fail_invalid_type("variant identifier");
  auto name = reader.read_string("variant identifier");
  if (!name) return false;
  for (std::size_t i = 0; i < kActionNames.size(); ++i) {
    if (kActionNames[i] == *name) {
      kind = static_cast<Kind>(i);
      return true;
    }
  }
  return reader.fail_data(unknown_variant(*name));
}

// An `enabled` member met before the action is known: its value, or how to describe what it held.
struct EnabledMember {
  // After a successful read either `value` is set, for a boolean, or `found` holds the description
  // of another type for a later error message.
  std::optional<bool> value;
  std::string found;
};

// False means that the reading itself failed. A value of the wrong type still counts as read,
// since only a switch action cares: {"enabled": 5, "action": "set_default"} is accepted, while the
// same 5 with "set_tabs" is refused once the action is known.
bool read_enabled_member(Reader& reader, EnabledMember& member) {
  switch (reader.peek()) {
    case Token::boolean: {
      auto value = reader.read_bool();
      member.value = value;
      return value.has_value();
    }
    case Token::number: {
      auto number = reader.read_number("a boolean");
      if (number) member.found = number->describe();
      return number.has_value();
    }
    case Token::string: {
      auto text = reader.read_string();
      if (text) member.found = "string " + quote_for_message(*text);
      return text.has_value();
    }
    case Token::null:
      member.found = "null";
      return reader.read_null("a boolean");
    case Token::array:
      member.found = "sequence";
      return reader.skip_value();
    default:
      member.found = "map";
      return reader.skip_value();
  }
}

// Gathers the members in whatever order they come, then judges them. Members with other names are
// skipped, not refused.
bool read_object_form(Reader& reader, SettingsAction& out) {
  std::optional<Kind> kind;
  std::vector<EnabledMember> enabled;
  while (auto key = reader.next_key()) {
    if (*key == "action") {
      // A second `action` fails at once, whereas a repeated `enabled` is only kept in the vector,
      // because it matters just for switch actions.
      if (kind) return reader.fail_data_in_container(duplicate_field("action"));
      Kind tag{};
      if (!read_tag(reader, tag)) return false;
      kind = tag;
    } else if (*key == "enabled") {
      if (!read_enabled_member(reader, enabled.emplace_back())) return false;
    } else if (!reader.skip_value()) {
      return false;
    }
  }
  // next_key also ends the loop when the reader has failed, so this check must come first;
  // otherwise broken input would be reported as a missing action.
  if (reader.failed()) return false;
  if (!kind) return reader.fail_data(missing_field("action"));
  out.kind = *kind;
  // For these actions `out.enabled` is not touched, whatever `enabled` members the object held.
  if (!is_switch(*kind)) return true;
  // The members were read already, so these failures name no path.
  if (enabled.empty()) return reader.fail_data(missing_field("enabled"));
  // The type of the first `enabled` is judged before the count, so an `enabled` of 1 followed by
  // one of true is reported as a wrong type, not as a duplicate.
  if (!enabled.front().value) return reader.fail_data(invalid_type(enabled.front().found, "a boolean"));
  if (enabled.size() > 1) return reader.fail_data(duplicate_field("enabled"));
  out.enabled = *enabled.front().value;
  return true;
}

bool read_array_form(Reader& reader, SettingsAction& out) {
  // An empty array counts as a missing action, but if the reader had already failed its own error
  // is kept.
  if (!reader.next_element()) return !reader.failed() && reader.fail_data(missing_field("action"));
  if (!read_tag(reader, out.kind)) return false;
  if (is_switch(out.kind)) {
    if (!reader.next_element()) {
      if (reader.failed()) return false;
      auto expected = fmt::format("struct variant SettingsAction::{} with 1 element", action_name(out.kind));
      // The length leaves out the tag: ["set_tabs"] is reported as 0 elements where 1 was
      // expected.
      return reader.fail_data(invalid_length(0, expected));
    }
    if (reader.peek() != Token::boolean) return reader.fail_invalid_type("a boolean");
    auto value = reader.read_bool();
    if (!value) return false;
    out.enabled = *value;
  }
  // Counts what is left after the tag and, for a switch, its boolean: ["set_default", 1, 2] gives
  // 2. The rest is read to the end before failing, so that the message can name the count.
  std::size_t extra = 0;
  while (reader.next_element()) {
    ++extra;
    if (!reader.skip_value()) return false;
  }
  if (reader.failed()) return false;
  if (extra == 0) return true;
  return reader.fail_data(
      invalid_length(extra, is_switch(out.kind) ? "1 element in sequence" : "0 elements in sequence"));
}

}  // namespace

// Accepts both {"action": "set_tabs", "enabled": true} and ["set_tabs", true]. On failure `out`
// may already hold the new kind, so use it only when this returns true.
bool Codec<SettingsAction>::read(Reader& reader, SettingsAction& out) {
  switch (reader.peek()) {
    case Token::object: return reader.begin_object(kExpected) && read_object_form(reader, out);
    case Token::array: return reader.begin_array(kExpected) && read_array_form(reader, out);
    default: return reader.fail_invalid_type(kExpected);
  }
}

}  // namespace quelto::json
