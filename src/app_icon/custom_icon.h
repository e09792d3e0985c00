#pragma once
// The user's own icon: taking a chosen picture, repairing a missing shell icon at start, and the
// picture the windows show.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app_icon/rgba_image.h"

namespace quelto {

// Makes the picture at `image` the program's icon: app_icon.png and a new shell icon. The new files
// are complete before the old ones go, so on any error the previous icon stays whole. Errors:
// "unsupported format" (by the file's extension), "file too large", "cannot read file: " and the
// system's message, the decoder's and encoders' errors, and the system's message of a failed write.
[[nodiscard]] std::expected<void, std::string> store_custom_icon(const std::filesystem::path& image);

// With a custom icon but no shell icon (its write failed last time), builds the shell icon again.
// Failures are silent: the program starts in any case.
void repair_shell_icon();

// The picture for window icons: app_icon.png when it decodes, else empty for the built-in icon.
std::filesystem::path load_app_icon();

// app_icon.png decoded; nothing when it is missing or does not decode.
std::optional<RgbaImage> custom_icon_image();

}  // namespace quelto
