#pragma once
// The texts of data errors, worded as the request-body rules give them.
#include <cstddef>
#include <string>
#include <string_view>

namespace quelto::json {

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string duplicate_field(std::string_view key);
std::string missing_field(std::string_view key);

// "struct Name" and "struct Name with 3 elements" ("1 element" for one field).
std::string struct_expected(std::string_view name);
std::string struct_with_fields_expected(std::string_view name, std::size_t field_count);

// A text as error messages quote it: in double quotes, with quotes, backslashes and control
// characters escaped ("\n", "\t", "\r", "\0", else "\u{1b}").
std::string quote_for_message(std::string_view text);

}  // namespace quelto::json
