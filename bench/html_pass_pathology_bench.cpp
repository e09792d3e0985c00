// The render pipeline's own passes and the wiki page index on inputs that made hand-written scanners
// quadratic, each at two sizes ten times apart: the time must grow about ten times too (linear),
// never about a hundred times.
//
// Run: build/bench/html_pass_pathology_bench. Prints, per input, the best time at each size and
// their ratio.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "renderer/chunks.h"
#include "renderer/footnote_links.h"
#include "renderer/html_rewrites.h"
#include "renderer/html_rewrites.h"
#include "wiki/wiki_index.h"

namespace {

std::string repeat(const std::string& piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::string document(const std::string& body) { return "<html><head></head><body>" + body + "</body></html>"; }

// What a stage makes of the HTML fed in pieces of `piece_size` bytes.
std::string through(quelto::HtmlStage& stage, std::string_view html, std::size_t piece_size) {
  std::string out;
  for (std::size_t at = 0; at < html.size(); at += piece_size) stage.feed(html.substr(at, piece_size), out);
  stage.finish(out);
  return out;
}

const std::vector<quelto::Footnote> kFootnotes = {{"a", "x"}};

std::filesystem::path vault_path(std::size_t n) {
  return std::filesystem::temp_directory_path() / fmt::format("quelto-bench-vault-{}", n);
}

// A vault folder holding one page with `n` wiki links on a single line.
std::filesystem::path vault_with_links(std::size_t n) {
  const std::filesystem::path vault = vault_path(n);
  std::filesystem::create_directories(vault);
  std::ofstream(vault / "page.md") << repeat("[[target]] ", n) << '\n';
  return vault;
}

struct Pathology {
  const char* name;
  std::function<std::function<void()>(std::size_t)> prepare;  // builds the input of size n, returns the work
};

const std::vector<Pathology>& pathologies() {
  static const std::vector<Pathology> all = {
      {"footnote_ref_openers",
       [](std::size_t n) {
         return [html = document("<p>" + repeat("[^", n) + "</p>")] {
           quelto::FootnoteLinks links(kFootnotes, false);
           through(links, html, html.size());
         };
       }},
      // A tag that stays open while the HTML arrives: the stage holds it back piece after piece.
      {"footnote_refs_in_open_tag",
       [](std::size_t n) {
         return [html = document("<p title=\"" + repeat("[^a] ", n))] {
           quelto::FootnoteLinks links(kFootnotes, false);
           through(links, html, 1024);
         };
       }},
      {"img_without_src",
       [](std::size_t n) {
         return [html = document(repeat("<img ", n) + ">")] { quelto::rewrite_img_srcs(html, std::nullopt); };
       }},
      {"omitted_end_tags",
       [](std::size_t n) {
         return [html = document(repeat("<table>\n<tr><td>a\n<td>b\n</table>\n<p>text</p>\n", n))] {
           std::string cut = html;
           quelto::Chunks(quelto::BodyMarkup::any).cut(cut);
         };
       }},
      {"stray_end_tags",
       [](std::size_t n) {
         return [html = document("<table>\n" + repeat("<tr><td>a</p>\n", n) + "</table>\n" +
                                 repeat("<p>some text</p>\n", n))] {
           std::string cut = html;
           quelto::Chunks(quelto::BodyMarkup::any).cut(cut);
         };
       }},
      {"markers_before_text",
       [](std::size_t n) {
         return [html = document(repeat("<!--__QUELTO_SL:12__-->   text ", n))] {
           quelto::SourceLineAttributes attributes;
           through(attributes, html, 4096);
         };
       }},
      {"wiki_links_one_line",
       [](std::size_t n) {
         // The page changes (its size) each round, so every index call reads and indexes it again.
         return [vault = vault_with_links(n / 10), round = std::size_t{0}]() mutable {
           std::ofstream(vault / "page.md", std::ios::app) << (++round % 2 ? "x" : "");
           quelto::wiki_index(vault);
         };
       }},
  };
  return all;
}

constexpr std::size_t kSmall = 20000;

double best_seconds(const std::function<void()>& work) {
  using clock = std::chrono::steady_clock;
  double best = 1e9;
  const auto start = clock::now();
  for (int runs = 0; runs < 3 || clock::now() - start < std::chrono::milliseconds(300); ++runs) {
    const auto before = clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(clock::now() - before).count());
  }
  return best;
}

}  // namespace

int main() {
  fmt::print("{:<24} {:>12} {:>12} {:>8}\n", "input", "small ms", "large ms", "ratio");
  for (const Pathology& p : pathologies()) {
    const double small = best_seconds(p.prepare(kSmall));
    const double large = best_seconds(p.prepare(kSmall * 10));
    fmt::print("{:<24} {:>12.3f} {:>12.3f} {:>8.1f}\n", p.name, small * 1e3, large * 1e3, large / small);
  }
  for (const std::size_t n : {kSmall / 10, kSmall}) std::filesystem::remove_all(vault_path(n));
  return 0;
}
