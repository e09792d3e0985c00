#pragma once
// GET / with a generation: what a large document's page asks for after its first screen, always of
// the text the page came from (409 once the tab holds another):
//   later=G            the whole later part, as a stream of units (a page that takes in the whole body);
//   map=G              the units of the later part and the count of the body's headings (a windowed page);
//   map=now            the same of the text the tab holds now, with its generation (a refresh);
//   blocks=G&from=L&to=M  the units that show source lines L to M;
//   text=G             the text of every unit, for finding in what the page does not hold;
//   headings=G&first=I&end=J  the body's headings I to J (one past the last);
//   head=G             the body before the units (a change in the first screen).
#include <memory>
#include <optional>

#include "app_state/tab_state.h"
#include "runtime/runtime.h"
#include "server/http_types.h"
#include "server/router.h"

namespace quelto {

// Answers the request when its query asks for a later part; false leaves it to the page route.
bool serve_later_query(Runtime& runtime, std::shared_ptr<TabState> tab, const QueryMap& query, Reply& reply);

}  // namespace quelto
