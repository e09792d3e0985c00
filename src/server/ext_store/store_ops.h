#pragma once
// The store's two doors on the local server: GET /_ext/store and the extension API's operations
// "store_list" and "install_from_store". Both wait on the network, so they run as long waits.
#include <functional>

#include <nlohmann/json.hpp>

#include "runtime/runtime.h"
#include "server/bodies/ext_bodies.h"
#include "server/router.h"

namespace quelto {

using StoreAnswer = std::function<void(nlohmann::json)>;

// The list; a failed index answers {"ok":true,"source":"offline","plugins":[],"error":...}.
void store_list_op(Runtime& runtime, StoreAnswer answer);

// The install's reply or {"ok":false,"error":...}; the install report leaves afterwards on its own.
void install_from_store_op(Runtime& runtime, const ExtApiBody& body, StoreAnswer answer);

// GET /_ext/store: the list, or {"ok":false,"error":...}; always 200.
Handler ext_store_list_handler(Runtime& runtime);

}  // namespace quelto
