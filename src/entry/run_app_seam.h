#pragma once
#include "entry/app_result.h"
#include "shell/start_target.h"

namespace quelto {

// The application run, as the entry reaches it: the one place that names the run.
AppResult call_run_app(const RunRequest& request);

}  // namespace quelto
