// The parser alone on the classic pathological inputs, each at two sizes ten times apart: parse
// time must grow about ten times too (linear), never about a hundred times.
//
// Run: build/bench/parser_pathology_bench. Besides the usual table it prints, per input, the ratio
// of the large size's processor time to the small one's, and the heap the parse of the large size
// holds at its peak as a multiple of the input's size (goal: below 16). For counts that no load
// disturbs, run bench/parser_pathology_instructions.py (instructions under callgrind).
#include <benchmark/benchmark.h>
#include <qolm.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The heap held by this process, counted by the global allocation functions below: every other
// form of operator new and delete ends in these two. One thread allocates while it is read.
namespace heap {
constexpr std::size_t kHeader = alignof(std::max_align_t);  // keeps the caller's block aligned
std::size_t live = 0;
std::size_t peak = 0;

// Out of line: inlined into a delete of an object this file made, it shows gcc a read before the
// object and a free of what `new` returned, which it warns of.
[[gnu::noinline]] void release(void* pointer) noexcept {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  live -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}
}  // namespace heap

void* operator new(std::size_t size) {
  void* block = std::malloc(size + heap::kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  heap::live += size;
  heap::peak = std::max(heap::peak, heap::live);
  return static_cast<char*>(block) + heap::kHeader;
}

void operator delete(void* pointer) noexcept { heap::release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { heap::release(pointer); }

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
      // Line ends of a lone "\r" in every kind of block: each line end is found once.
      {"cr_paragraph_lines", [](size_t n) { return repeat("a\r", n); }},
      {"cr_headings_and_breaks", [](size_t n) { return repeat("# a\r***\r", n / 2); }},
      {"cr_list_items", [](size_t n) { return repeat("- a\r", n); }},
      {"cr_quote_lines", [](size_t n) { return repeat("> a\r", n); }},
      {"cr_indented_code", [](size_t n) { return repeat("    a\r", n); }},
      {"cr_fenced_code", [](size_t n) { return "```\r" + repeat("a\r", n); }},
      {"cr_html_block", [](size_t n) { return "<div>\r" + repeat("a\r", n); }},
      {"cr_table_rows", [](size_t n) { return "a|b\r-|-\r" + repeat("1|2\r", n); }},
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

// The most heap one parse of `text` holds beyond what was held before it.
std::size_t peak_heap_of_parse(const std::string& text) {
  const std::size_t before = heap::live;
  heap::peak = before;
  parse(text);
  return heap::peak - before;
}

// For bench/parser_pathology_instructions.py: "--list" prints the input names; "--parse NAME N" makes
// that input of N repetitions and parses it once. "--heap [NAME...]" prints only the peak heap of the
// large parse of the named inputs (all without names): no timing, so it takes seconds.
std::optional<int> run_single_mode(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const Pathology& p : pathologies()) std::printf("%s\n", p.name);
    return 0;
  }
  if (argc >= 2 && std::string_view(argv[1]) == "--heap") {
    const std::vector<std::string_view> names(argv + 2, argv + argc);
    for (const Pathology& p : pathologies()) {
      if (!names.empty() && std::ranges::find(names, std::string_view(p.name)) == names.end()) continue;
      const std::string large = p.make(kSmall * 10);
      const std::size_t peak = peak_heap_of_parse(large);
      std::printf("%-26s %10zu %10zu %7.1fx\n", p.name, large.size(), peak,
                  static_cast<double>(peak) / static_cast<double>(large.size()));
    }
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

  std::printf("\nprocessor time, least of several parses; peak heap of the large parse per input byte\n"
              "%-26s %12s %12s %8s %8s\n", "input", "small ms", "large ms", "ratio", "heap");
  for (const Pathology& p : pathologies()) {
    const std::string large = p.make(kSmall * 10);
    const Timing t = time_sizes(p.make(kSmall), large);
    std::printf("%-26s %12.3f %12.3f %8.1f %7.1fx\n", p.name, t.small * 1e3, t.large * 1e3, t.large / t.small,
                static_cast<double>(peak_heap_of_parse(large)) / static_cast<double>(large.size()));
  }
  return 0;
}
