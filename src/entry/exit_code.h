#pragma once
#include "entry/app_result.h"

namespace quelto {

// 0 for success; for an error the start-up failure handling shows it, and 1.
int exit_code_of(const AppResult& result);

}  // namespace quelto
