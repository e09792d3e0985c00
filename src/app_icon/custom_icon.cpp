/*
 * Turns a picture chosen by the user into a PNG and a multi-size ICO on disk, and reads the PNG
 * back later. store_custom_icon runs read_picture, convert and create_icon_folder before it writes
 * either file, so a picture that cannot be used leaves the present icon alone. The PNG is the
 * lasting copy: repair_shell_icon rebuilds a lost ICO from it, and custom_icon_image decodes it
 * for display.
 */
#include "app_icon/custom_icon.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "app_icon/icon_conversion.h"
#include "app_icon/icon_files.h"
#include "app_icon/png_codec.h"
#include "config/paths.h"
#include "strings/ascii.h"
#include "util/atomic_write.h"
#include "util/file_read.h"

namespace quelto {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 5> kPictureExtensions{"ico", "png", "jpg", "jpeg", "bmp"};

// path::extension keeps the dot, so "Logo.PNG" gives ".png" and then "png". A name without an
// extension gives an empty string, which is not in the list.
bool has_picture_extension(const fs::path& path) {
  std::string extension = ascii_lower(path.extension().string());
  if (!extension.empty()) extension.erase(0, 1);
  return std::ranges::find(kPictureExtensions, extension) != kPictureExtensions.end();
}

std::expected<std::string, std::string> read_picture(const fs::path& image) {
  if (!has_picture_extension(image)) return std::unexpected("unsupported format");
  std::error_code error;
  // Asked before reading, so that an oversized file is not loaded at all; decode_icon_image
  // applies the same limit again to the bytes that were really read.
  const std::uintmax_t size = fs::file_size(image, error);
  if (error) return std::unexpected("cannot read file: " + error.message());
  if (size > kMaxIconFileBytes) return std::unexpected("file too large");
  auto bytes = read_whole_file(image);
  if (!bytes) return std::unexpected("cannot read file: " + bytes.error().message());
  return std::move(*bytes);
}

// The ICO of the picture and the picture again as PNG.
struct IconFiles {
  std::string ico;
  std::string png;
};

std::expected<IconFiles, std::string> convert(std::string_view bytes) {
  const auto decoded = decode_icon_image(bytes);
  if (!decoded) return std::unexpected(decoded.error());
  auto ico = build_ico(*decoded);
  if (!ico) return std::unexpected(ico.error());
  auto png = encode_png(*decoded);
  if (!png) return std::unexpected("encode png: " + png.error());
  return IconFiles{std::move(*ico), std::move(*png)};
}

std::expected<void, std::string> create_icon_folder() {
  std::error_code error;
  fs::create_directories(icon_folder(), error);
  if (error) return std::unexpected(error.message());
  return {};
}

}  // namespace

std::expected<void, std::string> store_custom_icon(const fs::path& image) {
  const auto bytes = read_picture(image);
  if (!bytes) return std::unexpected(bytes.error());
  const auto files = convert(*bytes);
  if (!files) return std::unexpected(files.error());
  if (auto folder = create_icon_folder(); !folder) return folder;

  // The ICO goes first, under a name made from the current time. If the PNG then fails, this ICO
  // has to go again: latest_shell_icon could otherwise pick it while app_icon.png still holds the
  // previous picture.
  const auto shell_icon = add_shell_icon(files->ico);
  if (!shell_icon) return std::unexpected(shell_icon.error());
  static TempFileCounter counter;
  if (auto written = write_file_atomically(custom_icon_png_path(), files->png, counter); !written) {
    std::error_code ignored;
    fs::remove(*shell_icon, ignored);
    return std::unexpected(written.error());
  }
  // Both new files are in place; only now do the old ones go.
  std::error_code ignored;
  fs::remove(icon_folder() / "app_icon.ico", ignored);
  remove_shell_icons(*shell_icon);
  return {};
}

void repair_shell_icon() {
  // A shell icon with any number, even 0, counts as present and ends the repair here.
  if (!has_custom_app_icon() || latest_shell_icon()) return;
  const auto bytes = read_whole_file(custom_icon_png_path());
  if (!bytes) return;
  const auto decoded = decode_icon_image(*bytes);
  if (!decoded) return;
  const auto ico = build_ico(*decoded);
  if (!ico || !create_icon_folder()) return;
  (void)write_shell_icon(*ico);
}

std::optional<RgbaImage> custom_icon_image() {
  const auto bytes = read_whole_file(custom_icon_png_path());
  if (!bytes) return std::nullopt;
  auto image = decode_icon_image(*bytes);
  if (!image) return std::nullopt;
  return std::move(*image);
}

fs::path load_app_icon() { return custom_icon_image() ? custom_icon_png_path() : fs::path(); }

}  // namespace quelto
