// POST /_edit/asset: a file pasted or dropped into an editor, stored in ".__assets" beside the
// document under a new time-stamped name.
#include <algorithm>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "debug_log/debug_log.h"
#include "server/editor_api/asset_naming.h"
#include "server/editor_api/document_path.h"
#include "server/editor_api/edit_reply.h"
#include "server/editor_api/editor_handlers.h"
#include "server/settings/settings_reply.h"
#include "server/tab_lookup.h"
#include "strings/percent.h"
#include "util/local_time.h"
#include "util/new_file.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;

// The highest number added to a name. As 0 stands for the bare stem, one millisecond offers 1000
// names per prefix and extension.
constexpr unsigned kLastNumberedName = 999;

// A header whose value is not visible ASCII counts as absent.
std::string_view header_text(const Headers& headers, std::string_view name) {
  const auto value = headers.first(name);
  if (!value) return {};
  // Bytes of 0x80 and above fail whether char is signed or not: they are either negative or too
  // large.
  const bool visible = std::ranges::all_of(*value, [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); });
  return visible ? *value : std::string_view();
}

}  // namespace

Handler edit_asset_handler(std::shared_ptr<AppState> state) {
  return [state = std::move(state)](Request&& request, Reply reply) {
    // Works on a copy of the path, so the checks, the folder and the stored file all refer to one
    // document even if the tab moves to another meanwhile.
    const fs::path document = tab_from_header(*state, request.headers)->md_file->copy();
    if (!writable_document_path(document)) {
      reply(bad_document_path());
      return;
    }
    if (!document.has_parent_path()) {
      reply(edit_failure(400, "无法确定文件所在目录"));
      return;
    }
    // The check for visible ASCII comes before the decoding, so the page must percent-encode other
    // characters; a raw UTF-8 name counts as absent and the display text becomes "pasted." with
    // the extension.
    const AssetNaming naming = name_asset(percent_decode(header_text(request.headers, "x-filename")),
                                          header_text(request.headers, "x-filetype"));
    const LocalMoment now = local_now();
    // Milliseconds are padded to three digits, 7 as "007", so names with the same prefix sort by
    // time.
    const std::string stem = fmt::format("{}_{:%Y%m%d_%H%M%S}_{:03}", naming.prefix, now.time, now.millis);
    const auto name = [&](unsigned n) {
      return n == 0 ? fmt::format("{}.{}", stem, naming.extension) : fmt::format("{}_{}.{}", stem, n, naming.extension);
    };

    const fs::path folder = document.parent_path() / ".__assets";
    std::error_code error;
    // The return value is false for a folder that already exists, so only `error` tells a failure.
    fs::create_directories(folder, error);
    if (error) {
      reply(edit_failure(500, "创建目录失败: " + error.message()));
      return;
    }
    const auto stored = write_new_file(folder, request.body, name, kLastNumberedName);
    if (!stored) {
      reply(edit_failure(500, "保存失败: " + stored.error()));
      return;
    }
    debug_log(fmt::format("[EDIT_ASSET] {} bytes -> {}", request.body.size(), stored->string()));
    // The link is built with "/" on every platform, and from the stored file's name, because that
    // may carry an added number.
    reply(json_answer(200, {{"alt", naming.alt},
                            {"display", naming.display},
                            {"isImage", naming.is_image},
                            {"ok", true},
                            {"relative", ".__assets/" + stored->filename().string()}}));
  };
}

}  // namespace quelto
