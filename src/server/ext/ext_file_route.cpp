/*
 * Serves files from an installed extension's folder, either as they are or, for a script, wrapped
 * into a call to the page's loader. The id leads to the manifest, whose folder bounds the search
 * for the requested file. Both the lookup and the read happen on the blocking pool, and a failure
 * at any of these steps is answered 404.
 */
#include "server/ext/ext_file_route.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "extensions/ext_manifest.h"
#include "extensions/ext_sandbox.h"
#include "server/files/image_types.h"
#include "server/asset_response.h"
#include "util/file_read.h"
#include "util/path_within.h"

namespace quelto {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kScriptType = "application/javascript; charset=utf-8";

constexpr std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {"js", kScriptType},
    {"json", "application/json; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"html", "text/html; charset=utf-8"},
    {"txt", "text/plain; charset=utf-8"},
    {"md", "text/plain; charset=utf-8"},
    {"woff2", "font/woff2"},
};

Response not_found(std::string_view text) { return Response::text(404, std::string(text)); }

// The file inside the extension's folder, canonical and regular; nothing for anything else.
std::optional<fs::path> ext_file_path(const fs::path& folder, std::string_view requested) {
  while (requested.starts_with('/')) requested.remove_prefix(1);
  while (requested.starts_with('\\')) requested.remove_prefix(1);
  // The leading slashes had to go, because joining a folder with an absolute path drops the
  // folder. If nothing remains, the request named the folder itself.
  if (requested.empty()) return std::nullopt;
  std::error_code error;
  const fs::path canonical_folder = fs::canonical(folder, error);
  if (error) return std::nullopt;
  // Links and ".." are resolved on both sides before the comparison, so a link inside the folder
  // that points elsewhere is refused by where it leads.
  fs::path file = fs::canonical(folder / requested, error);
  if (error || !path_is_within(canonical_folder, file) || !fs::is_regular_file(file, error)) return std::nullopt;
  return file;
}

Response serve_ext_file(const Request& request) {
  const std::string& id = request.params.at("id");
  const std::string& requested = request.params.at("file");
  const std::optional<ExtManifest> ext = installed_manifest(id);
  if (!ext) return not_found("ext not found");
  const std::optional<fs::path> file = ext_file_path(ext->dir, requested);
  if (!file) return not_found("not found");
  auto bytes = read_whole_file(*file);
  if (!bytes) return not_found("not found");
  // Only the presence of the parameter counts, not its value. The reply then has the script type
  // whatever the file's extension.
  const bool run = request.query.contains("run");
  Response response =
      run ? asset_response(kScriptType,
                           wrapped_ext_script(ext->id, *bytes, fmt::format("/_ext/{}/{}", ext->id, requested)))
          : asset_response(ext_file_content_type(file->filename().string()), std::move(*bytes));
  // The browser may keep a copy but has to check back before using it, so a changed extension file
  // is not hidden by an old one.
  response.headers.add("cache-control", "no-cache");
  return response;
}

}  // namespace

Handler ext_file_handler(Runtime& runtime) {
  return [&runtime](Request&& request, Reply reply) {
    runtime.spawn_blocking([request = std::move(request), reply = std::move(reply)] { reply(serve_ext_file(request)); });
  };
}

// The first matching row decides: "main.js" gets the script type, while a name without a known
// extension is sent as plain bytes.
std::string_view ext_file_content_type(std::string_view file_name) {
  const std::string extension = path_extension(file_name);
  for (const auto& [known, type] : kContentTypes) {
    if (extension == known) return type;
  }
  return "application/octet-stream";
}

std::string wrapped_ext_script(std::string_view id, std::string_view text, std::string_view source_url) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Only a mark at the very start is removed, since the text is about to land in the middle of
  // another script.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // The id passed the id rule (letters, digits, "-", "_"), so it stands in quotes as it is. The text
  // ends on a line of its own, so a closing line comment cannot swallow the call's end.
  std::string script = fmt::format("window.__mdExtRun('{}',function(quelto){{'use strict';\n{}\n}});\n", id, text);
  // A name that could end the comment's line is left out rather than escaped.
  const bool plain = std::ranges::all_of(source_url, [](char c) { return c > ' ' && c < 0x7F; });
  // "/_ext/a/my file.js" contains a space and gets no name line; the script itself is still
  // returned.
  if (plain) script += fmt::format("//# sourceURL={}\n", source_url);
  return script;
}

}  // namespace quelto
