#pragma once
// The title format setting, read again only when config.json changed (its time or size), so that
// switching tabs does not parse the configuration every time.
#include <optional>
#include <string>

namespace quelto {

std::optional<std::string> cached_title_format();

}  // namespace quelto
