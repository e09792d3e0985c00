// The qolm command: flag parsing, input sources and exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// posix_spawn takes the child's environment as an argument, and POSIX leaves this declaration to
// the program.
extern char** environ;

namespace {

struct CliRun {
  // Stays -1 when the child could not be started or did not exit normally, a value that none of
  // the expected statuses below uses.
  int status = -1;
  std::string out;
};

// Runs the built command with `arguments`, `input` on standard input.
CliRun run_cli(std::vector<std::string> arguments, const std::string& input = "") {
  // The process id keeps test processes that run at the same time apart. Calls within one process
  // reuse the same two names, one after the other.
  const std::filesystem::path input_file = std::filesystem::temp_directory_path() / ("qolm_cli_in_" + std::to_string(getpid()));
  const std::filesystem::path output_file = input_file.string() + ".out";
  // The unnamed stream is destroyed at the end of this statement, so the input is flushed and
  // closed before the child opens the file.
  std::ofstream(input_file, std::ios::binary) << input;
  arguments.insert(arguments.begin(), QOLM_CLI_PATH);
  // These pointers lead into the strings of `arguments`, so the program path has to be inserted
  // first and the vector left unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_file.c_str(), O_RDONLY, 0);
  // Output goes to a file rather than a pipe: the parent waits before it reads, and a child
  // filling a pipe would block for good.
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  CliRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A child ended by a signal has no exit status to read.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream output(output_file, std::ios::binary);
  run.out.assign(std::istreambuf_iterator<char>(output), {});
  std::filesystem::remove(input_file);
  std::filesystem::remove(output_file);
  return run;
}

TEST(QolmCommand, RendersStandardInputWithTheSystemFlagsByDefault) {
  const CliRun run = run_cli({}, "==hi== [[Page]]\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "<p><mark>hi</mark> <x-wikilink data-target=\"Page\">Page</x-wikilink></p>\n");
}

TEST(QolmCommand, FlagsInDecimalOrHex) {
  // The three runs differ in the highlight flag: 0 leaves the marks as text, while 0x100000 and
  // 1048576 are the same number in hex and decimal.
  EXPECT_EQ(run_cli({"--pflags", "0"}, "==hi==\n").out, "<p>==hi==</p>\n");
  EXPECT_EQ(run_cli({"--pflags", "0x100000"}, "==hi==\n").out, "<p><mark>hi</mark></p>\n");
  EXPECT_EQ(run_cli({"--pflags", "1048576", "-"}, "==hi==\n").out, "<p><mark>hi</mark></p>\n");
  const CliRun document = run_cli({"--rflags", "0X8"}, "");
  EXPECT_EQ(document.status, 0);
  // A search from the end limited to position 0 can match only at the start, so this is a prefix
  // test.
  EXPECT_EQ(document.out.rfind("<!DOCTYPE html>", 0), 0u);
}

TEST(QolmCommand, ReadsAFile) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("qolm_cli_file_" + std::to_string(getpid()) + ".md");
  std::ofstream(file) << "# Title\n";
  const CliRun run = run_cli({file.string()});
  std::filesystem::remove(file);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "<h1>Title</h1>\n");
}

TEST(QolmCommand, ExitStatuses) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // 4294967295 is the largest 32-bit value and is accepted; 4294967296 is one more and is refused
  // like any malformed command line, with 2. An input that cannot be opened gives 1.
  for (const Case& c : {Case{{"--pflags"}, 2}, Case{{"--pflags", "0x"}, 2}, Case{{"--pflags", "12z"}, 2},
                        Case{{"--rflags", "4294967296"}, 2}, Case{{"--verbose"}, 2}, Case{{"a.md", "b.md"}, 2},
                        Case{{"/nonexistent/qolm-input.md"}, 1}, Case{{"--rflags", "4294967295"}, 0}}) {
    EXPECT_EQ(run_cli(c.arguments).status, c.status) << ::testing::PrintToString(c.arguments);
  }
}

}  // namespace
