#pragma once
// The tab self-test's built-in page: the same body in every view, told its index, the view count
// and whether to walk the tabs unattended.
#include <cstddef>
#include <string>

namespace quelto::smoke {

std::string smoke_page_html(std::size_t index, std::size_t count, bool auto_walk);

// The page as a data: address, the content a view is created with (there is no server in this mode).
std::string smoke_page_url(std::size_t index, std::size_t count, bool auto_walk);

}  // namespace quelto::smoke
