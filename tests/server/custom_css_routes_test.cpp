/*
 * Drives the custom CSS routes through the settings fixture and compares each reply with the sheet
 * on disk. Saving replaces the whole sheet or, when the request is refused, leaves it alone;
 * reading gives the sheet back, or an empty text when there is none. Opening fills a missing sheet
 * from the template of the current language and answers with its path.
 */
#include "config/paths.h"
#include "server/custom_css/custom_css_routes.h"
#include "server/settings_fixture.h"

namespace quelto {
namespace {

using testing::SettingsRoutes;

std::string save_body(const std::string& css) { return nlohmann::json{{"css", css}}.dump(); }

TEST_F(SettingsRoutes, CustomCssSaveKeepsToItsLimitAndItsShape) {
  const auto sheet = custom_css_path();
  // The limit counts the CSS text, not the request: the JSON around it makes this body longer than
  // the limit, and it is still accepted.
  const auto at_limit = std::string(kCustomCssLimit, 'a');
  EXPECT_EQ(call("POST", "/_custom_css/save", save_body(at_limit)).dump(), R"({"ok":true})");
  EXPECT_EQ(testing::read_file(sheet).size(), kCustomCssLimit);

  const struct {
    std::string body;
    unsigned status;
  } refused[] = {
      {save_body(at_limit + "a"), 413}, {"{}", 400}, {R"({"css":5})", 400}, {R"(["a"])", 400}, {"{css:", 400},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(send("POST", "/_custom_css/save", c.body).status, c.status) << c.body.substr(0, 20);
    // The sheet still holds the text of the first save, so a refused request that wrote or
    // truncated it would show here.
    EXPECT_EQ(testing::read_file(sheet), at_limit) << "nothing written";
  }
  EXPECT_EQ(call("POST", "/_custom_css/save", save_body(at_limit + "a"), 413)["error"], "css too large");

  // The body is a valid save, so the content type alone earns the 415.
  auto plain = server.authorised("POST", "/_custom_css/save");
  plain.header("content-type", "text/plain").body = save_body("b{}");
  EXPECT_EQ(server.send(plain).status, 415u);

  call("POST", "/_custom_css/save", save_body(""));
  EXPECT_EQ(testing::read_file(sheet), "") << "an empty text empties the sheet";
}

TEST_F(SettingsRoutes, CustomCssReadsEmptyWhenMissing) {
  const auto reply = send("GET", "/_custom_css");
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(reply.body, "");
  call("POST", "/_custom_css/save", save_body("p{color:red}"));
  EXPECT_EQ(send("GET", "/_custom_css").body, "p{color:red}");
}

TEST_F(SettingsRoutes, OpeningCreatesTheTemplateOfTheLanguageOnlyOnce) {
  set_language(Language::zh_tw);
  const auto chinese = send("GET", "/_custom_css/template").body;
  set_language(Language::en);
  const auto english = send("GET", "/_custom_css/template").body;
  EXPECT_NE(english.find("quelto custom color-scheme CSS"), std::string::npos);
  EXPECT_NE(chinese, english);

  // The language is English by now, so the sheet created here must equal the English template, not
  // the Chinese one fetched first.
  const auto answer = call("POST", "/_custom_css");
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["path"], custom_css_path().string());
  EXPECT_EQ(testing::read_file(custom_css_path()), english);

  // The text differs from the template, so a second opening that wrote the template again would be
  // noticed.
  testing::write_file(custom_css_path(), "mine");
  call("POST", "/_custom_css");
  EXPECT_EQ(testing::read_file(custom_css_path()), "mine") << "an existing sheet is never replaced";
}

}  // namespace
}  // namespace quelto
