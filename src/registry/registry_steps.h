#pragma once
// The small steps the association writers share: reading the program's command back, comparing
// program paths, refusing a restricted process, deleting key trees.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace quelto {

using RegistryOutcome = std::expected<void, std::string>;

// The program in an open command: the quoted text when it begins with a quote (nothing without the
// closing one), else the first run of non-blanks; nothing for an empty command.
std::optional<std::string> exe_from_command(std::string_view command);

// "/" as "\" and full Unicode lower case, so that paths differing only there compare equal.
std::string normalize_path_for_compare(std::string_view path);
bool same_path_text(std::string_view a, std::string_view b);

// The user-hive key's default value reads as text and equals `expected` byte for byte.
bool reg_default_equals(std::string_view key, std::string_view expected);

// The running executable as text; "无效的可执行文件路径" when it is not valid UTF-8.
[[nodiscard]] std::expected<std::string, std::string> exe_path_text();

// "\"<exe>\" \"%1\"".
std::string open_command_text(std::string_view exe);

// In double quotes, with backslashes, quotes and control characters escaped by a backslash.
std::string debug_quoted(std::string_view text);

// Below medium integrity: says so on standard error and in the debug log, and answers the message
// of "registry.restrictedProcess". An unreadable level does not refuse.
RegistryOutcome refuse_low_integrity();

// Deletes a user-hive key with its subtree; when the one-call delete fails, says so and deletes
// layer by layer, where a missing key counts as done.
RegistryOutcome delete_key_tree(std::string_view key);
RegistryOutcome delete_key_recursive(std::string_view key);

// Deletes the UserChoice key of .md when it is there.
RegistryOutcome clear_user_choice();

// A failed step, on standard error and in the debug log.
void log_step(std::string_view label, const RegistryOutcome& outcome);

std::string describe(const platform::RegistryError& error);

}  // namespace quelto
