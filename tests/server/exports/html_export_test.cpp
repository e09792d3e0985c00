// The standalone HTML export up to the file's text: images inlined, settings and globals baked in
// with their values escaped for the script they stand in, and the page put around the document.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "config/config_file.h"
#include "i18n/i18n.h"
#include "server/exports/export_settings.h"
#include "server/exports/export_title.h"
#include "server/exports/html_export.h"
#include "server/exports/image_inlining.h"
#include "server/exports/standalone_page.h"
#include "support/scoped_env.h"
#include "util/base64.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// The fixture's images are short texts, not real pictures, which is enough because the type is
// taken from the file's extension and the bytes are encoded as they are.
std::string png_uri(std::string_view bytes) { return "data:image/png;base64," + base64_encode(bytes); }

class ImageInlining : public ::testing::Test {
 protected:
  // The names each exercise one rule: Up.PNG the extension's case, "a b" percent decoding, "a&b"
  // entity decoding, and found.png in a nested folder the search by bare name.
  ImageInlining() {
    write_file(docs / "a.png", "png-a");
    write_file(docs / "Up.PNG", "png-up");
    write_file(docs / "a b.png", "png-ab");
    write_file(docs / "a&b.png", "png-amp");
    write_file(docs / "x.txt", "text");
    write_file(docs / "sub" / "deep" / "found.png", "png-found");
  }
  testing::TempDir temp;
  fs::path docs = temp.path() / "docs";
};

