#include "entry/run_app_seam.h"

#include "entry/html_file_stand_in.h"

namespace quelto {

// Until the application window is built, a document's page is written to an HTML file instead.
AppResult call_run_app(const RunRequest& request) { return run_app_html_file_stand_in(request); }

}  // namespace quelto
