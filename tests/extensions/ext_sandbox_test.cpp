/*
 * Checks which paths an extension may reach, given the folders in its manifest and the folder
 * settings the user has chosen. A test builds a manifest, asks for a path through resolved, and
 * compares the resulting path or the refusal text. Permissions are decided first, then the form of
 * the path, then whether its real location lies inside an allowed folder. Symbolic links and
 * folders that do not exist yet are the hard cases, so they have tests of their own.
 */
#include "extensions/ext_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extensions/ext_state_file.h"
#include "support/scoped_env.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

// The id "diary" is also the key of its entry in the state file, which the folder settings test
// relies on.
ExtManifest manifest_with(nlohmann::json permissions, nlohmann::json settings = nlohmann::json::object()) {
  return {"diary", "/unused/diary", {{"id", "diary"}, {"permissions", std::move(permissions)}, {"settings", std::move(settings)}}};
}

class ExtSandbox : public ::testing::Test {
 protected:
  // Creates the outside folder but not base: the first test depends on the declared folder not
  // existing yet.
  ExtSandbox() { fs::create_directories(outside); }
  // Folds the path and the error into one string, so a table can hold either as its expected
  // value.
  std::string resolved(const ExtManifest& ext, const std::string& path, bool for_write = false) {
    auto result = resolve_ext_path(ext, path, for_write);
    return result ? result->string() : result.error();
  }

  testing::TempUserFolders folders;
  // Members are built in the order they are declared, so the folders must come before home, and
  // home before base. Home is made canonical because results have their links resolved; a
  // temporary folder reached through a link would otherwise never compare equal.
  const fs::path home = canonical_created(folders.profile());
  const fs::path base = home / "Documents" / "Diary";
  const fs::path outside = folders.local() / "outside";
  const ExtManifest diary = manifest_with({{"fs", {{"dirs", {"~/Documents/Diary"}}, {"mode", "readwrite"}}}});

 private:
  static fs::path canonical_created(const fs::path& folder) {
    // canonical fails on a path that does not exist, so the folder is created first.
    fs::create_directories(folder);
    return fs::canonical(folder);
  }
};

constexpr const char* kOutOfScope = "permission-denied: 路径不在插件声明的目录内";

TEST_F(ExtSandbox, ResolvesInsideTheDeclaredFolderBeforeItExists) {
  // Relative paths start at the declared folder and surrounding blanks are dropped. "Diary2" shows
  // that folders are compared by whole names and not as text prefixes. While "sub" does not exist,
  // "sub/../x.md" is refused, as there is nothing on disk to resolve the ".." against.
  const struct {
    std::string path;
    std::string expected;  // a path below `base`, or an error text
  } cases[] = {
      {"2024-01-02.md", (base / "2024-01-02.md").string()},
      {"  2024-01-02.md\t", (base / "2024-01-02.md").string()},
      {"~/Documents/Diary/a/b.md", (base / "a" / "b.md").string()},
      {"~/Documents/Other/x.md", kOutOfScope},
      {"~", kOutOfScope},
      {"~/Documents/Diary2/x.md", kOutOfScope},
      {"~/documents/diary/x.md", kOutOfScope},  // names differ in case: another folder here
      {"sub/../x.md", "bad-path: 含 .. 段"},
      {"../x.md", "bad-path: 含 .. 段"},
      {"   ", "bad-path: 空路径"},
      {"", "bad-path: 空路径"},
      {"new/", "bad-path: 缺少文件名"},
      {"~/Documents/Diary/..", "bad-path: 非法文件名"},
      {"/etc/passwd", kOutOfScope},
      {"~user/x.md", (base / "~user" / "x.md").string()},  // a tilde before a name is a plain name
  };
  for (const auto& c : cases) EXPECT_EQ(resolved(diary, c.path), c.expected) << c.path;
  EXPECT_FALSE(fs::exists(base)) << "resolving creates nothing";
}

TEST_F(ExtSandbox, ExistingPathsResolveCanonically) {
  // Once "sub" exists, the ".." paths that the test above refuses can be resolved on disk and are
  // accepted if they end up inside.
  fs::create_directories(base / "sub");
  testing::write_file(base / "x.md", "x");
  testing::write_file(outside / "secret.md", "s");
  fs::create_symlink(outside / "secret.md", base / "link.md");
  fs::create_directory_symlink(outside, base / "out");
  fs::create_directory_symlink(base / "sub", base / "inner");

  EXPECT_EQ(resolved(diary, "sub/../x.md"), (base / "x.md").string());
  EXPECT_EQ(resolved(diary, "sub/../new.md"), (base / "new.md").string());
  EXPECT_EQ(resolved(diary, "link.md"), kOutOfScope) << "a link leads out of the scope";
  EXPECT_EQ(resolved(diary, "out/new.md"), kOutOfScope) << "so does a folder link for a new file";
  // A link that stays inside is allowed, and the result names the real folder "sub", not the link.
  EXPECT_EQ(resolved(diary, "inner/new.md"), (base / "sub" / "new.md").string());
  EXPECT_EQ(resolved(diary, base.string()), base.string());
  // A NUL would end the path the system reads at "x.md": another file than the one asked for.
  for (const std::string& with_nul : {std::string("x.md\0.png", 9), std::string("\0", 1), (base / "x.md").string() + '\0'})
    EXPECT_EQ(resolved(diary, with_nul), "bad-path: 路径含 NUL 字符");
}

