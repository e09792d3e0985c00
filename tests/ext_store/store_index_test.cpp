/*
 * Checks how the text of a store index becomes plugins, versions and revocations, and how an
 * installable version is chosen from them. A document is parsed first, the versions of a plugin
 * are read from its kept JSON entry afterwards, and each version is then held against the
 * revocations, its address and the host version. Small builders make the JSON, including
 * deliberately malformed records.
 */
#include "ext_store/store_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelto {
namespace {

using nlohmann::json;

StoreIndex parsed(const json& document) {
  auto index = parse_ext_store_index(document.dump());
  // The message is built only when the check fails, so error() is not called on a good result.
  EXPECT_TRUE(index) << index.error();
  return index ? *index : StoreIndex{};
}

// Takes the versions as raw JSON, so that a test can put in values that are not version records.
json entry(const std::string& id, json versions) { return {{"id", id}, {"versions", std::move(versions)}}; }

// An empty minHostVersion sets no lower limit.
json version(const std::string& text, const std::string& url = "https://s/b.json", const std::string& min_host = "") {
  return {{"version", text}, {"url", url}, {"minHostVersion", min_host}};
}

// Skips the index parser, so the tests of version reading and choice depend only on the entry.
StorePlugin plugin_with(json versions) { return {.id = "a", .entry = entry("a", std::move(versions))}; }

TEST(StoreIndex, RefusesTextsThatAreNotAnIndexOfFormatOne) {
  // The format number has to be an integer. A missing, fractional, quoted or negative one is
  // reported as v=0, while 2 is readable and is named as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"{", "bad-json: "},
      {R"({"plugins":[]})", "bad-schema: v=0"},
      {R"({"v":1.0})", "bad-schema: v=0"},
      {R"({"v":"1"})", "bad-schema: v=0"},
      {R"({"v":-1})", "bad-schema: v=0"},
      {R"({"v":2})", "bad-schema: v=2"},
  };
  for (const auto& [text, error] : cases) {
    auto index = parse_ext_store_index(text);
    ASSERT_FALSE(index) << text;
    EXPECT_TRUE(index.error().starts_with(error)) << text << " -> " << index.error();
  }
  // Only the format number is strict: members of the wrong type count as empty and do not refuse
  // the index.
  auto minimal = parse_ext_store_index(R"({"v":1,"plugins":{},"revoked":3,"generated":7})");
  ASSERT_TRUE(minimal);
  EXPECT_TRUE(minimal->plugins.empty());
  EXPECT_TRUE(minimal->revoked.empty());
  EXPECT_EQ(minimal->generated, "");
}

TEST(StoreIndex, SkipsBadEntriesWithTheirLogLinesAndSortsTheRestById) {
  ::testing::internal::CaptureStderr();
  // The id " a" is refused, not trimmed, so it does not count as the first a. Plugin c goes
  // because its versions are empty, blank or missing, and the number 5 is logged as an empty id.
  const StoreIndex index = parsed({{"v", 1},
                                   {"generated", "2026-01-01"},
                                   {"plugins",
                                    {entry("b", {version("1.0")}), entry(" a", {version("1.0")}),
                                     entry("a", {version("2.0")}), entry("a", {version("3.0")}),
                                     entry("c", {version(""), version("  "), {{"url", "x"}}}),
                                     {{"id", 5}, {"versions", {version("1.0")}}}}}});
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The lines follow the order of the document, although the plugins that are kept come out sorted
  // by id.
  EXPECT_EQ(log,
            "[ext_store] 跳过非法 id: \" a\"\n"
            "[ext_store] 跳过重复 id: a\n"
            "[ext_store] 跳过无版本的插件: c\n"
            "[ext_store] 跳过非法 id: \"\"\n");
  ASSERT_EQ(index.plugins.size(), 2u);
  EXPECT_EQ(index.plugins[0].id, "a");
  EXPECT_EQ(parse_store_versions(index.plugins[0]).front().version, "2.0");  // the first in the document wins
  EXPECT_EQ(index.plugins[1].id, "b");
  EXPECT_EQ(index.generated, "2026-01-01");
}

TEST(StoreIndex, ReadsVersionsNewestFirstWithTheirFields) {
  // Parts compare as numbers, so 1.10 is newer than 1.2, and a beta ranks below its release. The
  // entry that is not an object is dropped without harm to the others.
  const StorePlugin plugin = plugin_with({version("1.2"), version("1.10-beta"), version(" 1.10 "),
                                          {{"version", "0.9"}, {"url", " https://x "}, {"size", 42}, {"sha256", " ABCdef "}},
                                          {{"version", "0.8"}, {"size", -1}}, "not an object"});
  const std::vector<StoreVersion> versions = parse_store_versions(plugin);
  std::vector<std::string> order;
  for (const StoreVersion& v : versions) order.push_back(v.version);
  EXPECT_EQ(order, (std::vector<std::string>{"1.10", "1.10-beta", "1.2", "0.9", "0.8"}));
  // Index 3 is version 0.9, whose address and checksum are trimmed and whose checksum is put in
  // lower case. Index 4 is 0.8, where the negative size reads as 0 and the missing address as
  // empty.
  EXPECT_EQ(versions[3].url, "https://x");
  EXPECT_EQ(versions[3].size, 42u);
  EXPECT_EQ(versions[3].sha256, "abcdef");
  EXPECT_EQ(versions[4].size, 0u);
  EXPECT_EQ(versions[4].url, "");
}

