/*
 * Decides whether bytes are the engine file they are named as, once for a fresh download and once
 * for a file in the cache. Both look the name up in tables of SHA-256 digests. A download is
 * compared with the published form, so it must be checked before any rewrite; a cached file is
 * compared with the form the cache keeps. Scripts without a digest can pass only as downloads, by
 * their look as text.
 */
#include "engines/engine_file_check.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "crypto/sha256.h"
#include "engines/engine_cache.h"
#include "engines/engine_fetch.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

// One accepted copy of a file. The digest is compared as text, so it must be written in the same
// lower-case hex that the hash functions return.
struct PinnedFile {
  std::string_view name;
  std::string_view sha256;
};

// The published files of highlight.js 11.9.0, mermaid 11.12.0, KaTeX 0.16.9, d3 7.9.0 and
// markmap-view/markmap-lib 0.18.12, as every mirror of the catalogue serves them. A name may be listed
// once more for a mirror whose copy differs.
constexpr PinnedFile kPublished[] = {
    {"highlight.min.js", "837a6fa5b0c736b52bbde2b2b6190f305da3fc9ed41681db5321507057b5c846"},
    {"github.min.css", "3a9a5def8b9c311e5ae43abde85c63133185eed4f0d9f67fea4b00a8308cf066"},
    {"github-dark.min.css", "9f208d022102b1d0c7aebfecd8e42ca7997d5de636649d2b31ea63093d809019"},
    {"mermaid.min.js", "07e37dfa97b337ccc85365d57eddf99b9706f09db3b59b260d0333b23b343c4b"},
    {"katex.min.js", "dc84b296ec3e884de093158f760fd9d45b6c7abe58b5381557f4e138f46a58ae"},
    {"katex.min.css", "505d5f829022bb7b4f24dfee0aa1141cd7bba67afe411d1240335f820960b5c3"},
    {"KaTeX_AMS-Regular.woff2", "0cdd387c9590a1a9f9794560022dbb59654a7d86f187aa0c81495ad42d3a7308"},
    {"KaTeX_Caligraphic-Bold.woff2", "de7701e42cf1f4cf0b766c03fb27977207eee2f4fd5d76fa82188406da43ea4c"},
    {"KaTeX_Caligraphic-Regular.woff2", "5d53e70ad607c2352162dec9e0923fb54ecdafaccbf604cd8dcf7d00facb989b"},
    {"KaTeX_Fraktur-Bold.woff2", "74444efd593c005e3f4573b44524704c0af0a937fe911cca9e94068d0d140d3f"},
    {"KaTeX_Fraktur-Regular.woff2", "51814d270d06ff0255dba0799994fa4d8c84d11f09951d47595f4abb1f3602dc"},
    {"KaTeX_Main-Bold.woff2", "0f60d1b897938ec918c8ce073092411baf9438f6739465693ff18b0f9d20b021"},
    {"KaTeX_Main-BoldItalic.woff2", "99cd42a3c072d918f2f44984a807cf7aa16e13545fd0875fc07c6c65f99e715b"},
    {"KaTeX_Main-Italic.woff2", "97479ca6cce906abc961ecac96faa5f9ca2e61b8e7670d475826bcdee9a7c267"},
    {"KaTeX_Main-Regular.woff2", "c2342cd8b869e01752a9321dc17213fc40d4d04c79688c1d43f2cf316abd7866"},
    {"KaTeX_Math-BoldItalic.woff2", "dc47344dbb6cb5b655c8460d561f4df5f501b90c804ad3c6cec65fe322351ab1"},
    {"KaTeX_Math-Italic.woff2", "7af58c5ec8f132a2ddde9027c6d7814decce4d3b822a11192a42a20e2e973264"},
    {"KaTeX_SansSerif-Bold.woff2", "e99ae51144bf1232efcc1bfe5add36262c6866b0faab24fa75740e1b98577a62"},
    {"KaTeX_SansSerif-Italic.woff2", "00b26ac825e2095056396e0553b8ac26d3f8ad158c3826e28b4c45b385c4714a"},
    {"KaTeX_SansSerif-Regular.woff2", "68e8c73ef42afd3ccec58bf0fba302cce448938e7fc020a5e31f8a952eee1342"},
    {"KaTeX_Script-Regular.woff2", "036d4e95149b69ff9bcc0cd55771efeb25ffa3947293e69acd78d5ac328c684b"},
    {"KaTeX_Size1-Regular.woff2", "6b47c40166b6dbe21a5dfca7718413f2147fd2399be1ba605d8ad39cedf25dfe"},
    {"KaTeX_Size2-Regular.woff2", "d04c54219f9eaec6d4d4fd42dfb28785975a4794d6b2fc71e566b9cd6db842dd"},
    {"KaTeX_Size3-Regular.woff2", "73d591271b1604960cb10bb90fee021670af7297017e0e98480b332d11f51995"},
    {"KaTeX_Size4-Regular.woff2", "a4af7d414440a1c1790825cfb700cf9cf43b0f2c4b04f0ebc523011ad9853ec0"},
    {"KaTeX_Typewriter-Regular.woff2", "71d517d67827787cfabdf186914cc3358eda539e37931941f2b2fd4a21f68c0b"},
    {"d3.min.js", "f2094bbf6141b359722c4fe454eb6c4b0f0e42cc10cc7af921fc158fceb86539"},
    {"markmap-view.min.js", "861eb6d20af18aaa300878d46d695722a73625c58b40f49236af027f18b74e07"},
    {"markmap-lib.min.js", "edfe321a3fe46e9c0f0af8370145aee180975f243f2242f0f8181ac4273e08e1"},
};

