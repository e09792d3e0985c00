#pragma once
// This device's identifier as the program hands it to outside services.
#include <string>

namespace quelto {

// A digest of an application-specific text and the machine id, so the machine id itself never
// leaves the machine; empty when the machine has no id.
std::string device_id();

}  // namespace quelto
