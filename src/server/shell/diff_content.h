#pragma once
// GET /_diff/content?side=left|right of the comparison window: the text of one of its two files.
#include <filesystem>

#include "runtime/runtime.h"
#include "server/router.h"

namespace quelto {

// The two files given to the comparison window, left first.
struct ComparisonFiles {
  std::filesystem::path left;
  std::filesystem::path right;
};

// {"ok":true,"text":…}, or {"ok":false,"error":…} for another side or a file that cannot be read;
// always status 200.
Handler diff_content_handler(ComparisonFiles files, Runtime& runtime);

}  // namespace quelto