// Files the cache keeps changed: KaTeX's style sheet, its font addresses pointed at the local route.
constexpr PinnedFile kStored[] = {
    {"katex.min.css", "c71c120804968759744043f183b0589f7dea351c0bf7e3f3febbaf26d1df9237"},
};

// These names have no digest, so cached_engine_file_verified refuses them. The cache tests for
// pele and visimer therefore go by presence alone.
constexpr std::string_view kUnpinned[] = {"pele.min.js", "core.js", "dom.js"};

// Kept apart from matches so that a known name with a wrong digest is told from an unknown name.
bool pinned(std::span<const PinnedFile> files, std::string_view name) {
  return std::ranges::any_of(files, [&](const PinnedFile& file) { return file.name == name; });
}

bool matches(std::span<const PinnedFile> files, std::string_view name, std::string_view digest) {
  // Name and digest must agree in the same row, so a further row for a name adds an accepted copy
  // without loosening the others.
  return std::ranges::any_of(files, [&](const PinnedFile& file) { return file.name == name && file.sha256 == digest; });
}

bool plausible_text(std::string_view body) {
  // NUL is valid UTF-8, so it needs a search of its own.
  if (!is_valid_utf8(body) || body.find('\0') != std::string_view::npos) return false;
  // Left in place, the mark would be the first character found and would hide a "<" behind it.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  const std::size_t first = body.find_first_not_of(" \t\r\n\f");
  // For a body of newline, space and "<!DOCTYPE html>", first is 2 and the "<" there refuses it. A
  // body of white space alone gives npos, which must be tested before indexing.
  return first != std::string_view::npos && body[first] != '<';
}

}  // namespace

bool engine_file_verified(std::string_view name, std::string_view body) {
  if (body.empty()) return false;
  // A pinned name is settled here by its digest, so a wrong body never gets the weaker text check
  // below.
  if (pinned(kPublished, name)) return matches(kPublished, name, sha256_hex(body));
  return std::ranges::find(kUnpinned, name) != std::end(kUnpinned) && plausible_text(body);
}

bool cached_engine_file_verified(const std::filesystem::path& path, std::string_view name) {
  std::error_code error;
  // The size is tested before hashing, so an oversized file is not read through. The limit is
  // 67,108,864 bytes, and a file of exactly that size still goes on to its digest.
  if (!is_nonempty_file(path) || std::filesystem::file_size(path, error) > kEngineBodyCap || error) return false;
  // katex.min.css is in both tables, and the stored form wins: the sheet as published fails in the
  // cache. A change to the output of rewrite_katex_css therefore needs a new digest in kStored, or
  // KaTeX would never count as cached.
  const std::span<const PinnedFile> form = pinned(kStored, name) ? std::span<const PinnedFile>(kStored) : kPublished;
  if (!pinned(form, name)) return false;
  const auto digest = sha256_file_hex(path);
  // A file that could not be hashed gives no digest and fails.
  return digest && matches(form, name, *digest);
}

}  // namespace quelto
