#include "bastle_host/device_id.h"

#include <fstream>

#include "bastle/lib/digest.h"

namespace quelto {

std::string device_id() {
  std::ifstream file("/etc/machine-id");
  std::string machine;
  if (!std::getline(file, machine) || machine.empty()) return {};
  return bastle::sha256_hex("quelto-device|" + machine);
}

}  // namespace quelto
