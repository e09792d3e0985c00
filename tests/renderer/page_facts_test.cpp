/*
 * Checks that the facts found for a page, its feature bits and the places of its local image
 * sources, belong to the text they were asked for and do not pass to another. The facts then drive
 * with_image_routes, so they have to come from the same text that is handed to it.
 */
#include "renderer/page_facts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "renderer/content_features.h"

namespace quelto {
namespace {

TEST(PageFacts, EachTextHasItsOwnFactsWhileItLives) {
  const std::string with_engines = R"(<pre><code class="language-mermaid">a</code></pre><img src="a.png">)";
  auto first = std::make_shared<const std::string>(with_engines);
  const PageFacts found = page_facts(first);
  EXPECT_EQ(found.features, content_features(with_engines));
  ASSERT_EQ(found.image_sources.size(), 1u);
  // The offset points at the value itself, past the opening quote.
  EXPECT_EQ(with_engines.substr(found.image_sources[0].begin, 5), "a.png");
  EXPECT_EQ(page_facts(first).features, found.features);

  // A later text may take the address of one that is gone: it is searched, not taken for the other.
  first.reset();
  auto later = std::make_shared<const std::string>("<p>plain</p>");
  const PageFacts plain = page_facts(later);
  EXPECT_EQ(plain.features, 0u);
  EXPECT_TRUE(plain.image_sources.empty());
}

TEST(PageFacts, ATextWithoutLocalImagesIsShownAsItIsAndOneWithThemAsOneRewrittenCopy) {
  const auto web = std::make_shared<const std::string>(R"(<img src="https://example.com/a.png">)");
  // This compares the pointers, not the characters: with nothing to rewrite, the same shared text
  // comes back without a copy.
  EXPECT_EQ(with_image_routes(web, page_facts(web), std::nullopt), web);

  const auto local = std::make_shared<const std::string>(R"(<p>x</p><img src="a.png">)");
  const auto shown = with_image_routes(local, page_facts(local), std::nullopt);
  EXPECT_EQ(*shown, R"(<p>x</p><img src="/_img?src=a.png">)");
  // The source text is shared and const, so the rewrite must leave it as it was.
  EXPECT_EQ(*local, R"(<p>x</p><img src="a.png">)");
}

}  // namespace
}  // namespace quelto