TEST(StoreIndex, ChecksEachVersionByRevocationAddressAndHostVersion) {
  const StoreRevocations revoked = {{.id = "a", .versions = {"1.0"}}};
  // Plain http passes only for the local host with a port given: localhost:8080 is accepted,
  // localhost without a port is not. The host version is not passed in; 2.0.31 passes and 2.0.32
  // does not, so these rows have to move along when the host's own version changes.
  const std::pair<json, std::string> cases[] = {
      {version("1.0"), "revoked"},
      {version("1.1", "https://s/b"), ""},
      {version("1.1", "http://localhost:8080/b"), ""},
      {version("1.1", "http://127.0.0.1:9/b"), ""},
      {version("1.1", "http://localhost/b"), "bad-url"},
      {version("1.1", "http://example.com/b"), "bad-url"},
      {version("1.1", "ftp://s/b"), "bad-url"},
      {version("1.1", "https://s/b", "2.0.31-beta"), ""},
      {version("1.1", "https://s/b", "2.0.31"), ""},
      {version("1.1", "https://s/b", "2.0.32"), "host-too-old"},
      {version("1.1", "https://s/b", "2.1"), "host-too-old"},
      {version("1.1", "https://s/b", "  "), ""},
  };
  for (const auto& [record, refusal] : cases) {
    // front() needs the record to survive parsing, so each row must carry a version that is not
    // blank.
    const StoreVersion checked = parse_store_versions(plugin_with({record})).front();
    EXPECT_EQ(check_store_version("a", revoked, checked).value_or(""), refusal) << record.dump();
  }
}

TEST(StoreIndex, PicksTheNewestInstallableVersionAndSaysWhyNoneIs) {
  const StoreRevocations revoked = {{.id = "a", .versions = {"2.0"}}};
  const StorePlugin mixed = plugin_with({version("1.0"), version("2.0"), version("3.0", "ftp://x")});
  // 3.0 falls out for its ftp address and 2.0 because it is revoked, which leaves 1.0. As one
  // version can be installed, the reason for blocking stays empty.
  EXPECT_EQ(pick_store_version(mixed, revoked)->version, "1.0");
  EXPECT_EQ(store_blocked_reason(mixed, revoked), "");

  const StorePlugin too_new = plugin_with({version("1.0", "https://s", "9.0")});
  EXPECT_FALSE(pick_store_version(too_new, revoked));
  EXPECT_EQ(store_blocked_reason(too_new, revoked), "host-too-old");
  const StorePlugin all_revoked = plugin_with({version("1.0")});
  // A revocation with all set covers 1.0 without listing it.
  EXPECT_EQ(store_blocked_reason(all_revoked, {{.id = "a", .all = true}}), "revoked");
  EXPECT_EQ(store_blocked_reason(plugin_with(json::array()), revoked), "no-version");
}

TEST(StoreIndex, ReadsRevocationsAndTheirReasonsInTheLanguage) {
  // Five records leave three: the second a and the one with a space in its id are dropped. Of the
  // versions of a, " 1.0 " is trimmed, while the empty text and the number 3 are left out.
  const StoreIndex index = parsed({{"v", 1},
                                   {"revoked",
                                    {{{"id", "a"}, {"versions", {" 1.0 ", "", 3}}, {"reason", {{"de", "Grund"}, {"en", "why"}}}},
                                     {{"id", "a"}, {"all", "true"}},
                                     {{"id", "bad id"}, {"all", true}},
                                     {{"id", "b"}, {"all", true}, {"reason", {{"fr", "pourquoi"}}}},
                                     {{"id", "c"}, {"all", true}, {"reason", "plain"}}}}});
  ASSERT_EQ(index.revoked.size(), 3u);
  EXPECT_EQ(index.revoked[0].versions, std::vector<std::string>{"1.0"});
  // The reason is looked up in the asked language, then in English: de gives Grund, ja gives why.
  // Plugin b has only a French text, so the word revoked stands in, and the plain text of c serves
  // for Japanese too.
  EXPECT_EQ(find_revocation(index.revoked, "a", "1.0", "de"), "Grund");
  EXPECT_EQ(find_revocation(index.revoked, "a", "1.0", "ja"), "why");
  EXPECT_EQ(find_revocation(index.revoked, "a", "1.0.0", "en"), std::nullopt);  // text equality, not version order
  EXPECT_EQ(find_revocation(index.revoked, "b", "7", "ja"), "revoked");
  EXPECT_EQ(find_revocation(index.revoked, "c", "7", "ja"), "plain");
  // Ids are compared with their case, so A does not match a.
  EXPECT_EQ(find_revocation(index.revoked, "A", "1.0", "en"), std::nullopt);
}

}  // namespace
}  // namespace quelto
