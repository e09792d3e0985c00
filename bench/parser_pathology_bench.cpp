// The parser alone on the classic pathological inputs, each at two sizes ten times apart: parse
// time must grow about ten times too (linear), never about a hundred times.
//
// Run: build/bench/parser_pathology_bench. Besides the usual table it prints, per input, the ratio
// of the large size's time to the small one's.
#include <benchmark/benchmark.h>
#include <qolm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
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
  };
  return all;
}

constexpr size_t kSmall = 50000;

void BM_Pathology(benchmark::State& state, const Pathology& pathology, size_t n) {
  const std::string text = pathology.make(n);
  for (auto _ : state) parse(text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The fastest of several parses: the least disturbed by whatever else the machine is doing.
double seconds_per_parse(const std::string& text) {
  using clock = std::chrono::steady_clock;
  double best = 1e9;
  const auto start = clock::now();
  for (int runs = 0; runs < 5 || clock::now() - start < std::chrono::milliseconds(300); ++runs) {
    const auto before = clock::now();
    parse(text);
    best = std::min(best, std::chrono::duration<double>(clock::now() - before).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Pathology& p : pathologies()) {
    for (size_t n : {kSmall, kSmall * 10}) {
      benchmark::RegisterBenchmark((std::string(p.name) + "/" + std::to_string(n)).c_str(), BM_Pathology, p, n)
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\n%-26s %12s %12s %8s\n", "input", "small ms", "large ms", "ratio");
  for (const Pathology& p : pathologies()) {
    const double small = seconds_per_parse(p.make(kSmall));
    const double large = seconds_per_parse(p.make(kSmall * 10));
    std::printf("%-26s %12.3f %12.3f %8.1f\n", p.name, small * 1e3, large * 1e3, large / small);
  }
  return 0;
}
