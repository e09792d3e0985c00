// Throughput of the strict reader and the writer on the shapes that matter: one large text member (the
// editor's save body, up to 128 MiB) and a state file of many small records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "records/library_entries.h"

namespace {

// Builds each input before the timed loop, so that only decoding or writing is measured. The large
// body reaches the decoder through the record description of its one required member. The history
// entries serve both directions: the decode benchmark first turns them into JSON text, the write
// benchmark serialises them directly.
struct SaveBody {
  std::string content;
};
constexpr auto describe(quelto::json::Tag<SaveBody>) {
  return quelto::json::record<SaveBody>("SaveBody", quelto::json::required("content", &SaveBody::content));
}

std::string large_save_body(std::size_t bytes) {
  // A raw string, so the backslashes stay in the text as JSON escapes: each repeat makes the
  // decoder resolve two quotes, a tab and a line break besides the two-byte Ü.
  const std::string line = R"(## Überschrift \"quoted\" text with a tab\t and a line break\n)";
  std::string body = R"({"content":")";
  while (body.size() < bytes) body += line;
  // Closes the string and the object; whole lines are appended, so the body ends slightly above
  // the requested size.
  body += R"("})";
  return body;
}

void BM_DecodeLargeTextMember(benchmark::State& state) {
  const std::string body = large_save_body(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto decoded = quelto::json::decode_document<SaveBody>(body);
    benchmark::DoNotOptimize(decoded);
  }
  // Counts the escaped JSON actually read, not the requested size or the shorter decoded text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeLargeTextMember)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

std::vector<quelto::HistoryEntry> history(std::size_t count) {
  std::vector<quelto::HistoryEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    // The backslashes in the path must be escaped when written and unescaped when read.
    entries.push_back({.path = "C:\\docs\\notes\\file-" + std::to_string(i) + ".md",
                       .last_open = 1700000000 + static_cast<std::int64_t>(i)});
  }
  return entries;
}

void BM_DecodeManyRecords(benchmark::State& state) {
  const std::string text = quelto::json::to_json_pretty(history(static_cast<std::size_t>(state.range(0)))).value();
  for (auto _ : state) {
    auto decoded = quelto::json::decode_document<std::vector<quelto::HistoryEntry>>(text);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeManyRecords)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteManyRecords(benchmark::State& state) {
  const auto entries = history(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto text = quelto::json::to_json_pretty(entries);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_WriteManyRecords)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
