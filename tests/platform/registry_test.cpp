/*
 * Tests a registry kept in files under a folder that an environment variable names, with the
 * user's and the machine's hives stored apart. Keys are created first and values set in them,
 * since writing to a missing key is an error. Machine writes need the admin variable, which tests
 * set in a short scope to prepare data and then drop. The classes root holds nothing of its own
 * but merges both hives, and reg_query prints the same data as the command line tool would.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/reg_query.h"
#include "support/scoped_env.h"

namespace quelto::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

constexpr auto kUser = RegistryRoot::current_user;
constexpr auto kMachine = RegistryRoot::local_machine;
// A merged view of Software\Classes in both hives; its paths leave that prefix out.
constexpr auto kClasses = RegistryRoot::classes_root;

class RegistryTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // Reads dir_, so it must come after it. Admin is cleared so that the caller's environment cannot
  // unlock the machine hive.
  ScopedEnv env_{{"QUELTO_PLATFORM_DIR", dir_.path().string()}, {"QUELTO_PLATFORM_ADMIN", std::nullopt}};
};

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  EXPECT_EQ(create_key(kUser, "Software\\Classes\\.md"), KeyDisposition::created_new_key);
  EXPECT_EQ(create_key(kUser, "SOFTWARE\\classes\\.MD"), KeyDisposition::opened_existing_key);
  ASSERT_TRUE(set_text(kUser, "software\\classes\\.md", "", "Quelto"));
  ASSERT_TRUE(set_text(kUser, "Software\\Classes\\.md", "Content Type", "text/markdown"));
  ASSERT_TRUE(set_text(kUser, "Software\\Classes\\.md", "CONTENT TYPE", "text/x-markdown"));
  EXPECT_EQ(read_text(kUser, "Software\\Classes\\.Md", ""), "Quelto");  // the default value
  EXPECT_EQ(read_text(kUser, "Software\\Classes\\.md", "content type"), "text/x-markdown");
  // The default value is listed under an empty name. Writing "CONTENT TYPE" replaced the data but
  // kept the spelling of the first write.
  EXPECT_EQ(value_names(kUser, "Software\\Classes\\.md"), (std::vector<std::string>{"", "Content Type"}));
  EXPECT_EQ(subkey_names(kUser, "software"), std::vector<std::string>{"Classes"});
  ASSERT_TRUE(create_key(kUser, "Software\\Classes\\ÄRGER"));
  EXPECT_TRUE(open_key(kUser, "software\\classes\\ärger"));  // beyond ASCII too
}

TEST_F(RegistryTest, MissingThingsAndTheirErrors) {
  ASSERT_TRUE(create_key(kUser, "A\\B"));
  // Code and message are compared together, so each call below must give the same pair.
  const RegistryError not_found{kRegNotFound, "The system cannot find the file specified."};
  EXPECT_EQ(open_key(kUser, "A\\C").error(), not_found);
  EXPECT_EQ(read_text(kUser, "A\\B", "").error(), not_found);  // no default value set
  EXPECT_EQ(set_text(kUser, "A\\C", "", "x").error(), not_found);
  EXPECT_EQ(delete_value(kUser, "A\\B", "v").error(), not_found);
  EXPECT_EQ(delete_tree(kUser, "A\\C").error(), not_found);
  EXPECT_EQ(not_found.describe(), "The system cannot find the file specified. (os error 2)");
  ASSERT_TRUE(set_value(kUser, "A\\B", "n", {RegistryType::number, "7"}));
  // read_text refuses a number instead of converting it; read_value returns any value with its
  // type.
  EXPECT_EQ(read_text(kUser, "A\\B", "n").error().code, kRegUnsupportedType);
  EXPECT_EQ(read_value(kUser, "A\\B", "n"), (RegistryValue{RegistryType::number, "7"}));
}

TEST_F(RegistryTest, DeletingKeysAndTrees) {
  ASSERT_TRUE(create_key(kUser, "Software\\Classes\\Quelto\\shell\\open\\command"));
  // delete_key takes only a key without subkeys, so Quelto is refused while shell is below it, and
  // the leaf goes alone. delete_tree removes the key with all that is left under it and leaves the
  // parent.
  EXPECT_EQ(delete_key(kUser, "Software\\Classes\\Quelto").error().code, kRegAccessDenied);  // has subkeys
  ASSERT_TRUE(delete_key(kUser, "software\\classes\\quelto\\shell\\open\\command"));
  EXPECT_FALSE(open_key(kUser, "Software\\Classes\\Quelto\\shell\\open\\command"));
  ASSERT_TRUE(delete_tree(kUser, "Software\\Classes\\QUELTO"));
  EXPECT_FALSE(open_key(kUser, "Software\\Classes\\Quelto"));
  EXPECT_TRUE(open_key(kUser, "Software\\Classes"));
  // An empty path means the root of the hive, which may not be deleted.
  EXPECT_EQ(delete_tree(kUser, "").error().code, kRegAccessDenied);
}

TEST_F(RegistryTest, MachineHiveIsReadOnlyWithoutAdmin) {
  EXPECT_EQ(create_key(kMachine, "Software\\Classes\\.md").error().code, kRegAccessDenied);
  {
    // Admin holds only inside this block; the reads after it must work without it, and the writes
    // must fail.
    ScopedEnv admin{{"QUELTO_PLATFORM_ADMIN", "1"}};
    ASSERT_TRUE(create_key(kMachine, "Software\\Classes\\.md"));
    ASSERT_TRUE(set_text(kMachine, "Software\\Classes\\.md", "", "mdfile"));
  }
  EXPECT_EQ(read_text(kMachine, "software\\classes\\.md", ""), "mdfile");
  EXPECT_EQ(set_text(kMachine, "Software\\Classes\\.md", "", "x").error().code, kRegAccessDenied);
  EXPECT_EQ(delete_tree(kMachine, "Software\\Classes\\.md").error().code, kRegAccessDenied);
  EXPECT_EQ(delete_value(kMachine, "Software\\Classes\\.md", "").error().code, kRegAccessDenied);
}

TEST_F(RegistryTest, ClassesRootMergesTheUserOverTheMachine) {
  {
    ScopedEnv admin{{"QUELTO_PLATFORM_ADMIN", "1"}};
    ASSERT_TRUE(create_key(kMachine, "Software\\Classes\\.md\\shell\\machine"));
    ASSERT_TRUE(set_text(kMachine, "Software\\Classes\\.md", "", "mdfile"));
    ASSERT_TRUE(set_text(kMachine, "Software\\Classes\\.md", "PerceivedType", "text"));
    ASSERT_TRUE(create_key(kMachine, "Software\\Classes\\mdfile"));
  }
  // The same key now exists in both hives with different default values and different subkeys.
  ASSERT_TRUE(create_key(kUser, "Software\\Classes\\.md\\shell\\user"));
  ASSERT_TRUE(set_text(kUser, "Software\\Classes\\.md", "", "Quelto"));

  // The merge is by value, not by key: the user's default hides the machine's, yet PerceivedType,
  // which only the machine has, still shows. Subkeys of both are joined, the user's first.
  EXPECT_EQ(read_text(kClasses, ".md", ""), "Quelto");
  EXPECT_EQ(read_text(kClasses, ".MD", "PerceivedType"), "text");
  EXPECT_EQ(subkey_names(kClasses, ".md\\shell"), (std::vector<std::string>{"user", "machine"}));
  EXPECT_TRUE(open_key(kClasses, "mdfile"));

  // Writes go to the user's key where it exists, else to the machine's (refused without admin).
  ASSERT_TRUE(set_text(kClasses, ".md", "", "other"));
  EXPECT_EQ(read_text(kUser, "Software\\Classes\\.md", ""), "other");
  EXPECT_EQ(create_key(kClasses, ".md"), KeyDisposition::opened_existing_key);
  // mdfile exists only for the machine and brand-new exists nowhere, so both would be written to
  // the machine's hive.
  EXPECT_EQ(create_key(kClasses, "mdfile\\shell").error().code, kRegAccessDenied);
  EXPECT_EQ(create_key(kClasses, "brand-new").error().code, kRegAccessDenied);
  ASSERT_TRUE(delete_tree(kClasses, ".md\\shell\\user"));
  // Only the user's branch was deleted, so the machine's subkey is what remains of the merged
  // list.
  EXPECT_EQ(subkey_names(kClasses, ".md\\shell"), std::vector<std::string>{"machine"});
}

// Both children add values to the same hive at once. If each loaded it, changed it and wrote it
// back without excluding the other, one would overwrite values the other had just added.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  ASSERT_TRUE(create_key(kUser, "Race"));
  constexpr int kWriters = 2;
  constexpr int kValuesEach = 40;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = ::fork();
    if (child == 0) {
      bool all = true;
      for (int i = 0; i < kValuesEach; ++i) {
        // The write stands before "&& all" so that one failure does not skip the writes that
        // follow.
        all = set_text(kUser, "Race", "w" + std::to_string(writer) + "-" + std::to_string(i), "x").has_value() && all;
      }
      ::_exit(all ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Each name holds its writer and index, from w0-0 to w1-39, so no two collide and all 80 must be
  // there.
  EXPECT_EQ(value_names(kUser, "Race")->size(), static_cast<std::size_t>(kWriters * kValuesEach));
}

TEST_F(RegistryTest, UnparsableHiveIsKeptAsideBeforeItIsReplaced) {
  testing::write_file(dir_.path() / "HKCU.json", "{not json");
  // Broken content makes the key look missing; it does not stop the later create.
  EXPECT_FALSE(open_key(kUser, "Software"));
  ASSERT_TRUE(create_key(kUser, "Software"));
  bool kept = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    if (entry.path().filename().string().starts_with("HKCU.json.corrupt-")) {
      // The copy must hold the broken text byte for byte, so that a person can still recover data
      // from it.
      kept = testing::read_file(entry.path()) == "{not json";
    }
  }
  EXPECT_TRUE(kept);
}

TEST_F(RegistryTest, RegQueryAnswersInTheToolsShape) {
  ScopedEnv admin{{"QUELTO_PLATFORM_ADMIN", "1"}};
  const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\code.exe";
  ASSERT_TRUE(create_key(kMachine, key));
  ASSERT_TRUE(set_text(kMachine, key, "", "/opt/code/code"));
  // Stored as decimal text, but the query prints it in hexadecimal: 255 becomes 0xff.
  ASSERT_TRUE(set_value(kMachine, key, "Flags", {RegistryType::number, "255"}));

  const auto query = [](std::vector<std::string> arguments) { return reg_query(arguments); };
  const CapturedRun found = query({"query", "HKLM\\" + key, "/ve", "/t", "REG_SZ"});
  EXPECT_EQ(found.exit_code, 0);
  // The shape is exact, because callers parse it: an empty line, the full root name even when HKLM
  // was asked for, then name, type and data set off by four spaces, with CRLF line ends.
  EXPECT_EQ(found.output, "\r\nHKEY_LOCAL_MACHINE\\" + key + "\r\n    (Default)    REG_SZ    /opt/code/code\r\n\r\n");
  EXPECT_EQ(query({"query", "HKEY_LOCAL_MACHINE\\" + key, "/v", "Flags"}).output,
            "\r\nHKEY_LOCAL_MACHINE\\" + key + "\r\n    Flags    REG_DWORD    0xff\r\n\r\n");
  // A refusal is exit code 1 and no output, whether the key, the type, the root, the value switch
  // or the verb is at fault.
  for (const auto& refused : std::vector<std::vector<std::string>>{
           {"query", "HKCU\\" + key, "/ve"},               // not in the user's hive
           {"query", "HKLM\\" + key, "/v", "Flags", "/t", "REG_SZ"},  // another type
           {"query", "HKXX\\" + key, "/ve"},
           {"query", "HKLM\\" + key},
           {"add", "HKLM\\" + key, "/ve"}}) {
    const CapturedRun run = query(refused);
    EXPECT_EQ(run.exit_code, 1) << refused[1];
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
}  // namespace quelto::platform
