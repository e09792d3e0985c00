// Body decoding over the real server: content type, limits, syntax and data errors with their exact
// texts. A body that decodes reaches the route's handler.
#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/test_server.h"

namespace quelto {
namespace {

using testing::HttpRequest;
using testing::TestServer;

// A bound route whose handler answered.
constexpr unsigned kHandled = 200;
// A save whose body decoded, refused by its handler because the blank tab has no document to write.
constexpr unsigned kBlankTabSave = 403;
// kParse opens the 400 texts and kData the 422 ones. Valid JSON can still get a 400: a third array
// element for a record of two fields counts as trailing characters.
const std::string kParse = "Failed to parse the request body as JSON: ";
const std::string kData = "Failed to deserialize the JSON body into the target type: ";

// One row for run(). An empty text leaves the reply's body uncompared, and a content_type of
// nullopt sends no such header.
struct BodyCase {
  std::string path;
  std::string body;
  unsigned status;
  std::string text;  // checked when given
  std::optional<std::string> content_type = "application/json";
};

class RequestBodies : public ::testing::Test {
 protected:
  testing::HttpReply post(const std::string& path, std::optional<std::string> body,
                          std::optional<std::string> content_type, bool expect_continue = false) {
    HttpRequest request = server.authorised("POST", path);
    if (content_type) request.header("Content-Type", *content_type);
    request.body = std::move(body);
    request.expect_continue = expect_continue;
    return server.send(request);
  }

  void run(const std::vector<BodyCase>& cases) {
    for (const auto& c : cases) {
      auto reply = post(c.path, c.body, c.content_type);
      EXPECT_EQ(reply.status, c.status) << c.path << " " << c.body;
      // These two statuses come from the handler, so only refusals of the body itself are held to
      // a text and to the plain-text content type.
      if (c.status != kHandled && c.status != kBlankTabSave) {
        if (!c.text.empty()) {
          EXPECT_EQ(reply.body, c.text) << c.path << " " << c.body;
        }
        EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
      }
    }
  }

