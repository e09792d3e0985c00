#pragma once
// The errors of one file's mirrors, in mirror order, for the message when all
// of them failed.
#include <string>
#include <string_view>

namespace quelto {

// The entry of a mirror whose answer failed the file's content check.
inline constexpr std::string_view kContentCheckFailed = "内容校验失败（非完整引擎文件）";

class MirrorErrors {
 public:
  // Adds the entry "<url>: <error>".
  void add(std::string_view url, std::string_view error);
  // The entries joined by "；" (the full-width semicolon).
  const std::string& joined() const { return joined_; }

 private:
  std::string joined_;
};

}  // namespace quelto
