#pragma once
// What a full uninstall removes beyond the context entry: the .md binding and the "Open with"
// traces of this executable. Every registry failure is ignored and the next step runs.
namespace quelto {

void uninstall_full_cleanup();

}  // namespace quelto
