/*
 * Pins the JSON form of the stored records by reading text into a typed value and writing it back.
 * A table drives most of it: each row carries the reader for its type, the input, and either the
 * normalized output or the exact error text. The later tests cover the named readers, the writers
 * of the extension state and the version field that opens a stored object.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/editor_mode_config.h"
#include "records/ext_state.h"
#include "records/feedback_attachment.h"
#include "records/library_entries.h"
#include "records/session_tab.h"
#include "records/version_field.h"

namespace quelto {
namespace {

// Reads a record and writes it back compact: the written text, or "error: " and the read error.
template <class T>
std::string reread(std::string_view text) {
  // The whole text has to be one document; anything after it is a read error, which comes back as
  // text so that good and bad rows compare alike.
  const auto value = json::decode_document<T>(text);
  if (!value) return "error: " + value.error().text();
  return json::to_json_compact(*value).value();
}

struct RecordCase {
  // A plain function pointer lets rows for different record types share one table, since each
  // instantiation of the template has the same signature.
  std::string (*reread)(std::string_view);
  std::string input;
  std::string expected;
};

TEST(PersistedRecords, ReadAndWriteBack) {
  // A record may come as an object or as an array of its fields in order, and is written as an
  // object. Unknown fields are dropped. A field named twice in a record is an error, but in a map
  // the last entry for a key wins, so "b.md" ends with y 0.0. Maps are written in key order. An
  // absent optional field takes its default, while null passes only where the field can be empty.
  // Columns count from 1: in [{"path":"a"}] the missing field is reported at 13, the object's
  // closing brace.
  const std::vector<RecordCase> cases = {
      {reread<std::vector<HistoryEntry>>, R"([["C:\\a.md",1700000000],{"x":1,"last_open":-5,"path":"b"}])",
       R"([{"path":"C:\\a.md","last_open":1700000000},{"path":"b","last_open":-5}])"},
      {reread<std::vector<HistoryEntry>>, R"([{"path":"a"}])", "error: [0]: missing field `last_open` at line 1 column 13"},
      {reread<std::vector<HistoryEntry>>, R"([["a"]])",
       "error: [0]: invalid length 1, expected struct HistoryEntry with 2 elements at line 1 column 6"},
      {reread<std::vector<HistoryEntry>>, R"([["a",1,2]])", "error: trailing characters at line 1 column 9"},
      {reread<std::vector<HistoryEntry>>, R"([{"path":"a","path":"b","last_open":1}])",
       "error: [0]: duplicate field `path` at line 1 column 19"},
      {reread<std::vector<FavoriteEntry>>, R"([{"path":"d","added_at":3},["e",4,"dir"],["f",5]])",
       R"([{"path":"d","added_at":3,"kind":"file"},{"path":"e","added_at":4,"kind":"dir"},{"path":"f","added_at":5,"kind":"file"}])"},
      {reread<Positions>, R"({"b.md":{"y":120,"ratio":0.5,"updated_at":9},"a.md":[1.5,1,2],"b.md":[0,0,1]})",
       R"({"a.md":{"y":1.5,"ratio":1.0,"updated_at":2},"b.md":{"y":0.0,"ratio":0.0,"updated_at":1}})"},
      {reread<Positions>, R"({"a.md":{"y":120,"ratio":0.5,"updated_at":1.0}})",
       "error: a.md.updated_at: invalid type: floating point `1.0`, expected i64 at line 1 column 45"},
      {reread<SessionTab>, R"({"path":"a.md","locked":true,"color":null,"pinned":1})",
       R"({"path":"a.md","locked":true,"color":null})"},
      {reread<SessionTab>, R"(["a.md",false,"red"])", R"({"path":"a.md","locked":false,"color":"red"})"},
      {reread<SessionTab>, R"(["a.md",false])", R"({"path":"a.md","locked":false,"color":null})"},
      {reread<SessionTab>, R"({"path":"a.md"})", "error: missing field `locked` at line 1 column 15"},
      {reread<ExtEntries>, R"({"b":{},"a":{"enabled":false,"settings":{"z":1,"k":[true]},"x":"gone"}})",
       R"({"a":{"enabled":false,"settings":{"k":[true],"z":1},"last_error":"","installed_at":0,"installed_version":"",)"
       R"("installed_sha256":"","revoked":""},"b":{"enabled":true,"settings":{},"last_error":"","installed_at":0,)"
       R"("installed_version":"","installed_sha256":"","revoked":""}})"},
      {reread<ExtEntries>, R"({"a":{"last_error":null}})",
       "error: a.last_error: invalid type: null, expected a string at line 1 column 23"},
      {reread<EditorModeConfig>, R"({"snippets":{"b":"2","a":"1"},"split_width":null,"old":true})",
       R"({"snippets":{"a":"1","b":"2"},"split_width":null})"},
      {reread<EditorModeConfig>, R"([{"s":"x"},320])", R"({"snippets":{"s":"x"},"split_width":320})"},
      {reread<EditorModeConfig>, "[]", R"({"snippets":{},"split_width":null})"},
      {reread<EditorModeConfig>, R"({"snippets":null})",
       "error: snippets: invalid type: null, expected a map at line 1 column 16"},
      {reread<FeedbackAttachment>, R"(["a.png","image/png","data:image/png;base64,AA=="])",
       R"({"name":"a.png","mime":"image/png","data":"data:image/png;base64,AA=="})"},
  };
  for (const RecordCase& c : cases) {
    // Rows have no names, so a failure shows its input instead.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.reread(c.input), c.expected);
  }
}

// Each named reader fixes the container its file holds: a list for history and favorites, a map by
// path or id for positions and extensions, a single record for the others.
TEST(PersistedRecords, NamedReadersTakeTheirPartOfTheFile) {
  EXPECT_EQ(deserialize_history_entry(R"([["a",1]])")->front().last_open, 1);
  EXPECT_EQ(deserialize_favorite_entry(R"([{"path":"a","added_at":2}])")->front().kind, "file");
  EXPECT_EQ(deserialize_position(R"({"a":{"y":120,"ratio":1,"updated_at":3}})")->at("a").y, 120.0);
  // The record itself is complete; the stray x after it is what makes the read fail.
  EXPECT_FALSE(deserialize_session_tab(R"({"path":"a","locked":true} x)").has_value());
  EXPECT_TRUE(deserialize_ext_entry(R"({"x":{}})")->at("x").enabled);
  EXPECT_EQ(deserialize_editor_mode_config(R"({"split_width":7})")->split_width, 7u);
}

TEST(PersistedRecords, SessionTabWithANonUtf8PathCannotBeWritten) {
  // The byte 0xFF never occurs in UTF-8, though a POSIX file name may hold it. The writer has to
  // report it, as JSON text cannot carry the path unchanged.
  const SessionTab tab{.path = std::filesystem::path("/docs/\xFF.md"), .locked = false, .color = std::nullopt};
  EXPECT_EQ(json::to_json_compact(tab).error(), "path contains invalid UTF-8 characters");
}

TEST(PersistedRecords, ExtStateWritersShareOneForm) {
  ExtState state;
  // "zeta" goes in before "alpha" so that the expected text proves the output follows key order,
  // not insertion order.
  state.plugins["zeta"].revoked = "bad";
  state.plugins["alpha"].settings["size"] = 1.0;
  state.inbound = nlohmann::json::array({"x"});
  state.store_checked_at = 42;
  EXPECT_EQ(ext_state_to_json(state).value(),
            R"({"version":1,"plugins":{"alpha":{"enabled":true,"settings":{"size":1.0},"last_error":"","installed_at":0,)"
            R"("installed_version":"","installed_sha256":"","revoked":""},"zeta":{"enabled":true,"settings":{},)"
            R"("last_error":"","installed_at":0,"installed_version":"","installed_sha256":"","revoked":"bad"}},)"
            R"("inbound":["x"],"store_checked_at":42})");
  const std::string pretty = ext_state_to_json_pretty(state).value();
  EXPECT_TRUE(pretty.starts_with("{\n  \"version\": 1,\n  \"plugins\": {\n    \"alpha\": {\n      \"enabled\": true,\n"));
  // Comparing parsed values ignores the whitespace, so the compact and the indented text must hold
  // the same data.
  EXPECT_EQ(json::parse_value(pretty).value(), json::parse_value(ext_state_to_json(state).value()).value());
}

TEST(PersistedRecords, VersionFieldGoesIntoACompactObject) {
  json::Writer writer(json::Layout::compact);
  writer.begin_object();
  // The field goes into an object that is already open, and the writer puts the comma before the
  // next key.
  write_version_field(writer, 1);
  writer.key("tabs");
  writer.begin_array();
  writer.end_array();
  writer.end_object();
  EXPECT_EQ(writer.take(), R"({"version":1,"tabs":[]})");
}

}  // namespace
}  // namespace quelto
