#pragma once
// The live-editing session of a tab: the document an editor drives and the text it last pushed.
#include <filesystem>
#include <string>

namespace quelto {

struct LiveState {
  std::filesystem::path path;
  std::string content;
};

}  // namespace quelto
