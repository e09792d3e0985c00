#pragma once
namespace quelto {

// Writes the usage block to standard output in one piece, in the current language.
void print_usage();

}  // namespace quelto
