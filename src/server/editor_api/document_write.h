#pragma once
// Writing over a document that the program changed on the user's behalf (a task box) only while it
// still holds what the change was worked out from.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quelto {

// Replaces the document with `after` (atomically, keeping its permissions) when it still holds
// exactly `before`. False when it holds something else or can no longer be read, and then nothing is
// written; the operating system's message when the write failed.
[[nodiscard]] std::expected<bool, std::string> replace_if_unchanged(const std::filesystem::path& document,
                                                                    std::string_view before, std::string_view after);

}  // namespace quelto