  // Declared before the server, so the folders exist when it starts and outlive it.
  testing::TempUserFolders folders;  // the snippet map is saved in config.json
  TestServer server;
};

// The media type may be application/json in any letter case or carry the +json suffix, and it may
// have parameters. A longer name such as jsonx is refused, and so is a parameter without a value,
// although the type in front of it is right.
TEST_F(RequestBodies, ContentType) {
  const std::string wrong = "Expected request with `Content-Type: application/json`";
  run({
      {"/_live/nav", R"({"line":3})", kHandled, "", "application/json; charset=utf-8"},
      {"/_live/nav", R"({"line":3})", kHandled, "", "APPLICATION/JSON"},
      {"/_live/nav", R"({"line":3})", kHandled, "", "application/vnd.api+json"},
      {"/_live/nav", R"({"line":3})", 415, wrong, "text/plain"},
      {"/_live/nav", R"({"line":3})", 415, wrong, std::nullopt},
      {"/_live/nav", R"({"line":3})", 415, wrong, "application/jsonx"},
      {"/_live/nav", R"({"line":3})", 415, wrong, "json"},
      {"/_live/nav", R"({"line":3})", 415, wrong, "application/json; charset"},
  });
}

// For trailing characters the column is that of the first one. {"line":3} fills columns 1 to 10,
// so a second object starts at 11 and, after a space, other text at 12. In the array sent to
// /_live/push the record is complete after "a" and "b", and "c" begins at column 10.
TEST_F(RequestBodies, SyntaxErrorsAnswer400) {
  run({
      {"/_live/nav", "", 400, kParse + "EOF while parsing a value at line 1 column 0"},
      {"/_live/push", R"(["a","b","c"])", 400, kParse + "trailing characters at line 1 column 10"},
      {"/_live/nav", "{\"line\":3,}", 400, ""},
      {"/_live/nav", R"({"line":3} trailing text)", 400, kParse + "trailing characters at line 1 column 12"},
      {"/_live/nav", R"({"line":3}{"line":4})", 400, kParse + "trailing characters at line 1 column 11"},
  });
  // For this body the wording after the prefix is left open.
  auto malformed = post("/_live/nav", "{\"line\":3,}", "application/json");
  EXPECT_TRUE(malformed.body.starts_with(kParse)) << malformed.body;
  // The body's object is the first of at most 127 levels.
  auto nested = [](int arrays) { return R"({"line":1,"x":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}"; };
  // 126 arrays inside the object make 127 levels, the deepest that decodes; one more array makes
  // 128.
  EXPECT_EQ(post("/_live/nav", nested(126), "application/json").status, kHandled);
  auto too_deep = post("/_live/nav", nested(127), "application/json");
  EXPECT_EQ(too_deep.status, 400);
  EXPECT_TRUE(too_deep.body.starts_with(kParse)) << too_deep.body;
}

// A text names the place by field path and by column: in {"rows":[["a",1]]} the 1 is rows[0][1]
// and stands in column 15. A wrong value is placed at its last character, a repeated field at the
// end of its second name, and a missing one at the closing brace, with the path of the record that
// lacks it: attachments[0], not attachments[0].mime.
TEST_F(RequestBodies, DataErrorsAnswer422WithPathAndPlace) {
  run({
      {"/_live/nav", R"({"line":"3"})", 422, kData + R"(line: invalid type: string "3", expected u32 at line 1 column 11)"},
      {"/_live/nav", R"({"line":3.0})", 422, kData + "line: invalid type: floating point `3.0`, expected u32 at line 1 column 11"},
      {"/_live/nav", R"({"line":-1})", 422, kData + "line: invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {"/_live/nav", R"({"line":1,"line":2})", 422, kData + "duplicate field `line` at line 1 column 16"},
      {"/_live/nav", "5", 422, kData + "invalid type: integer `5`, expected struct LiveNavRequest at line 1 column 1"},
      {"/_live/push", "{}", 422, kData + "missing field `path` at line 1 column 2"},
      {"/_live/push", R"({"path":"a"})", 422, kData + "missing field `content` at line 1 column 12"},
      {"/_update/download", R"({"url":null})", 422, kData + "url: invalid type: null, expected a string at line 1 column 11"},
      {"/_edit/save", "[]", 422, kData + "invalid length 0, expected struct EditorSaveRequest with 6 elements at line 1 column 2"},
      {"/_locate", "[]", 422, kData + "invalid length 0, expected struct LocateLineBody with 1 element at line 1 column 2"},
      {"/_edit/save", R"(["x","y"])", 422, kData + R"([1]: invalid type: string "y", expected a boolean at line 1 column 8)"},
      {"/_export_csv", R"({"rows":[["a",1]]})", 422, kData + "rows[0][1]: invalid type: integer `1`, expected a string at line 1 column 15"},
      {"/_feedback/reply", R"({"thread_id":"t","content":"c","attachments":[{"name":"n","data":"d"}]})", 422,
       kData + "attachments[0]: missing field `mime` at line 1 column 69"},
      {"/_tabs/open", R"("a")", 422, kData + R"(invalid type: string "a", expected struct TabPathBody at line 1 column 3)"},
  });
}

// Unknown fields are skipped, blanks around the value are allowed, optional fields may be missing
// or null, and an array may stand for a record. A name given twice is accepted inside the snippets
// map, though a record refuses its own fields twice.
TEST_F(RequestBodies, WhatDecodes) {
  run({
      {"/_live/nav", R"({"line":3,"extra":{"a":[1,{"b":null}]}})", kHandled, ""},
      {"/_live/nav", " {\"line\":3} \r\n", kHandled, ""},
      {"/_update/download", "{}", kHandled, ""},
      {"/_update/download", "[]", kHandled, ""},
      {"/_edit/save", R"({"content":"x","path":null})", kBlankTabSave, ""},
      {"/_edit/save", R"(["x"])", kBlankTabSave, ""},
      {"/_edit/config", R"({"snippets":{"a":"1","a":"2"}})", kHandled, ""},
      {"/_settings/action", R"({"enabled":true,"action":"set_tabs"})", kHandled, ""},
      {"/_ui/settings", "{}", kHandled, ""},
  });
}

TEST_F(RequestBodies, LimitsPerRouteClass) {
  // Announced lengths over the limit are refused before the body is sent.
  struct Case {
    std::string path;
    std::size_t size;
    unsigned status;
  };
  // 8388609 is one byte over 8 MiB and 2097153 one byte over 2 MiB. The 9 MiB that /_ext/api
  // refuses fit /_edit/save, where the 403 shows that the body was read and decoded.
  const Case cases[] = {
      {"/_todo/toggle", 8388609, 413}, {"/_live/push", 2097153, 413}, {"/_live/push", 3 * 1024 * 1024, 413},
      {"/_ext/api", 9 * 1024 * 1024, 413}, {"/_edit/save", 9 * 1024 * 1024, kBlankTabSave},
  };
  for (const auto& c : cases) {
    // The JSON around the filler takes 14 characters, 12 before it and 2 after, so the body has
    // exactly the size of the row.
    std::string body = R"({"content":")" + std::string(c.size - 14, 'a') + R"("})";
    ASSERT_EQ(body.size(), c.size);
    auto reply = post(c.path, body, "application/json", /*expect_continue=*/true);
    EXPECT_EQ(reply.status, c.status) << c.path << " " << c.size;
    if (c.status == 413) {
      EXPECT_EQ(reply.body, "Failed to buffer the request body: length limit exceeded");
    }
  }
  // Without Expect, the server answers as soon as it has the head and closes the connection.
  auto reply = post("/_live/push", std::string(2097153, ' '), "application/json");
  EXPECT_EQ(reply.status, 413);
}

// For /_favorite an object may be empty, but an array must give both elements: ["C:\\x"] has one,
// and the refusal is placed at its closing bracket in column 9.
TEST_F(RequestBodies, OptionalBodies) {
  // The export runs with default preferences whatever was sent.
  run({
      {"/_export_html", "not json", kHandled, "", "application/json"},
      {"/_export_html", R"({"numbering":"yes"})", kHandled, ""},
      {"/_export_html", R"({"theme":"dark"})", kHandled, "", "text/plain"},
      {"/_export_html", "", kHandled, "", std::nullopt},
  });
  // The favourite toggle falls back to the current document for an absent or non-JSON body, but a JSON
  // record of the wrong shape is refused.
  run({
      {"/_favorite", "", kHandled, "", std::nullopt},
      {"/_favorite", R"({"path":5})", kHandled, "", "text/plain"},
      {"/_favorite", "not json", kHandled, "", "application/json"},
      {"/_favorite", "{}", kHandled, ""},
      {"/_favorite", R"({"path":5})", 422, kData + "path: invalid type: integer `5`, expected a string at line 1 column 9"},
      {"/_favorite", R"(["C:\\x"])", 422,
       kData + "invalid length 1, expected struct FavoriteToggleRequest with 2 elements at line 1 column 9"},
  });
}

// This request has two faults, no token and a text/plain body. The answer names the token, so the
// guards run before the body is looked at; the other order would answer 415 to a caller without a
// token.
TEST_F(RequestBodies, RejectedBodiesNeverPassTheGuardsFirst) {
  HttpRequest request;
  request.method = "POST";
  request.target = "/_live/nav";
  request.header("Content-Type", "text/plain");
  request.body = "x";
  EXPECT_EQ(server.send(request).body, "invalid token");
}

}  // namespace
}  // namespace quelto
