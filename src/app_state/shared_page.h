#pragma once
// The page text a tab serves. Each render replaces it whole; a page being sent keeps the text it
// started with, without a copy, however long the sending takes.
#include <memory>
#include <mutex>
#include <string>

namespace quelto {

class SharedPage {
 public:
  explicit SharedPage(std::string text = {});
  SharedPage(const SharedPage&) = delete;
  SharedPage& operator=(const SharedPage&) = delete;

  // The current text, alive for as long as the caller holds it.
  std::shared_ptr<const std::string> get() const;
  std::string copy() const { return *get(); }
  void set(std::string text);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> text_;
};

}  // namespace quelto
