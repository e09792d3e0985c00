/*
 * Fetches the files of a multi-file engine through one shared procedure, fetch_files, steered by a
 * FileFamily that each public function fills in. For each file it looks in the cache, tries the
 * mirrors, checks the body, applies the family's change and stores the result. An empty result
 * means that every listed file is in place; a reply ends the request at once. Three engines then
 * close through finish, while KaTeX leaves the last progress step to the task that loads its
 * fonts, if one is started.
 */
#include "engines/multi_download.h"

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <system_error>

#include "config/config_transaction.h"
#include "config/paths.h"
#include "engine_progress/engine_progress.h"
#include "engines/engine_cache.h"
#include "engines/engine_catalogue.h"
#include "engines/engine_fetch.h"
#include "engines/engine_file_check.h"
#include "engines/engine_rewrites.h"
#include "engines/katex_fonts.h"
#include "engines/mirror_errors.h"
#include "strings/utf8.h"

namespace quelto {

namespace {

// The change a file goes through before it is stored, or the message that ends
// the request.
using FileChange = std::function<std::expected<std::string, std::string>(std::string_view name, std::string body)>;

// How one engine of the family differs from the others. The log formats take
// the named arguments {file}, {url}, {error}, {path} and {size}.
struct FileFamily {
  std::string_view id;
  std::filesystem::path folder;
  std::vector<EngineFileEntry> files;
  // The total for the progress entry, which can exceed the length of files: KaTeX gives 22, its
  // two core files and twenty fonts, though the fonts are fetched elsewhere.
  std::uint64_t file_count = 0;
  HttpPolicy client;
  std::optional<std::string_view> opening_log;
  bool make_folder_first = false;
  bool verified_presence = false;  // present only when it holds the pinned file
  bool make_parent_per_file = false;
  std::string_view skip_log;
  std::string_view attempt_log;
  std::string_view failure_log;
  std::string_view stored_log;
  // Left empty when files are stored as fetched; fetch_files tests for that before calling it.
  FileChange change;
};

// The format is known only at run time, so fmt cannot check it during compilation. All five named
// arguments are passed each time and a format may use just some of them, but a name outside the
// five would throw.
void log_line(std::string_view format, std::string_view file, std::string_view url, std::string_view error,
              std::string_view path, std::size_t size) {
  fmt::print(stderr, "{}\n",
             fmt::format(fmt::runtime(format), fmt::arg("file", file), fmt::arg("url", url), fmt::arg("error", error),
                         fmt::arg("path", path), fmt::arg("size", size)));
}

// Without verified_presence the mere existence of the path counts, whatever the file holds.
bool present(const FileFamily& family, const std::filesystem::path& path, std::string_view name) {
  return family.verified_presence ? cached_engine_file_verified(path, name) : path_exists(path);
}

// The per-file procedure; nothing when every file is present or stored, else
// the reply that ends it.
std::optional<EngineReply> fetch_files(const FileFamily& family, CachedFiles cached) {
  if (family.opening_log) fmt::print(stderr, "{}\n", *family.opening_log);
  engine_progress_begin(family.id, family.file_count);
  auto client = HttpClient::build(family.client);
  if (!client) return engine_error_reply(500, "创建客户端失败: " + client.error().text);
  if (family.make_folder_first) {
    std::error_code error;
    std::filesystem::create_directories(family.folder, error);
    if (error) return engine_error_reply(500, "创建缓存目录失败: " + error.message());
  }
  std::uint64_t number = 0;
  for (const EngineFileEntry& file : family.files) {
    // Counted before the skip, so a cached file still uses up its number: with the first of three
    // present, the next is reported as 2.
    ++number;
    const std::filesystem::path path = family.folder / file.name;
    const std::string shown_path = path_text(path);
    if (cached == CachedFiles::skip && present(family, path, file.name)) {
      log_line(family.skip_log, file.name, "", "", shown_path, 0);
      engine_progress_file_present(family.id, file.name, number);
      continue;
    }
    MirrorErrors errors;
    std::optional<std::string> body;
    for (const std::string& url : file.urls) {
      log_line(family.attempt_log, file.name, url, "", shown_path, 0);
      auto fetched = fetch_engine_url(*client, family.id, url, file.name, number);
      // The check sees the body as the mirror sent it, before the family's change alters it. A
      // mismatch turns into an error and so takes the same path as a failed fetch.
      if (fetched && !engine_file_verified(file.name, *fetched))
        fetched = std::unexpected(std::string(kContentCheckFailed));
      if (fetched) {
        body = std::move(*fetched);
        break;
      }
      log_line(family.failure_log, file.name, url, fetched.error(), shown_path, 0);
      errors.add(url, fetched.error());
    }
    // Reached with no body when every mirror failed; files later in the list are then not tried.
    if (!body) {
      const std::string message = fmt::format("下载 {} 失败: {}", file.name, errors.joined());
      engine_progress_fail(family.id, message);
      return engine_error_reply(502, message);
    }
    if (family.make_parent_per_file) {
      std::error_code ignored;  // the write reports a folder that is still missing
      std::filesystem::create_directories(path.parent_path(), ignored);
    }
    if (family.change) {
      auto changed = family.change(file.name, std::move(*body));
      // A failed change ends the request without trying another mirror, and this file is not
      // written.
      if (!changed) {
        engine_progress_fail(family.id, changed.error());
        return engine_error_reply(502, changed.error());
      }
      body = std::move(*changed);
    }
    engine_progress_writing(family.id);
    if (auto stored = store_engine_file(path, *body); !stored) {
      const std::string message = fmt::format("写入 {} 失败: {}", file.name, stored.error());
      engine_progress_fail(family.id, message);
      return engine_error_reply(500, message);
    }
    // This is the size after the change, so it can differ from the number of bytes fetched.
    log_line(family.stored_log, file.name, "", "", shown_path, body->size());
  }
  return std::nullopt;
}

// Call it only when fetch_files returned nothing, since it marks the progress entry done.
EngineReply finish(std::string_view id) {
  undismiss_engine(id);
  engine_progress_done(id);
  return engine_ok_reply();
}

std::vector<EngineFileEntry> katex_core_files() {
  std::vector<EngineFileEntry> files;
  const std::vector<std::string> bases = katex_bases();
  for (std::string_view name : kKatexCoreFiles) {
    EngineFileEntry entry{name, {}};
    // The order of the bases becomes the order in which the mirrors are tried.
    for (const std::string& base : bases) entry.urls.push_back(base + "/" + std::string(name));
    files.push_back(std::move(entry));
  }
  return files;
}

}  // namespace

// The parent folder is made for each file as it is fetched, so a file name may hold a subfolder,
// and a fully cached engine creates no folder.
EngineReply download_highlight(CachedFiles cached) {
  const FileFamily family{
      .id = "highlight",
      .folder = highlight_dir(),
      .files = highlight_files(),
      .file_count = 3,
      .client = mirror_client_policy(),
      .opening_log = "[Highlight] 开始下载 highlight.js...",
      .make_parent_per_file = true,
      .skip_log = "[Highlight] 已缓存，跳过: {file}",
      .attempt_log = "[Highlight] 下载 {file} <- {url}",
      .failure_log = "[Highlight] 下载失败 ({file}) {url}: {error}",
      .stored_log = "[Highlight] 缓存: {file} ({size} bytes)",
  };
  if (auto failed = fetch_files(family, cached)) return *failed;
  fmt::print(stderr, "[Highlight] 全部下载完成: {}\n", path_text(family.folder));
  return finish(family.id);
}

// Here the cache folder is made once, before the first file, and a failure to make it ends the
// request with 500.
EngineReply download_markmap(CachedFiles cached) {
  const FileFamily family{
      .id = "markmap",
      .folder = markmap_dir(),
      .files = markmap_files(),
      .file_count = 3,
      .client = mirror_client_policy(),
      .make_folder_first = true,
      .skip_log = "[Markmap] 已缓存，跳过: {file}",
      .attempt_log = "[Markmap] 开始下载: {url}",
      .failure_log = "[Markmap] 下载失败 ({url}): {error}",
      .stored_log = "[Markmap] 缓存成功: {path} ({size} bytes)",
  };
  if (auto failed = fetch_files(family, cached)) return *failed;
  return finish(family.id);
}

EngineReply download_visimer(CachedFiles cached) {
  const FileFamily family{
      .id = "visimer",
      .folder = visimer_engines_dir(),
      .files = visimer_files(),
      .file_count = 2,
      .client = mirror_client_policy(),
      .make_folder_first = true,
      .skip_log = "[Visimer] 已缓存，跳过: {file}",
      .attempt_log = "[Visimer] 开始下载: {url}",
      .failure_log = "[Visimer] 下载失败 ({url}): {error}",
      .stored_log = "[Visimer] 缓存成功: {path} ({size} bytes)",
      .change = [](std::string_view name, std::string body) -> std::expected<std::string, std::string> {
        // Only dom.js is rewritten; other names pass through as fetched. An error from the rewrite
        // ends the request with 502.
        if (name != "dom.js") return body;
        return rewrite_visimer_dom(body);
      },
  };
  if (auto failed = fetch_files(family, cached)) return *failed;
  return finish(family.id);
}

// Does not call finish, because the progress entry has to stay open while the font task runs.
EngineReply download_katex(Runtime& runtime, CachedFiles cached) {
  const FileFamily family{
      .id = "katex",
      .folder = katex_dir(),
      .files = katex_core_files(),
      .file_count = 22,
      .client = kKatexClientPolicy,
      .opening_log = "[KaTeX] 开始下载 KaTeX...",
      .verified_presence = true,
      .make_parent_per_file = true,
      .skip_log = "[KaTeX] 已缓存，跳过: {file}",
      .attempt_log = "[KaTeX] 下载: {url}",
      .failure_log = "[KaTeX] 下载失败 ({url}): {error}",
      .stored_log = "[KaTeX] 缓存: {file} ({size} bytes)",
      .change = [](std::string_view name, std::string body) -> std::expected<std::string, std::string> {
        if (name != "katex.min.css") return body;
        return rewrite_katex_css(body);
      },
  };
  if (auto failed = fetch_files(family, cached)) return *failed;
  const std::filesystem::path fonts = katex_fonts_dir();
  std::error_code error;
  std::filesystem::create_directories(fonts, error);
  // Not fatal: the core files are already in place, so the request still succeeds.
  if (error) fmt::print(stderr, "[KaTeX] 创建字体目录失败: {}\n", error.message());
  // Replacing takes the full table, because missing_katex_fonts would leave out the fonts that are
  // intact.
  std::vector<std::string_view> missing = cached == CachedFiles::replace
                                             ? std::vector<std::string_view>(kKatexFonts.begin(), kKatexFonts.end())
                                             : missing_katex_fonts(fonts);
  // With nothing to fetch no task starts, so the entry is closed here; otherwise
  // download_katex_fonts closes it.
  if (missing.empty()) {
    engine_progress_done("katex");
  } else {
    // The lambda holds its own list, path and flag, because this function can return before the
    // task has finished with them.
    runtime.spawn_long_wait(
        [missing = std::move(missing), fonts, cached] { download_katex_fonts(missing, fonts, cached); });
  }
  fmt::print(stderr, "[KaTeX] 核心文件下载完成: {}\n", path_text(family.folder));
  undismiss_engine("katex");
  return engine_ok_reply();
}

}  // namespace quelto