TEST_F(ExtSandbox, PermissionsDecideFirst) {
  const ExtManifest read_only = manifest_with({{"fs", {{"dirs", {"~/Documents/Diary"}}, {"mode", "readonly"}}}});
  const ExtManifest no_mode = manifest_with({{"fs", {{"dirs", {"~/Documents/Diary"}}}}});
  EXPECT_EQ(resolved(read_only, "x.md"), (base / "x.md").string());
  EXPECT_EQ(resolved(read_only, "x.md", true), "permission-denied: 插件 fs 权限为只读");
  // A missing mode counts as read-only, so write access has to be declared.
  EXPECT_EQ(resolved(no_mode, "x.md", true), "permission-denied: 插件 fs 权限为只读");
  EXPECT_EQ(resolved(diary, "x.md", true), (base / "x.md").string());
  // No "fs" at all, an empty list and a list without any text entry all mean that no folder is
  // declared, whatever the path.
  for (const nlohmann::json& permissions :
       {nlohmann::json::object(), nlohmann::json{{"fs", {{"dirs", nlohmann::json::array()}}}},
        nlohmann::json{{"fs", {{"dirs", {1, nullptr}}, {"mode", "readwrite"}}}}}) {
    EXPECT_EQ(resolved(manifest_with(permissions), "/etc/passwd"), "permission-denied: 插件未声明 fs 目录") << permissions;
  }
  const ExtManifest empty_entry = manifest_with({{"fs", {{"dirs", {"  "}}, {"mode", "readwrite"}}}});
  EXPECT_EQ(resolved(empty_entry, "x.md"), "permission-denied: 白名单目录不可用")
      << "an empty folder text grants nothing, not the working folder";
}

TEST_F(ExtSandbox, AbsoluteFolderSettingsWidenTheScopeForAbsolutePathsOnly) {
  // "journal" is a folder setting that starts out empty, "relative" holds a folder text that is
  // not absolute, and "plain" holds an absolute folder but is of type string. Just the first can
  // widen the scope, once the user fills it in.
  const ExtManifest ext = manifest_with({{"fs", {{"dirs", {"~/Documents/Diary"}}, {"mode", "readwrite"}}}},
                                        {{"journal", {{"type", "dir"}, {"default", ""}}},
                                         {"relative", {{"type", "dir"}, {"default", "journal"}}},
                                         {"plain", {{"type", "string"}, {"default", outside.string()}}}});
  EXPECT_EQ(resolved(ext, (outside / "x.md").string()), kOutOfScope) << "only dir settings widen";
  ASSERT_TRUE(update_ext_state([&](ExtState& state) {
    ext_entry_for_change(state, "diary").settings["journal"] = (outside / "journal").string();
  }));
  // The journal folder does not exist yet, so its parent is made canonical and the name is added.
  const fs::path journal = fs::canonical(outside) / "journal";
  EXPECT_EQ(resolved(ext, (outside / "journal" / "x.md").string()), (journal / "x.md").string());
  EXPECT_EQ(resolved(ext, "x.md"), (base / "x.md").string()) << "relative paths keep the first folder";
  // The setting allows the journal folder itself and not the folder above it.
  EXPECT_EQ(resolved(ext, (outside / "x.md").string()), kOutOfScope);

  const auto scope = ext_scope_dirs(ext, effective_ext_settings(ext, ext_entry_or_default(load_ext_state(), "diary")));
  // The declared folder stays first, which is why relative paths still resolve there.
  EXPECT_EQ(scope, (std::vector<fs::path>{base, journal})) << "the relative setting is ignored";
}

TEST(ExtSandboxPaths, HomeExpansion) {
  testing::ScopedEnv env{{"USERPROFILE", std::string("/home/u")}};
  EXPECT_EQ(expand_home(" ~ "), "/home/u");
  EXPECT_EQ(expand_home("~/a/b"), "/home/u/a/b");
  // A backslash after the tilde works as a separator too, and the result has a forward slash.
  EXPECT_EQ(expand_home("~\\a"), "/home/u/a");
  EXPECT_EQ(expand_home("~u/a"), "~u/a");
  EXPECT_EQ(expand_home("a/~"), "a/~");
  // With no home folder known the text comes back unchanged, not as "/a".
  env.set("USERPROFILE", "");
  EXPECT_EQ(expand_home("~/a"), "~/a");
}

}  // namespace
}  // namespace quelto
