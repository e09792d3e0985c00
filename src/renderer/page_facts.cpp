#include "renderer/page_facts.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "renderer/content_features.h"

namespace quelto {

namespace {

struct KnownPage {
  std::weak_ptr<const std::string> text;  // an address alone could be a later text's
  PageFacts facts;
};

class KnownPages {
 public:
  std::optional<PageFacts> find(const std::shared_ptr<const std::string>& html) {
    std::lock_guard lock(mutex_);
    // A page whose text is gone is never asked for again.
    std::erase_if(pages_, [](const KnownPage& page) { return page.text.expired(); });
    const auto known = std::ranges::find_if(pages_, [&](const KnownPage& page) { return page.text.lock() == html; });
    if (known == pages_.end()) return std::nullopt;
    return known->facts;
  }

  void add(const std::shared_ptr<const std::string>& html, const PageFacts& facts) {
    std::lock_guard lock(mutex_);
    pages_.push_back({html, facts});
  }

 private:
  std::mutex mutex_;
  std::vector<KnownPage> pages_;  // one a tab at most: a handful
};

KnownPages& known_pages() {
  static KnownPages pages;
  return pages;
}

}  // namespace

PageFacts page_facts(const std::shared_ptr<const std::string>& html) {
  if (auto known = known_pages().find(html)) return *std::move(known);
  // Found outside the lock: two first requests for one text at once may both search it.
  PageFacts facts{.features = content_features(*html), .image_sources = img_src_values(*html)};
  known_pages().add(html, facts);
  return facts;
}

std::shared_ptr<const std::string> with_image_routes(const std::shared_ptr<const std::string>& html,
                                                     const PageFacts& facts,
                                                     const std::optional<std::filesystem::path>& document_folder) {
  const std::vector<ImgSrcRewrite> rewrites = img_src_rewrites(*html, facts.image_sources, document_folder);
  if (rewrites.empty()) return html;
  return std::make_shared<const std::string>(apply_img_src_rewrites(*html, rewrites));
}

}  // namespace quelto
