/*
 * Derives the device identifier by hashing the first line of /etc/machine-id behind a fixed
 * prefix.
 */
#include "bastle_host/device_id.h"

#include <fstream>

#include "crypto/sha256.h"

namespace quelto {

std::string device_id() {
  std::ifstream file("/etc/machine-id");
  std::string machine;
  if (!std::getline(file, machine) || machine.empty()) return {};
  return quelto::sha256_hex("quelto-device|" + machine);
}

}  // namespace quelto
