#pragma once
// POST /_welcome/action?action=…: the association buttons of the welcome page.
#include <expected>
#include <functional>
#include <map>
#include <string>

#include "server/router.h"

namespace quelto {

using AssociationChange = std::function<std::expected<void, std::string>()>;

struct AssociationActions {
  AssociationChange set_default;
  AssociationChange unset_default;
};

// {"guide":false,"message":…,"ok":true}, or {"error":…,"ok":false}; always status 200.
std::string welcome_action_answer(const AssociationActions& actions, const std::map<std::string, std::string>& query);

Handler welcome_action_handler(AssociationActions actions);

}  // namespace quelto
