// The whole render pipeline against its plain step-by-step form: footnotes extracted, markers
// written, the engine's whole output, then each HTML pass over the whole document in turn, every
// pass run whatever the Markdown holds. The pipeline takes the engine's HTML piece by piece, reads
// the footnote definitions in the marker walk and skips passes the Markdown cannot need: for any
// input both must give the same bytes.
//
// LLVMFuzzerTestOneInput is the entry a fuzzing engine calls. The application's code needs a newer
// compiler than the clang that builds the engine's libFuzzer targets, so this target carries its own
// driver: with files as arguments it renders each of them; otherwise it renders random documents put
// together from Markdown fragments and mutated byte by byte (--runs N, --seed S).
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "config/config_file.h"
#include "renderer/footnotes.h"
#include "renderer/render_pipeline.h"
#include "renderer/source_lines.h"
#include "renderer/whole_document_passes.h"

namespace {

using quelto::RenderResult;

RenderResult render_step_by_step(std::string_view text) {
  const quelto::ExtractedFootnotes extracted = quelto::extract_footnotes(text);
  const std::string marked = quelto::inject_source_lines(extracted.text, 0);
  const bool hard_soft_breaks = quelto::load_config().hard_soft_breaks;
  const RenderResult engine = quelto::qolm_render(marked, hard_soft_breaks);
  if (!engine) return engine;
  std::string html = quelto::apply_source_line_attrs(*engine);
  html = quelto::rewrite_wikiembeds(html);
  if (!extracted.footnotes.empty()) html = quelto::append_footnotes(html, extracted.footnotes, hard_soft_breaks);
  return quelto::wrap_chunks(html, quelto::BodyMarkup::any);
}

// Fragments that reach every pass: raw HTML and its "<", embeds, footnotes in odd places, markers
// typed by hand, front matter, carriage returns, multi-byte text, the body's end.
constexpr std::string_view kFragments[] = {
    "Prose with *emphasis*, `code` and a [link](https://example.com/?a=1&b=2).\n",
    "# Heading :p[inline]\n",
    "- item\n  - nested\n- item\n",
    "> quote\n> - list\n>\n> more\n",
    "| a | b |\n|---|---|\n| :td[x] | *y* |\n",
    "```\ncode [^a] line\n```\n",
    "::note\nOuter\n\n::note\nInner\n::\n::\n",
    "Note[^a] and ![[pic.png|3x4]] and [[page]]\n",
    "Ref [^b][^c] [^zz] [^a\n",
    "[^a]: note *a*\n    more a\n",
    "[^b]: plain b text\n",
    "[^c]: ![[x.png]] and [^a]\n",
    "<div title=\"[^a]\">\n[^b] raw\n</div>\n",
    "<table>\n<tr><td>cell\n</table>\n",
    "<p>stray</td></p>\n",
    "x < y and a ! b\n",
    "</body>\n",
    "<x-wikiembed data-target=\"q.jpg\" data-size=\"10X20\"></x-wikiembed>\n",
    "<!-- comment\nstill -->\n",
    "$$\nx^2\n$$\n",
    "Title\r\n---\r\n",
    "text\r\r\n",
    "<img src=\"a b.png\"> ![i](c/d.png)\n",
    "1. one\n2. two\n\n- a\n",
    "\xE4\xB8\xAD\xE6\x96\x87 [^\xE6\xB3\xA8]\n\n[^\xE6\xB3\xA8]: \xE5\x86\x85\n",
    "<script>\nlet a = '<p>';\n</script>\n",
    "<!--__QUELTO_SL:99__-->\n",
    "---\n",
    "\n",
};

std::string random_document(std::mt19937& random) {
  std::string text;
  if (random() % 4 == 0) text += "---\ntitle: T\n---\n";
  // Now and then a body above the chunk threshold.
  const std::size_t size = random() % 40 == 0 ? 600 * 1024 + random() % (200 * 1024) : random() % 3000;
  while (text.size() < size) text += kFragments[random() % std::size(kFragments)];
  for (std::size_t edits = random() % 4; edits > 0 && !text.empty(); --edits) {
    text[random() % text.size()] = static_cast<char>(random() % 128);
  }
  return text;
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The pipeline reads config.json: keep it away from the user's own folders.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quelto-render-pipeline-fuzz";
  setenv("APPDATA", folder.c_str(), 1);
  setenv("LOCALAPPDATA", folder.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RenderResult piped = quelto::render_markdown_str(text);
  const RenderResult stepped = render_step_by_step(text);
  if (piped != stepped) {
    std::fprintf(stderr, "render_pipeline_fuzz: the pipeline and the steps disagree on %zu bytes of input\n", size);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::abort();
  }
  return 0;
}

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  int runs = 200;
  std::uint32_t seed = std::random_device{}();
  bool files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      const std::string text = read_file(argv[i]);
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      files = true;
    }
  }
  if (files) return 0;
  std::fprintf(stderr, "render_pipeline_fuzz: %d runs, seed %u\n", runs, seed);
  std::mt19937 random(seed);
  for (int run = 0; run < runs; ++run) {
    const std::string text = random_document(random);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  return 0;
}
