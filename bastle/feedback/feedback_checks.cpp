/*
 * Checks and normalises what the user typed and attached before a request is built from it. Each
 * check returns either a cleaned copy or the text of the first error, and callers go on with the
 * copy, never the raw input. The accepted attachments later feed attachments_digest, whose result
 * becomes part of the signed text of a submission or reply.
 */
#include "bastle/feedback/feedback_checks.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "crypto/sha256.h"
#include "strings/ascii.h"
#include "strings/unicode_space.h"
#include "util/base64.h"

namespace bastle {

namespace {

constexpr std::array<std::string_view, 5> kImageTypes = {"jpg", "jpeg", "png", "gif", "webp"};
constexpr std::array<std::string_view, 5> kFileTypes = {"txt", "log", "md", "pdf", "zip"};

// Characters, not bytes: the texts came through the strict JSON reader, so they are valid UTF-8.
std::size_t character_count(std::string_view text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "附件" is 6 bytes but 2
  // characters.
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Turns "data:image/png;base64,AAAA" into "AAAA"; bare Base64 has no comma and comes back whole.
// The result is a view into the argument, which must outlive it.
std::string_view payload_of(std::string_view data) {
  const std::size_t comma = data.find(',');
  if (comma != std::string_view::npos && comma >= 5 && quelto::ascii_iequals(data.substr(0, 5), "data:")) {
    return data.substr(comma + 1);
  }
  return data;
}

}  // namespace

std::expected<std::vector<AcceptedAttachment>, std::string> check_attachments(const std::vector<Attachment>& list) {
  if (list.size() > kMaxAttachments) return std::unexpected("附件最多 3 个");
  std::vector<AcceptedAttachment> accepted;
  std::size_t total = 0;
  for (const Attachment& attachment : list) {
    const std::string name(quelto::trim_unicode(attachment.name));
    const std::string mime = quelto::ascii_lower(quelto::trim_unicode(attachment.mime));
    if (name.empty() || mime.empty()) return std::unexpected("附件信息不完整");
    const std::size_t dot = name.rfind('.');
    // A name without a dot counts as its own extension: "png" passes as an image, "README" is
    // refused. The extension alone picks the size limit; the MIME type only has to be non-empty.
    const std::string extension = quelto::ascii_lower(dot == std::string::npos ? name : name.substr(dot + 1));
    const bool image = std::ranges::find(kImageTypes, extension) != kImageTypes.end();
    if (!image && std::ranges::find(kFileTypes, extension) == kFileTypes.end()) {
      return std::unexpected("附件类型不支持");
    }
    auto bytes = quelto::base64_decode(payload_of(attachment.data));
    if (!bytes) return std::unexpected("附件数据无效");
    if (image && (bytes->empty() || bytes->size() > kMaxImageBytes)) return std::unexpected("图片附件不能超过 5MB");
    if (!image && (bytes->empty() || bytes->size() > kMaxFileBytes)) return std::unexpected("附件不能超过 10MB");
    // The limits apply to decoded bytes, not Base64 text. Two files of exactly 10 MiB reach the
    // total and pass; one more byte in a third fails.
    total += bytes->size();
    if (total > kMaxAttachmentTotal) return std::unexpected("附件总大小不能超过 20MB");
    accepted.push_back({.name = name, .mime = mime, .bytes = std::move(*bytes), .data = attachment.data});
  }
  return accepted;
}

std::expected<CheckedSubmission, std::string> check_submission(std::string_view kind, std::string_view content,
                                                               std::string_view contact) {
  CheckedSubmission checked{.kind = quelto::ascii_lower(quelto::trim_unicode(kind)),
                            .content = std::string(quelto::trim_unicode(content)),
                            .contact = std::string(quelto::trim_unicode(contact))};
  if (checked.kind != "feature" && checked.kind != "bug") return std::unexpected("反馈类型不合法");
  // Measured after trimming, so padding does not help: "  abcd  " has 4 characters and is refused.
  const std::size_t length = character_count(checked.content);
  if (length < 5 || length > 2000) return std::unexpected("反馈内容长度需在 5~2000 字符");
  if (character_count(checked.contact) > 200) return std::unexpected("联系方式过长");
  return checked;
}

std::expected<CheckedReply, std::string> check_reply(std::string_view thread_id, std::string_view content) {
  CheckedReply checked{.thread_id = std::string(quelto::trim_unicode(thread_id)),
                       .content = std::string(quelto::trim_unicode(content))};
  if (checked.thread_id.empty()) return std::unexpected("反馈不存在");
  if (checked.content.empty()) return std::unexpected("回复内容不能为空");
  if (character_count(checked.content) > 2000) return std::unexpected("回复内容长度需在 1~2000 字符");
  return checked;
}

// Hashes one 64-digit line per attachment, joined by newlines, so order, name, MIME type, decoded
// size and content all change the result.
std::string attachments_digest(const std::vector<AcceptedAttachment>& list) {
  std::string lines;
  for (const AcceptedAttachment& attachment : list) {
    if (!lines.empty()) lines += '\n';
    lines += quelto::sha256_hex(fmt::format("{}|{}|{}|{}", attachment.name, attachment.mime, attachment.bytes.size(),
                                    quelto::sha256_hex(attachment.bytes)));
  }
  return quelto::sha256_hex(lines);
}

}  // namespace bastle
