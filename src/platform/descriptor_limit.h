#pragma once

namespace quelto::platform {

// Raises the soft limit on open descriptors to the hard limit. The server keeps a quarter of the limit
// for files and pipes; the usual soft limit of 1024 would leave it few connections. Failure is ignored:
// the old limit still works, only lower.
void raise_descriptor_limit();

}  // namespace quelto::platform