TEST_F(ImageInlining, LocalImagesBecomeDataUrisAndEverythingElseStaysAsWritten) {
  const std::string absolute = "file://" + (docs / "a%20b.png").string();
  // Each pair holds a tag and what it must become. Tags left alone come back byte for byte: remote
  // and protocol-relative addresses, existing data URIs, other extensions and missing files.
  // Single quotes and an upper-case IMG are left too, as only a lower-case img with a
  // double-quoted value is matched.
  const std::pair<std::string, std::string> cases[] = {
      {R"(<img src="a.png#top">)", R"(<img src=")" + png_uri("png-a") + R"(">)"},  // the fragment is dropped
      {R"(<img alt="x" src="Up.PNG" width="3">)", R"(<img alt="x" src=")" + png_uri("png-up") + R"(" width="3">)"},
      {R"(<img src=")" + absolute + R"(">)", R"(<img src=")" + png_uri("png-ab") + R"(">)"},
      {R"(<img src="a&amp;b.png">)", R"(<img src=")" + png_uri("png-amp") + R"(">)"},
      {R"(<img src="found.png">)", R"(<img src=")" + png_uri("png-found") + R"(">)"},  // searched by name
      {R"(<img src="a.png?v=2">)", R"(<img src="a.png?v=2">)"},  // its extension is then png?v=2
      {R"(<img src="HTTPS://example.com/a.png">)", R"(<img src="HTTPS://example.com/a.png">)"},
      {R"(<img src="//cdn.example/a.png">)", R"(<img src="//cdn.example/a.png">)"},
      {R"(<img src="data:image/png;base64,AA==">)", R"(<img src="data:image/png;base64,AA==">)"},
      {R"(<img src="file://server/share/a.png">)", R"(<img src="file://server/share/a.png">)"},
      {R"(<img src="x.txt">)", R"(<img src="x.txt">)"},
      {R"(<img src="other/found.png">)", R"(<img src="other/found.png">)"},  // a path is not searched for
      {R"(<img src="gone.png">)", R"(<img src="gone.png">)"},
      {R"(<img src='a.png'>)", R"(<img src='a.png'>)"},
      {R"(<IMG src="a.png">)", R"(<IMG src="a.png">)"},
      // The lazy match stops at data-src; the src after it is copied unchanged.
      {R"(<img data-src="a.png" src="a.png">)", R"(<img data-src=")" + png_uri("png-a") + R"(" src="a.png">)"},
  };
  for (const auto& [html, inlined] : cases) {
    // The surrounding paragraph shows that text before and after the tag is copied along with it.
    EXPECT_EQ(inline_local_images("<p>" + html + "</p>", docs), "<p>" + inlined + "</p>") << html;
  }
}

TEST_F(ImageInlining, AnImageShownTwiceIsReadOnceAndTheRestOfThePageKept) {
  // The same image stands twice with text before, between and after. Copying has to resume exactly
  // at the end of each match, or "mid" or "end" would be lost or repeated.
  const std::string html = R"(<h1>T</h1><img src="found.png"><p>mid</p><img src="found.png"><p>end</p>)";
  const std::string uri = png_uri("png-found");
  EXPECT_EQ(inline_local_images(html, docs),
            R"(<h1>T</h1><img src=")" + uri + R"("><p>mid</p><img src=")" + uri + R"("><p>end</p>)");
}

// Leaving out custom_schemes gives nullopt, meaning nothing is configured, which differs from an
// empty text.
AppConfig config_with(std::string theme, std::optional<std::string> custom_schemes = {}) {
  AppConfig config;
  config.theme = std::move(theme);
  config.ui.custom_schemes = std::move(custom_schemes);
  return config;
}

// Follows a value through both steps: export_settings_json() merges the page's choices over the
// configuration into JSON, and export_globals() turns that JSON into script statements. Each case
// checks the JSON on the way and the statements at the end.
TEST(ExportSettings, ThePagesChoicesOverTheConfigurationAndEveryValueScriptSafe) {
  struct Case {
    AppConfig config;
    // With nullopt the page sent no choices at all. Inside ExportPrefs a field left unset still
    // falls back to the configuration, while one set to an empty text overrides it.
    std::optional<ExportPrefs> prefs;
    std::string globals;
  };
  const Case cases[] = {
      {config_with(""), std::nullopt, ""},
      {config_with("dark"), std::nullopt, "window.__mdExportTheme='dark';"},
      {config_with("dark"), ExportPrefs{.theme = ""}, ""},  // an empty theme means none
      {config_with("dark", "[1]"), ExportPrefs{.theme = "light", .custom_schemes = ""},
       "window.__mdExportTheme='light';"},  // an empty custom_schemes removes the configured ones
      {config_with("", "[1]"), std::nullopt, "window.__mdExportCustomSchemes='[1]';"},
      {config_with(""), ExportPrefs{.color_scheme = "", .corner_style = "sharp", .numbering = false},
       "window.__mdExportCornerStyle='sharp';"},
      {config_with(""), ExportPrefs{.color_scheme = "custom:1", .numbering = true},
       "window.__mdExportColorScheme='custom:1';window.__mdExportNumbering=true;"},
      // A quote, "<", a backslash, line breaks and the two line separators never end the string or script.
      {config_with(""), ExportPrefs{.theme = "it's</script>\\\r\n\u2028\u2029"},
       R"(window.__mdExportTheme='it\'s\u003c/script>\\\r\n\u2028\u2029';)"},
  };
  for (const Case& c : cases) {
    const std::string settings = export_settings_json(c.config, c.prefs);
    // The JSON is itself placed in a script as window.__mdUiSettings, so it must be free of "<"
    // and of the line separator before any global is derived from it.
    EXPECT_EQ(settings.find('<'), std::string::npos) << settings;
    EXPECT_EQ(settings.find("\u2028"), std::string::npos) << settings;
    EXPECT_EQ(export_globals(settings), c.globals) << settings;
  }
  // The JSON keeps a distinction that the globals drop: an empty color_scheme chosen by the page
  // stays as a key, while an empty configured theme and an unset numbering leave no key. The
  // configured custom_schemes survive because the page did not choose any.
  const auto settings = nlohmann::json::parse(export_settings_json(config_with("", "[1]"), ExportPrefs{.color_scheme = ""}));
  EXPECT_EQ(settings["color_scheme"], "");  // present even when empty
  EXPECT_EQ(settings["custom_schemes"], "[1]");
  EXPECT_FALSE(settings.contains("theme"));
  EXPECT_FALSE(settings.contains("numbering"));
  // Unreadable settings give no statements and no exception.
  EXPECT_EQ(export_globals("not json"), "");
}

// The nonce the page's policy names, after checking every script element carries it.
std::string checked_nonce(const std::string& page) {
  const std::string marker = "script-src 'nonce-";
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) return {};
  // Takes a fixed 32 characters after the marker. A page without the marker returned an empty text
  // above, which a caller can notice by its size.
  const std::string nonce = page.substr(at + marker.size(), 32);
  std::size_t scripts = 0;
  std::size_t nonced = 0;
  // Counts every opening "<script" and then those with the nonce as first attribute; i + 1 steps
  // past the match just counted. The numbers agree only if no script element lacks the nonce or
  // carries another one.
  for (std::size_t i = page.find("<script"); i != std::string::npos; i = page.find("<script", i + 1)) ++scripts;
  for (std::size_t i = page.find("<script nonce=\"" + nonce + "\""); i != std::string::npos;
       i = page.find("<script nonce=\"" + nonce + "\"", i + 1)) {
    ++nonced;
  }
  // Without a lower bound a page with no scripts at all would pass, as zero equals zero.
  EXPECT_GT(scripts, 10u);
  EXPECT_EQ(nonced, scripts);
  return nonce;
}

// The site address is fixed through the environment and the language set to English because the
// footer's text and the engine links are compared literally.
class StandalonePage : public ::testing::Test {
 protected:
  StandalonePage() { set_language(Language::en); }
  testing::ScopedEnv site{{"QUELTO_SITE_URL", "http://site.test"}};
};

TEST_F(StandalonePage, ABodyWithoutHeadOrBodyIsWrappedWithTheFooterBeforeTheScripts) {
  const std::string page = standalone_page("<p>plain</p>", {.settings_json = R"({"theme":"dark"})",
                                                            .globals = "window.__mdExportTheme='dark';"});
  EXPECT_TRUE(page.starts_with(R"(<!DOCTYPE html><html><head><meta charset="UTF-8">)")) << page.substr(0, 80);
  EXPECT_TRUE(page.ends_with("</body></html>"));
  EXPECT_EQ(checked_nonce(page).size(), 32u);
  const std::size_t body = page.find("<p>plain</p>");
  const std::size_t footer = page.find("<footer");
  ASSERT_NE(footer, std::string::npos);
  // The settings must be defined ahead of the document and the interface scripts after it. A
  // statement that is absent gives npos, the largest value, so the comparison fails for it too.
  EXPECT_LT(page.find("window.__mdExportStatic=true;"), body);
  EXPECT_LT(page.find(R"(window.__mdUiSettings={"theme":"dark"};)"), body);
  EXPECT_LT(page.find("window.__mdExportTheme='dark';"), body);
  EXPECT_LT(body, footer);
  // The space before "=" matters: without it the search would stop at window.__mdUiSettings in the
  // head.
  EXPECT_LT(footer, page.find("window.__mdUi ="));
  EXPECT_NE(page.find(R"(Made with <a href="http://site.test/?utm_source=export&utm_medium=html" style="color:inherit;">quelto</a>)"),
            std::string::npos);
  // No engine is linked for a document that needs none.
  EXPECT_EQ(page.find("http://site.test/static/"), std::string::npos);
}

TEST_F(StandalonePage, TheHeadGoesBeforeTheDocumentsHeadEndAndTheEnginesItNeedsAreLinked) {
  // A complete page this time, with a js code block and an equation but no diagram, which decides
  // the engines linked below.
  const std::string document =
      "<!DOCTYPE html>\n<html>\n<head>\n<title>T</title>\n</head>\n<body>\n"
      R"(<pre><code class="language-js">x</code></pre><x-equation>y</x-equation>)"
      "\n</body>\n</html>\n";
  const std::string page = standalone_page(document, {.settings_json = "{}", .globals = ""});
  checked_nonce(page);
  // The "\n" after the title is the document's own and the "\r\n" begins the inserted head, so the
  // insertion sits directly before </head>.
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html>\n<head>\n<title>T</title>\n\r\n<meta http-equiv="));
  EXPECT_LT(page.find("window.__mdExportStatic"), page.find("</head>"));
  EXPECT_LT(page.find("<footer"), page.find("</body>"));
  // The document's ending is kept, its last line feed included.
  EXPECT_TRUE(page.ends_with("</body>\n</html>\n"));
  // The code block brings in highlight.js with both its light and dark style sheets, and the
  // equation brings in KaTeX.
  for (const char* linked : {R"(href="http://site.test/static/github.min.css" id="__md_hl_light")",
                             R"(href="http://site.test/static/github-dark.min.css" id="__md_hl_dark")",
                             R"(src="http://site.test/static/highlight.min.js")",
                             R"(href="http://site.test/static/katex/katex.min.css")",
                             R"(src="http://site.test/static/katex/katex.min.js")"}) {
    EXPECT_NE(page.find(linked), std::string::npos) << linked;
  }
  EXPECT_EQ(page.find("http://site.test/static/mermaid.min.js"), std::string::npos);
}

TEST(ExportTitle, AnEmptyTitleTakesTheFirstTopLevelHeadingElseTheDocumentsName) {
  // Ends inside the open title element; each case supplies the rest of the page from there.
  const std::string head = "<!DOCTYPE html>\n<html>\n<head>\n<title>";
  // In the first case the h2 is passed over, the h1's inner tags are dropped, the line break and
  // space become one space, and &amp; stays escaped as it already was. An h10 is no h1, and an
  // empty h1 counts as none. The file name then loses only its last extension and is escaped:
  // a&b<c>.md gives a&amp;b&lt;c&gt;. Escaped tags inside code are not headings, so with no
  // document name either the title stays empty.
  const struct {
    std::string title_and_body;
    std::string document;
    std::string title;
  } cases[] = {
      {"</title></head><body><h2>Intro</h2><h1 id=\"p\" data-md-line=\"3\">Project <em>plan</em>\n &amp; more</h1>",
       "/d/notes.md", "Project plan &amp; more"},
      {"Set in front matter</title></head><body><h1>Heading</h1>", "/d/notes.md", "Set in front matter"},
      {"</title></head><body><h10>no heading</h10><p>text</p>", "/d/report.final.md", "report.final"},
      {"</title></head><body><h1></h1>", "/d/a&b<c>.md", "a&amp;b&lt;c&gt;"},
      {"</title></head><body><pre><code>&lt;h1&gt;code&lt;/h1&gt;</code></pre>", "", ""},
  };
  for (const auto& test : cases) {
    const std::string page = with_document_title(head + test.title_and_body, test.document);
    const std::size_t end = page.find("</title>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(page.substr(head.size(), end - head.size()), test.title) << test.title_and_body;
    // The 8 is the length of "</title>": everything behind the title must come through unchanged.
    EXPECT_TRUE(page.ends_with(test.title_and_body.substr(test.title_and_body.find("</title>") + 8)));
  }
}

TEST(HtmlExportPage, InlinesFromTheDocumentsFolderAndTakesTheConfiguredTheme) {
  testing::TempUserFolders folders;
  testing::TempDir temp;
  write_file(temp.path() / "pic.png", "png-pic");
  // html_export_page() is given no configuration, so the dark theme can only reach the page
  // through what is saved here.
  ASSERT_TRUE(save_config(config_with("dark")));
  // doc.md is never written: only its folder matters, for finding pic.png. With nullopt the page
  // makes no choices of its own.
  const std::string page = html_export_page(R"(<img src="pic.png">)", temp.path() / "doc.md", std::nullopt);
  EXPECT_NE(page.find(png_uri("png-pic")), std::string::npos);
  EXPECT_NE(page.find("window.__mdExportTheme='dark';"), std::string::npos);
}

}  // namespace
}  // namespace quelto
