/*
 * Compares the paths of one event with a fresh snapshot of the open documents and with the
 * configuration folder, and turns the best match into a message. Nothing is kept between calls, so
 * a tab opened or closed counts from the next event on. Paths are compared as written, without
 * resolving links or "..", so events and tabs must spell a folder the same way.
 */
#include "watcher/classify.h"

#include <algorithm>
#include <vector>

#include "strings/ascii.h"
#include "strings/utf8.h"
#include "watcher/watch_log.h"
#include "watcher/watch_paths.h"

namespace quelto {
namespace {

struct OpenDocument {
  std::filesystem::path name;
  std::filesystem::path folder;
};

// The folders are kept apart from the documents because images need only the folder, even that of
// a document whose name is not valid UTF-8.
struct OpenDocuments {
  std::vector<OpenDocument> documents;
  std::vector<std::filesystem::path> folders;
};

// False for an empty path or one ending in a separator, which have no file name.
bool has_text_name(const std::filesystem::path& path) {
  return path.has_filename() && is_valid_utf8(path.filename().native());
}

OpenDocuments open_documents(const AppState& state) {
  OpenDocuments open;
  for (const auto& tab : state.tabs.copy()) {
    const auto document = tab->md_file->copy();
    if (is_existing_folder(document)) continue;
    if (has_text_name(document)) open.documents.push_back({document.filename(), document.parent_path()});
    // Each folder is listed once: /n/a.md and /n/b.md give two documents and the single folder /n.
    // A bare name has no folder to add, so images beside it are not matched.
    if (document.has_parent_path() && std::ranges::find(open.folders, document.parent_path()) == open.folders.end()) {
      open.folders.push_back(document.parent_path());
    }
  }
  return open;
}

bool is_image(const std::filesystem::path& path) {
  static constexpr std::string_view kImageExtensions[] = {"png", "jpg", "jpeg", "gif", "svg", "webp"};
  const auto extension = path.extension().native();
  // The extension includes its dot, so ".PNG" is looked up as "png". A name without an extension
  // gives an empty string, on which `substr(1)` would throw; "photo." gives just the dot. Both
  // stop here.
  if (extension.size() < 2) return false;
  return std::ranges::find(kImageExtensions, ascii_lower(std::string_view(extension).substr(1))) !=
         std::end(kImageExtensions);
}

bool counts(FileEventKind kind) {
  return kind == FileEventKind::create || kind == FileEventKind::modify || kind == FileEventKind::remove;
}

}  // namespace

std::optional<WatchMessage> classify_watch_event(const AppState& state,
                                                 const std::optional<std::filesystem::path>& config_dir,
                                                 const FileEventResult& event) {
  if (!event) return std::nullopt;
  const auto& paths = event->paths;
  const OpenDocuments open = open_documents(state);

  // The name must match byte for byte, so case matters. The first matching path of the event is
  // the one reported.
  const auto document_hit = std::ranges::find_if(paths, [&](const std::filesystem::path& path) {
    return has_text_name(path) && std::ranges::any_of(open.documents, [&](const OpenDocument& document) {
             return path.filename().native() == document.name.native() && path.parent_path() == document.folder;
           });
  });
  const auto image_hit = std::ranges::find_if(paths, [&](const std::filesystem::path& path) {
    return is_image(path) && std::ranges::find(open.folders, path.parent_path()) != open.folders.end();
  });
  if (config_dir) {
    const bool style_sheet = std::ranges::any_of(paths, [&](const std::filesystem::path& path) {
      return path.parent_path() == *config_dir && path.filename().native() == "custom.css";
    });
    if (style_sheet) {
      if (!counts(event->kind)) return std::nullopt;
      write_watch_line("[监视] 自定义 CSS 变化，触发换装");
      // The path stays empty because this message goes to all tabs and the dispatcher does not
      // read it.
      return WatchMessage{WatchMessage::Kind::custom_css, {}};
    }
  }
  if (!counts(event->kind)) return std::nullopt;
  // Documents are tested before images: an event naming both an open document and an image beside
  // it gives only the document message.
  if (document_hit != paths.end()) {
    write_watch_line("[监视] Markdown 文件变化，触发更新: " + utf8_lossy(document_hit->native()));
    return WatchMessage{WatchMessage::Kind::markdown, *document_hit};
  }
  if (image_hit != paths.end()) {
    write_watch_line("[监视] 图片文件变化，触发刷新: " + utf8_lossy(image_hit->native()));
    return WatchMessage{WatchMessage::Kind::image, *image_hit};
  }
  return std::nullopt;
}

}  // namespace quelto
