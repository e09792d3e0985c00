#pragma once
// The handlers of the server core itself: the event stream and the missed-event resync.
#include <memory>

#include "app_state/app_state.h"
#include "server/router.h"

namespace quelto {

// GET /_events: the page events of the tab named by the `tab` query parameter (else the active tab).
Handler events_handler(std::shared_ptr<AppState> state);

// GET /_tabs/resync: takes the tab's sse_missed and settings_missed marks and answers
// {"reload":<the previous sse_missed>,"settings":<the previous settings_missed>}.
Handler resync_handler(std::shared_ptr<AppState> state);

}  // namespace quelto
