/*
 * Builds the comparison page anew for each request, so a changed theme shows on the next load. The
 * handler makes one nonce and uses it twice, in the policy header and in the HTML; if the two
 * differed, the browser would refuse the page's inline scripts. Rendering fills an embedded
 * template with the nonce slot, the escaped title and the boot object, each made fit for the place
 * it goes to.
 */
#include "server/diffview/diff_page.h"

#include <nlohmann/json.hpp>

#include "config/config_file.h"
#include "embedded_assets.h"
#include "i18n/i18n.h"
#include "pages/script_nonce.h"
#include "pages/script_text.h"
#include "server/script_routes.h"
#include "strings/replace.h"

namespace quelto {

namespace {

std::string page_title(const ComparisonFiles& files) {
  return display_name(files.left) + " \u2194 " + display_name(files.right) + " \u00b7 " + tr_plain("diff.title");
}

std::string boot_json(const ComparisonFiles& files, const std::string& title, const std::string& theme) {
  const nlohmann::ordered_json boot{
      {"leftName", display_name(files.left)},
      {"rightName", display_name(files.right)},
      {"leftPath", files.left.string()},
      {"rightPath", files.right.string()},
      {"title", title},
      {"theme", theme},
      {"i18n",
       {{"sideBySide", tr_plain("history.sideBySide")},
        {"inline", tr_plain("history.inline")},
        {"loading", tr_plain("history.loading")},
        {"readFailed", tr_plain("diff.readFailed")}}},
  };
  // Paths need not be UTF-8: their text is lossy.
  return json_for_script(boot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The quote is replaced after the escape, because an escape of "&" run later would spoil the
// "&quot;" put in here.
std::string title_element_text(const std::string& title) {
  return replaced_all(html_text_escape(title), "\"", "&quot;");
}

// The template with each placeholder filled in one pass, so a value that happens to hold another
// placeholder's name stays as it is.
std::string filled(std::string_view page, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    std::size_t next = std::string_view::npos;
    const std::pair<std::string_view, std::string>* value = nullptr;
    for (const auto& candidate : values) {
      // The earliest placeholder at or after `at` wins. With none left, every find gives npos,
      // which is not less than npos, so `value` stays null and the loop ends.
      if (const std::size_t found = page.find(candidate.first, at); found < next) {
        next = found;
        value = &candidate;
      }
    }
    if (!value) break;
    out.append(page.substr(at, next - at)).append(value->second);
    // Continues behind the placeholder in the template, never inside the inserted value: "aXbY"
    // with X as "Y" and Y as "2" gives "aYb2". Placeholder names must not be empty, or `at` would
    // stop advancing.
    at = next + value->first.size();
  }
  return out.append(page.substr(at));
}

}  // namespace

std::string display_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // A path that ends in a separator or is a bare root has no file name, so its whole text is
  // shown.
  return name.empty() ? path.string() : name;
}

std::string render_diff_page(const ComparisonFiles& files, const std::string& theme) {
  const std::string title = page_title(files);
  return filled(find_embedded_asset("diff/diff.html").value_or(""),
                {{"__MD_NONCE__", std::string(nonce_slot())},
                 {"__MD_DIFF_TITLE__", title_element_text(title)},
                 {"__MD_DIFF_BOOT_JSON__", boot_json(files, title, theme)}});
}

Handler diff_page_handler(ComparisonFiles files) {
  return [files = std::move(files)](Request&& request, Reply reply) {
    const std::string host(request.headers.first("host").value_or(""));
    const std::string nonce = new_script_nonce();
    std::vector<std::string> sources = own_script_sources(host);
    // A policy's host sources have no form for IPv6 literals, so a Host such as "[::1]:8080" gets
    // no entry of its own here.
    if (!host.starts_with('[')) sources.push_back("http://" + host + "/diff.js");
    Response response;
    response.headers.add("content-type", "text/html; charset=utf-8");
    response.headers.add("content-security-policy", content_security_policy(nonce, sources));
    response.headers.add("cache-control", "no-store");
    response.body = NoncedPage{render_diff_page(files, load_config().theme)}.stamped(nonce);
    reply(std::move(response));
  };
}

}  // namespace quelto
