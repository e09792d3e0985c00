/*
 * Passes the registry functions to the server as one set of callbacks, so the server can call them
 * through that record alone.
 */
#include "entry/desktop_handover.h"

#include "registry/association_state.h"
#include "registry/context_menu.h"
#include "registry/default_association.h"
#include "server/settings/desktop_integration.h"

namespace quelto {

void hand_desktop_operations_to_server() {
  // Designated initializers must keep the order in which the struct declares its fields.
  set_desktop_integration({.install_context_menu = install_context_menu,
                           .uninstall_context_menu = uninstall_context_menu,
                           .set_default_association = set_default_association,
                           .unset_default_association = unset_default_association,
                           .is_md_bound = is_md_bound,
                           .read_open_command = read_open_command,
                           .association_is_ours = association_is_ours});
}

}  // namespace quelto
