#pragma once
// The configuration transaction: every change of config.json is a load, a change and a save of the
// whole record, and this makes each such cycle exclusive: within the process through one mutex, and
// between instances through the lock file config.json.lock.
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "config/app_config.h"

namespace quelto {

using ConfigChange = std::function<void(AppConfig&)>;

// Loads the record, applies the change (exactly once, on this thread) and saves it; the save's error,
// if any. Takes the process mutex, then the lock file (waiting at most about two seconds for it, then
// going on without it).
//
// A transaction started from inside a change on the same thread applies its change to the record
// of the enclosing transaction, whose save stores both; it takes no lock and answers success.
//
// A config.json that exists but does not parse is copied aside as config.json.corrupt-<unix time>
// before it is replaced; one that exists but cannot be read is not replaced at all: the read error
// is returned and the change is not applied.
[[nodiscard]] std::expected<void, std::string> update_config(const ConfigChange& change);

// Takes the engine id out of the list of engines whose download prompt the user dismissed (every
// entry equal to it, case-sensitively), after the engine was downloaded. Saves even when nothing was
// removed; a failed save is dropped.
void undismiss_engine(std::string_view engine_id);

}  // namespace quelto
