#pragma once
// Making the program the .md handler of the current user, and giving .md back. Both print their
// success line on standard output and answer an error text ready to show.
#include "registry/registry_steps.h"

namespace quelto {

RegistryOutcome set_default_association();
RegistryOutcome unset_default_association();

}  // namespace quelto
