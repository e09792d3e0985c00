#include "pages/page_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quelto {
namespace {

// Each expected text is what the page's own walk gives for the same HTML in the browser.
TEST(PageText, ReadsHtmlAsThePageDoes) {
  const struct {
    std::string_view html;
    std::string_view text;
  } cases[] = {
      {"<p>a</p>\n<p>b</p>\n", "a\n\n\nb\n\n"},  // white space between blocks is text of its own
      {"<p>one <em>two</em><br />three</p>", "one twothree"},
      {"<ul>\n<li>x</li>\n</ul>\n", "\n\nx\n\n\n\n"},
      {"<blockquote>\n<p>q</p>\n</blockquote>", "\n\nq\n\n"},
      {"<table>\n<thead>\n<tr>\n<th>h</th>\n</tr>\n</thead>\n</table>\n", "\n\n\n\n\nh\n\n\n\n\n\n\n"},
      {"<p>a<button>copy</button>b</p><script>if (a<b) x()</script><p>c</p>", "ab\nc"},
      {"<P>up</P><Style>p{}</Style>x", "up\nx"},
      {"<pre>\ncode &lt;x&gt;\n</pre>", "code <x>\n"},
      {"<p>a<!-- <p>no</p> -->b</p>", "ab"},
      {"<p>a<img src=\"x>y\" alt=\"z\">b</p>", "ab"},
      {"<div>1 < 2 <3</div>", "1 < 2 <3"},
  };
  for (const auto& c : cases) {
    std::string text = "kept";
    append_page_text(text, c.html);
    EXPECT_EQ(text, "kept" + std::string(c.text)) << c.html;
  }
}

}  // namespace
}  // namespace quelto
