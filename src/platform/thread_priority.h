#pragma once

namespace quelto::platform {

// Lowers the calling thread's scheduling priority for the rest of its life (an unprivileged thread
// cannot raise it again): for work nobody waits on, such as a large document's whole render once
// its beginning is served, or the recording of versions. On a machine of two busy cores it then
// leaves the processors to the page's renderer and the browser, which answer the user. Failure is
// ignored: the work only runs at the usual priority.
void lower_this_thread_priority();

}  // namespace quelto::platform
