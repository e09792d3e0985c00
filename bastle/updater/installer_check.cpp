/*
 * Accepts an installer only if it is the file stored state offers and its digest matches the
 * stored one, with the costly file read last.
 */
#include "bastle/updater/installer_check.h"

#include "crypto/sha256.h"
#include "strings/ascii.h"

namespace bastle {

bool is_verified_offered_installer(const BastleParams& params, const std::filesystem::path& installer) {
  const BastleState state = params.state_store.load();
  const std::string expected = quelto::ascii_lower(state.update_setup_sha256);
  if (state.update_available_version.empty() || !quelto::is_sha256_hex(expected)) return false;
  std::error_code error;
  const auto offered = std::filesystem::canonical(installer_path(params, state.update_available_version), error);
  // `offered` has its links resolved and the paths are compared as text, so the caller must pass a
  // canonical path. A missing file already fails in canonical.
  if (error || offered != installer || !std::filesystem::is_regular_file(installer, error)) return false;
  const auto digest = quelto::sha256_file_hex(installer);
  return digest && *digest == expected;
}

}  // namespace bastle
