#pragma once
// The page text a tab serves. Each render replaces it whole; a page being sent keeps the text it
// started with, without a copy, however long the sending takes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "util/file_stamp.h"

namespace quelto {

// A text with the number of the render that set it: a page sent in parts asks for its later parts
// from the same text, and learns when the tab has moved on.
struct PageVersion {
  std::shared_ptr<const std::string> text;
  std::uint64_t generation = 0;
  // The document file's stamp, taken before the read the text was rendered from: a page that reads
  // the document later knows by it whether it read what it shows. None for a text not rendered
  // from the file as it stands (a live session's text, an error page, a head).
  std::optional<FileStamp> source;
};

class SharedPage {
 public:
  explicit SharedPage(std::string text = {});
  SharedPage(const SharedPage&) = delete;
  SharedPage& operator=(const SharedPage&) = delete;

  // The current text, alive for as long as the caller holds it.
  std::shared_ptr<const std::string> get() const;
  PageVersion version() const;
  std::string copy() const { return *get(); }
  // `source`: see PageVersion.
  void set(std::string text, std::optional<FileStamp> source = std::nullopt);
  // A text the tab serves beside its current one, for a while: a generation of its own, which no
  // text set before or after it has.
  PageVersion version_apart(std::string text);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::string> text_;
  std::optional<FileStamp> source_;
  std::uint64_t generation_ = 1;       // of `text_`
  std::uint64_t last_generation_ = 1;  // the last handed out, counting the distinct texts set and those apart
};

}  // namespace quelto
