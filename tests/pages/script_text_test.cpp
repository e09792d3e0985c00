/*
 * Checks the escapers that put values into scripts, style sheets and HTML, then the nonce that
 * marks the page's scripts and the policy header naming it. Both tests compare whole strings, so a
 * change in the escaped form, even one that reads the same in a browser, fails here.
 */
#include "pages/script_text.h"

#include <gtest/gtest.h>

#include "pages/script_nonce.h"

namespace quelto {
namespace {

TEST(ScriptText, ValuesCannotLeaveTheirStringOrElement) {
  const struct {
    // The escapers share one signature, so a single table and loop can run them all.
    std::string (*escape)(std::string_view);
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {js_string_escape, R"(C:\docs\it's.md)", R"(C:\\docs\\it\'s.md)"},
      {js_string_escape, "a</script><b>", R"(a\u003c/script>\u003cb>)"},
      {js_string_escape, "line\r\nbreak\xE2\x80\xA8x\xE2\x80\xA9y", R"(line\r\nbreak\u2028x\u2029y)"},
      {js_string_escape, "\xE2\x80\xA7 \xE2\x82\xAC", "\xE2\x80\xA7 \xE2\x82\xAC"},  // neighbours stay
      {json_for_script, R"({"a":"</script>","b":"x\u2028"})", R"({"a":"\u003c/script>","b":"x\u2028"})"},
      {json_for_script, "[\"\xE2\x80\xA8\"]", R"(["\u2028"])"},
      {style_element_text, "a{}</style><script>x</script>", R"(a{}<\/style><script>x<\/script>)"},
      {css_string_escape, R"(Fira "Code" \ <b>)", R"(Fira \"Code\" \\ \3c b>)"},
      {css_string_escape, "A\r\nB\fC\x7f\t", R"(A\d \a B\c C\7f \9 )"},
      {html_text_escape, "a & <b> 'c'", "a &amp; &lt;b&gt; 'c'"},
  };
  // In CSS a hex escape takes in following hex digits until a space ends it. Line feed before 'B'
  // must therefore become "\a B", as "\aB" would be read as one character, U+00AB.
  for (const auto& c : cases) EXPECT_EQ(c.escape(c.in), c.out) << c.in;
}

TEST(ScriptNonce, StampingFillsEverySlotWithOneNonce) {
  const std::string slot(nonce_slot());
  // The slot stands in an attribute and in plain text, which shows that stamping replaces it
  // wherever it occurs.
  const NoncedPage page{"<script nonce=\"" + slot + "\">a</script><p>" + slot + "</p>"};
  const std::string nonce = new_script_nonce();
  EXPECT_EQ(page.stamped(nonce), "<script nonce=\"" + nonce + "\">a</script><p>" + nonce + "</p>");
  EXPECT_EQ(nonce.size(), 32u);
  EXPECT_NE(nonce, new_script_nonce());
  const std::string sources[] = {"http://127.0.0.1:1/a.js", "http://127.0.0.1:1/b/"};
  // The sources follow the nonce in the order given, separated by spaces.
  EXPECT_EQ(content_security_policy("n1", sources),
            "script-src 'nonce-n1' http://127.0.0.1:1/a.js http://127.0.0.1:1/b/; object-src 'none'; base-uri 'none'; "
            "form-action 'none'; frame-ancestors 'self'");
}

}  // namespace
}  // namespace quelto
