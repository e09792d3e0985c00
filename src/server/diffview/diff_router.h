#pragma once
// The router of the comparison window: its page, the page script, the two texts and the editor
// library whose merge views compare them.
#include "runtime/runtime.h"
#include "server/router.h"
#include "server/shell/diff_content.h"

namespace quelto {

Router build_diff_router(const ComparisonFiles& files, Runtime& runtime);

}  // namespace quelto
