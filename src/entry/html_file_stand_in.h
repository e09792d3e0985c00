#pragma once
// Stands in for the application run while there is no window: the document is rendered through the
// real pipeline and its page, every script inlined (the variant of the "MD_HTML_OUTPUT" file), is
// written to the file named by MD_HTML_OUTPUT, else to quelto-NAME.html in the temporary folder.
// A start without a document has nothing to write and fails.
#include "entry/app_result.h"
#include "shell/start_target.h"

namespace quelto {

AppResult run_app_html_file_stand_in(const RunRequest& request);

}  // namespace quelto
