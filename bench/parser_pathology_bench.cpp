// The parser alone on the classic pathological inputs, each at two sizes ten times apart: parse
// time must grow about ten times too (linear), never about a hundred times.
//
// Run: build/bench/parser_pathology_bench. Besides the usual table it prints, per input, the ratio
// of the large size's processor time to the small one's. For counts that no load disturbs, run
// bench/parser_pathology_instructions.py (instructions under callgrind).
#include <benchmark/benchmark.h>
#include <qolm.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kSystemFlags = 0x1f7f0c;

int ignore_block(BlockType, const void*, void*) { return 0; }
int ignore_span(SpanType, const void*, void*) { return 0; }
int ignore_text(TextType, const char*, uint32_t, void*) { return 0; }

void parse(const std::string& text) {
  const MarkdownParser parser{QOLM_ABI_VERSION, kSystemFlags, ignore_block, ignore_block, ignore_span, ignore_span,
                              ignore_text, nullptr, nullptr};
  markdown_parse(text.data(), static_cast<uint32_t>(text.size()), &parser, nullptr);
}

std::string repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

struct Pathology {
  const char* name;
  std::function<std::string(size_t)> make;  // an input of about `n` repetitions
};

const std::vector<Pathology>& pathologies() {
  static const std::vector<Pathology> all = {
      {"nested_brackets", [](size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
      {"unclosed_brackets", [](size_t n) { return repeat("[a ", n); }},
      {"emphasis_openers", [](size_t n) { return repeat("*a _b ", n); }},
      {"emphasis_closers", [](size_t n) { return repeat("a* b_ ", n); }},
      {"mixed_delimiters", [](size_t n) { return repeat("**_a ~~b ==c $d ", n); }},
      {"backtick_runs",
       [](size_t n) {
         std::string out;
         for (size_t i = 0; i < n; ++i) out += std::string(i % 40 + 1, '`') + "x";
         return out;
       }},
      {"unclosed_links", [](size_t n) { return repeat("[a](b ", n); }},
      {"unclosed_titles", [](size_t n) { return repeat("[a](b 'c ", n); }},
      {"embed_brackets", [](size_t n) { return repeat("![[]()", n); }},
      {"wiki_openers", [](size_t n) { return repeat("[[a|", n); }},
      {"unclosed_comments", [](size_t n) { return repeat("<!-- a ", n); }},
      {"unclosed_attributes", [](size_t n) { return repeat("<a b='c ", n); }},
      {"attribute_braces", [](size_t n) { return repeat("*a*{ [b]{ ", n); }},
      {"inline_components", [](size_t n) { return repeat(":c[ ", n); }},
      {"deep_quotes", [](size_t n) { return repeat(">", n) + " a\n" + repeat(">", n) + " b\n"; }},
      {"deep_lists", [](size_t n) { return repeat("- ", n) + "a\n"; }},
      {"many_references",
       [](size_t n) {
         std::string defs;
         std::string uses;
         for (size_t i = 0; i < n; ++i) {
           defs += "[r" + std::to_string(i) + "]: /u" + std::to_string(i) + "\n";
           uses += "[r" + std::to_string(i) + "] ";
         }
         return defs + "\n" + uses;
       }},
      {"one_reference_many_uses", [](size_t n) { return "[a]: /" + std::string(200, 'u') + "\n\n" + repeat("[a] ", n); }},
      {"bare_autolinks", [](size_t n) { return repeat("www.a.b/( http://x.y/) a@b.c_ ", n); }},
      {"www_runs", [](size_t n) { return repeat("www.", n) + "a_b"; }},
      {"component_braces", [](size_t n) { return repeat(":a{} ", n); }},
      {"straddled_attributes", [](size_t n) { return repeat("*a*{", n) + "**" + std::string(n, '}') + "**"; }},
      {"blank_lines_in_deep_lists", [](size_t n) { return repeat("- ", n) + "a\n" + std::string(n, '\n'); }},
      {"deep_list_continuation", [](size_t n) { return repeat("- ", n) + "a\n" + repeat("  ", n) + "b\n"; }},
      {"indented_components",
       [](size_t n) {
         // About the square root of n components, each opened two columns deeper, then n lines
         // that reach none of them.
         std::string out;
         for (size_t depth = 0; out.size() < n; ++depth) out += std::string(2 * depth + 2, ' ') + "::a\n";
         return out + repeat("x\n", n / 2);
       }},
      {"table_backtick_runs",
       [](size_t n) {
         // Runs of every length up to about the square root of 2n: none closes a code span.
         std::string row = "|";
         for (size_t length = 1; row.size() + length < 2 * n; ++length) row += std::string(length, '`') + "x";
         return "a|b\n-|-\n" + row + "\n";
       }},
  };
  return all;
}

constexpr size_t kSmall = 50000;

void BM_Pathology(benchmark::State& state, const Pathology& pathology, size_t n) {
  const std::string text = pathology.make(n);
  for (auto _ : state) parse(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Processor time of this thread: unlike wall time it leaves out whatever else the machine runs.
double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Timing {
  double small = 1e9;
  double large = 1e9;
};

// The least processor time of several parses of each size, the sizes taken in turn so that both
// meet the same conditions (caches, memory pressure from other processes).
Timing time_sizes(const std::string& small_text, const std::string& large_text) {
  auto once = [](const std::string& text) {
    const double before = thread_seconds();
    parse(text);
    return thread_seconds() - before;
  };
  Timing best;
  const double start = thread_seconds();
  for (int runs = 0; runs < 5 || (runs < 50 && thread_seconds() - start < 2.0); ++runs) {
    best.small = std::min(best.small, once(small_text));
    best.large = std::min(best.large, once(large_text));
  }
  return best;
}

// For bench/parser_pathology_instructions.py: "--list" prints the input names; "--parse NAME N" makes
// that input of N repetitions and parses it once.
std::optional<int> run_single_mode(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const Pathology& p : pathologies()) std::printf("%s\n", p.name);
    return 0;
  }
  if (argc != 4 || std::string_view(argv[1]) != "--parse") return std::nullopt;
  for (const Pathology& p : pathologies()) {
    if (p.name == std::string_view(argv[2])) {
      parse(p.make(std::strtoull(argv[3], nullptr, 10)));
      return 0;
    }
  }
  std::fprintf(stderr, "unknown input %s\n", argv[2]);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> result = run_single_mode(argc, argv)) return *result;
  for (const Pathology& p : pathologies()) {
    for (size_t n : {kSmall, kSmall * 10}) {
      benchmark::RegisterBenchmark((std::string(p.name) + "/" + std::to_string(n)).c_str(), BM_Pathology, p, n)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\nprocessor time, least of several parses\n%-26s %12s %12s %8s\n", "input", "small ms", "large ms",
              "ratio");
  for (const Pathology& p : pathologies()) {
    const Timing t = time_sizes(p.make(kSmall), p.make(kSmall * 10));
    std::printf("%-26s %12.3f %12.3f %8.1f\n", p.name, t.small * 1e3, t.large * 1e3, t.large / t.small);
  }
  return 0;
}
