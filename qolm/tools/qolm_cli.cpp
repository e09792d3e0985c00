// qolm [--pflags N] [--rflags N] [FILE]: renders Markdown from FILE or standard input to
// HTML on standard output. Exit status 0 on success, 1 on a failure to read or render,
// 2 on bad usage.
#include <qolm.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace {

// Used when --pflags is absent. A given value replaces these flags as a whole and is not combined
// with them.
constexpr std::uint32_t kSystemParserFlags = 0x1f7f0c;
constexpr std::string_view kUsage = "usage: qolm [--pflags N] [--rflags N] [FILE]   (N decimal or 0x-hexadecimal)\n";

struct Options {
  std::uint32_t parser_flags = kSystemParserFlags;
  std::uint32_t render_flags = 0;
  const char* file = nullptr;  // standard input when absent
};

// Reads an unsigned number digit by digit and gives nothing on any other character, a sign or a
// space included. For 0xff the prefix is removed and 15 * 16 + 15 gives 255.
std::optional<std::uint32_t> parse_flags(std::string_view text) {
  int base = 10;
  // A bare 0x is too short to count as a prefix, so it is read as decimal and refused at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Ten digits are enough for 4294967295, and even ten hexadecimal digits stay below 2^40, so the
  // 64-bit sum cannot overflow before the range check.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Flags and the file may come in any order, and a repeated flag takes its last value. An unknown
// option, a missing or bad number or a second file gives nothing, which main answers with the
// usage text.
std::optional<Options> parse_arguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--pflags" || argument == "--rflags") {
      if (i + 1 >= argc) return std::nullopt;
      const auto value = parse_flags(argv[++i]);
      if (!value) return std::nullopt;
      (argument == "--pflags" ? options.parser_flags : options.render_flags) = *value;
    } else if (argument.starts_with("-") && argument != "-") {
      return std::nullopt;
    } else if (options.file == nullptr) {
      options.file = argv[i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

bool read_all(std::FILE* stream, std::string& text) {
  // A regular file's size is known: it is read straight into one allocation of that size. The
  // chunks below take what a pipe brings, or what a growing file holds beyond that size.
  struct stat status {};
  if (fstat(fileno(stream), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    // The string takes the count that fread returns as its length, so a file that shrank after
    // fstat leaves no stray bytes at the end.
    text.resize_and_overwrite(static_cast<std::size_t>(status.st_size),
                              [stream](char* data, std::size_t size) { return std::fread(data, 1, size, stream); });
  }
  char chunk[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) text.append(chunk, got);
  // A read of zero bytes ends the loop both at the end of the file and on an error; only ferror
  // tells them apart.
  return std::ferror(stream) == 0;
}

void write_output(const char* data, std::uint32_t size, void* /*userdata*/) { std::fwrite(data, 1, size, stdout); }

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_arguments(argc, argv);
  if (!options) {
    // The view covers a whole string literal, so its data ends in the NUL that fputs needs.
    std::fputs(kUsage.data(), stderr);
    return 2;
  }
  const bool from_stdin = options->file == nullptr || std::strcmp(options->file, "-") == 0;
  std::FILE* stream = from_stdin ? stdin : std::fopen(options->file, "rb");
  if (stream == nullptr) {
    std::fprintf(stderr, "qolm: cannot open %s: %s\n", options->file, std::strerror(errno));
    return 1;
  }
  std::string text;
  const bool read_ok = read_all(stream, text);
  // Closed before the result is checked, so the failure path closes the file too.
  if (!from_stdin) std::fclose(stream);
  if (!read_ok) {
    std::fprintf(stderr, "qolm: cannot read %s\n", from_stdin ? "standard input" : options->file);
    return 1;
  }
  // The renderer takes a 32-bit size. Without this check the cast below would cut 4294967297 bytes
  // down to 1.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) {
    std::fputs("qolm: input larger than 4 GiB\n", stderr);
    return 1;
  }
  const int result = markdown_to_html(text.data(), static_cast<std::uint32_t>(text.size()), write_output, nullptr,
                                      options->parser_flags, options->render_flags, nullptr);
  // Output may still sit in the stdio buffer, so it is flushed here, where a failure can still
  // change the exit status. If only the flush failed, the number printed is 0.
  if (std::fflush(stdout) != 0 || result != 0) {
    std::fprintf(stderr, "qolm: rendering failed (%d)\n", result);
    return 1;
  }
  return 0;
}
