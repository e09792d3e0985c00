// The placeholders of the run steps, in the order of run_steps.h. Each says what stands in for now.
#include "shell/run_steps.h"

namespace quelto::run_steps {

namespace fs = std::filesystem;

void apply_frame_theme(platform::Window&, const std::string&) {}

}  // namespace quelto::run_steps
