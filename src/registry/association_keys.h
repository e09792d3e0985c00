/*
 * Registry paths and names shared by the code that checks the .md association and the code that
 * installs or removes the context-menu verb. The paths name no root key; the caller supplies it.
 * Several repeat the text of a shorter constant, so they have to change together.
 */
#pragma once
// The names under which the program registers itself for .md files, in the current user's hive.
#include <string_view>

namespace quelto::association_keys {

inline constexpr std::string_view kProgId = "Quelto";
inline constexpr std::string_view kExtension = "Software\\Classes\\.md";
// Ends in the value of kProgId; the open command and the icon are keys below it.
inline constexpr std::string_view kProgIdKey = "Software\\Classes\\Quelto";
inline constexpr std::string_view kOpenCommand = "Software\\Classes\\Quelto\\shell\\open\\command";
inline constexpr std::string_view kDefaultIcon = "Software\\Classes\\Quelto\\DefaultIcon";
inline constexpr std::string_view kFileExts = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.md";
inline constexpr std::string_view kUserChoice =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.md\\UserChoice";
inline constexpr std::string_view kContextShell = "Software\\Classes\\SystemFileAssociations\\.md\\shell";
inline constexpr std::string_view kVerb = "quelto";
// Must stay kContextShell, a backslash and kVerb: installing uses this path, while removal joins
// the two parts itself.
inline constexpr std::string_view kVerbKey = "Software\\Classes\\SystemFileAssociations\\.md\\shell\\quelto";

}  // namespace quelto::association_keys
