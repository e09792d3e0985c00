#pragma once
// Moving a checked bundle into the plugins folder: the files are assembled in a work folder, which
// then takes the place of the extension's folder in one step; and the sweep of the work folders that
// interrupted installs left behind.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "ext_store/store_bundle.h"

namespace quelto {

struct PlacedBundle {
  std::filesystem::path target;
  bool updated = false;      // a folder of that id was there before
  std::string from_version;  // the replaced manifest's version; empty when none read
  std::size_t files = 0;
  std::uint64_t bytes = 0;
};

// On failure ("write-failed: ...") the work folder is gone and the extension's folder holds what it
// held before. The caller keeps installs of one id from running this at the same time.
[[nodiscard]] std::expected<PlacedBundle, std::string> place_bundle(std::string_view id, const BundleFiles& files);

// Removes ".staging-*" and ".trash-*" entries of the plugins folder last written more than an hour
// before `now`, each logged.
void sweep_install_leftovers(std::uint64_t now);

}  // namespace quelto
