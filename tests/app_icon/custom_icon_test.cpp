/*
 * Checks how a custom icon is stored, loaded and repaired, using real files in temporary user
 * folders. Pictures are written to the profile folder and passed to store_custom_icon; the tests
 * then look at the stored PNG and the numbered shell icons beside it. The main rule under test is
 * that the two change together: a failed store leaves the earlier pair as it was.
 */
#include "app_icon/custom_icon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app_icon/icon_files.h"
#include "app_icon/png_codec.h"
#include "config/paths.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Sixteen opaque pixels of one colour. The red value marks which picture ended up in the store.
std::string square_png(std::uint8_t red) {
  return encode_png({4, 4, std::vector<std::uint8_t>{red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255,
                                                     red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255,
                                                     red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255,
                                                     red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255, red, 0, 0, 255}})
      .value();
}

class CustomIconTest : public ::testing::Test {
 protected:
  std::vector<fs::path> shell_icons() const {
    std::vector<fs::path> found;
    // directory_iterator throws when the folder is missing, so call this only once something has
    // created the icon folder.
    for (const auto& entry : fs::directory_iterator(icon_folder())) {
      if (shell_icon_number(entry.path().filename().string())) found.push_back(entry.path());
    }
    return found;
  }
  // Writes the source picture outside the icon folder, so it cannot be mistaken for a stored one.
  fs::path picture(const std::string& name, const std::string& bytes) const {
    const fs::path path = users_.profile() / name;
    write_file(path, bytes);
    return path;
  }

  testing::TempUserFolders users_;
};

TEST_F(CustomIconTest, APictureBecomesTheIconAndReplacesTheOldOneWhole) {
  ASSERT_TRUE(store_custom_icon(picture("first.PNG", square_png(10))));  // the extension's case does not matter
  // Placed after the first store, so that the second one has a leftover to remove.
  write_file(icon_folder() / "app_icon.ico", "left by an older version");
  const auto first_shell_icon = shell_icons();
  ASSERT_EQ(first_shell_icon.size(), 1u);
  EXPECT_EQ(load_app_icon(), custom_icon_png_path());

  ASSERT_TRUE(store_custom_icon(picture("second.png", square_png(200))));
  const auto pixels = decode_png(read_file(custom_icon_png_path())).value().pixels;
  // Red 200 belongs to the second picture; 10 here would mean the first was kept.
  EXPECT_EQ(pixels[0], 200);
  EXPECT_EQ(shell_icons().size(), 1u);
  EXPECT_FALSE(fs::exists(icon_folder() / "app_icon.ico"));
}

TEST_F(CustomIconTest, AFailedChoiceKeepsThePreviousIcon) {
  ASSERT_TRUE(store_custom_icon(picture("good.png", square_png(10))));
  const std::string kept_png = read_file(custom_icon_png_path());
  const auto kept_shell_icons = shell_icons();
  // The cases fail at different points. "no-extension" holds a valid PNG and is refused for its
  // name, "huge.png" is one byte over 2 MiB, "broken.png" stops after 40 bytes, and "gone.png" is
  // not created. Errors are compared by prefix because decoder details may follow.
  const struct {
    fs::path path;
    std::string error;
  } cases[] = {
      {picture("moving.gif", "GIF89a"), "unsupported format"},
      {picture("no-extension", square_png(1)), "unsupported format"},
      {picture("huge.png", std::string(2 * 1024 * 1024 + 1, 'x')), "file too large"},
      {picture("broken.png", square_png(1).substr(0, 40)), "not a valid image: "},
      {users_.profile() / "gone.png", "cannot read file: No such file or directory"},
  };
  for (const auto& c : cases) {
    const auto stored = store_custom_icon(c.path);
    ASSERT_FALSE(stored) << c.path;
    EXPECT_TRUE(stored.error().starts_with(c.error)) << stored.error();
    EXPECT_EQ(read_file(custom_icon_png_path()), kept_png) << c.path;
    EXPECT_EQ(shell_icons(), kept_shell_icons) << c.path;
  }
}

TEST_F(CustomIconTest, AFailedWriteOfThePictureTakesBackTheNewShellIcon) {
  fs::create_directories(custom_icon_png_path());  // a folder where the picture should go
  write_file(icon_folder() / "shell_icon_5.ico", "old");
  EXPECT_FALSE(store_custom_icon(picture("good.png", square_png(10))));
  // The earlier shell icon must survive and the one made for the failed store must be gone, so
  // exactly the old file remains.
  EXPECT_EQ(shell_icons(), std::vector<fs::path>{icon_folder() / "shell_icon_5.ico"});
}

TEST_F(CustomIconTest, StartUpRebuildsAMissingShellIconOnlyForACustomIcon) {
  // With no custom picture the repair must do nothing, not even create the folder.
  repair_shell_icon();
  EXPECT_FALSE(fs::exists(icon_folder()));
  EXPECT_EQ(load_app_icon(), fs::path());  // the built-in icon

  write_file(custom_icon_png_path(), square_png(10));
  repair_shell_icon();
  ASSERT_EQ(shell_icons().size(), 1u);
  const fs::path rebuilt = shell_icons().front();
  // Repairing again with a shell icon present must keep the same file name, not write a new
  // number.
  repair_shell_icon();
  EXPECT_EQ(shell_icons(), std::vector<fs::path>{rebuilt});

  // A stored picture that cannot be decoded makes load_app_icon fall back to the empty path.
  write_file(custom_icon_png_path(), "not a picture");
  EXPECT_EQ(load_app_icon(), fs::path());
}

}  // namespace
}  // namespace quelto
