#include "entry/desktop_handover.h"

#include "entry/entry_operations.h"
#include "server/settings/desktop_integration.h"

namespace quelto {

void hand_desktop_operations_to_server() {
  const EntryOperations& operations = entry_operations();
  set_desktop_integration({.install_context_menu = operations.install_context_menu,
                           .uninstall_context_menu = operations.uninstall_context_menu,
                           .set_default_association = operations.set_default_association,
                           .unset_default_association = operations.unset_default_association,
                           .is_md_bound = operations.is_md_bound,
                           .read_open_command = operations.read_open_command,
                           .association_is_ours = operations.association_is_ours});
}

}  // namespace quelto
