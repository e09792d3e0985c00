#pragma once
// POST /_export_csv, /_export_md, /_export_image and /_export_html: a table, an editor's text, a drawn
// image and the whole document saved where the user chooses. The dialog waits on a person, so it runs
// as a long wait; the HTML page is built on the blocking pool first.
#include <memory>

#include "app_state/app_state.h"
#include "runtime/runtime.h"
#include "server/exports/export_file.h"
#include "server/router.h"

namespace quelto {

void bind_export_routes(Router& router, const std::shared_ptr<AppState>& state, Runtime& runtime,
                        SaveDialog dialog = save_file_dialog);

}  // namespace quelto
