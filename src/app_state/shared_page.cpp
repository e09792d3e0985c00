#include "app_state/shared_page.h"

#include <utility>

namespace quelto {

SharedPage::SharedPage(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}

std::shared_ptr<const std::string> SharedPage::get() const {
  std::lock_guard lock(mutex_);
  return text_;
}

PageVersion SharedPage::version() const {
  std::lock_guard lock(mutex_);
  return {text_, generation_, source_};
}

void SharedPage::set(std::string text, std::optional<FileStamp> source) {
  auto replaced = std::make_shared<const std::string>(std::move(text));
  // The same text again (a render of an unchanged file) is the same page: a page sent from it still
  // takes its later parts, rather than loading a second time. Compared outside the lock: it may be
  // tens of megabytes.
  const auto current = get();
  const bool same = *replaced == *current;
  {
    std::lock_guard lock(mutex_);
    // A changed file may render to the same page: the page stays, the stamp is the new file's.
    source_ = source;
    if (same && text_ == current) return;
    text_.swap(replaced);
    generation_ = ++last_generation_;
  }
  // The old text is freed here, outside the lock, unless a page being sent still holds it.
}

PageVersion SharedPage::version_apart(std::string text) {
  auto apart = std::make_shared<const std::string>(std::move(text));
  std::lock_guard lock(mutex_);
  return {std::move(apart), ++last_generation_};
}

}  // namespace quelto
