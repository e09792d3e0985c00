#include "ext_store/store_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "config/paths.h"
#include "crypto/sha256.h"
#include "ext_store/store_fetch.h"
#include "extensions/ext_state_file.h"
#include "support/scoped_env.h"
#include "support/stand_in_store.h"
#include "util/base64.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::raw_answer;
using testing::store_bundle;
using testing::store_version;

// Unit for the two limits probed below: 2 MiB for one file and 5 MiB for a whole bundle.
constexpr std::size_t kMebibyte = 1024 * 1024;

// GoogleTest builds a new fixture object for each test, so a test starts with its own folders and
// store. Members are destroyed in reverse order, so the store goes before the folders.
class StoreInstall : public ::testing::Test {
 protected:
  testing::TempUserFolders folders;
  testing::StandInStore store;

  // Serves the bundle at /b/<id>-<version>.json and returns its version record.
  json serve(const json& bundle, bool with_digest = true) {
    // Id and version are both in the path, so two versions of one extension can be on offer at
    // once, as "/b/a-1.0.json" and "/b/a-1.1.json".
    const std::string path = "/b/" + bundle.value("id", "x") + "-" + bundle.value("version", "x") + ".json";
    // Dumped once, so the bytes served and the bytes the record describes are the same.
    const std::string body = bundle.dump();
    store.answer_bytes(path, body);
    return store_version(bundle.value("version", ""), store.url(path), body, with_digest);
  }

  // Publishes an index that holds this one extension. A later call takes the place of the earlier
  // index, which is how tests move on to an update or drop a revocation.
  void offer(const std::string& id, json versions, json revoked = json::array()) {
    store.set_index(json::array({{{"id", id}, {"name", id}, {"versions", std::move(versions)}}}), std::move(revoked));
  }

  // An empty version asks for no particular one: with 1.0 and 1.1 on offer, install("a") ends with
  // 1.1.
  std::expected<StoreInstalled, std::string> install(const std::string& id, const std::string& version = "",
                                                     const std::string& device = "device-1") {
    return install_ext_from_store({.id = id, .version = version}, "en", device);
  }

  // Returns the error text of an install that has to fail. On an unexpected success it records a
  // failure and returns "", because error() may not be read while the result holds a value. EXPECT
  // is used since ASSERT cannot leave a function that returns a value.
  std::string refusal(const std::string& id, const std::string& version = "") {
    auto done = install(id, version);
    EXPECT_FALSE(done) << (done ? done->reply.dump() : "");
    return done ? "" : done.error();
  }
};

// Installs the older of two offered versions by name, then updates without naming one, so both
// ways of choosing are covered.
TEST_F(StoreInstall, InstallsTheChosenVersionAndRecordsIt) {
  const json v10 = store_bundle("a", "1.0", {{"main.js", "one"}});
  const json v11 = store_bundle("a", "1.1", {{"main.js", "two"}, {"css/x.css", "p{}"}});
  offer("a", {serve(v10), serve(v11)});

  auto done = install("a", "1.0");
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(done->reply["version"], "1.0");
  EXPECT_EQ(done->reply["updated"], false);
  EXPECT_EQ(done->reply["fromVersion"], "");
  // The bundle's own plugin.json counts as well: main.js and plugin.json make 2.
  EXPECT_EQ(done->reply["files"], 2);
  EXPECT_EQ(done->reply["path"], (plugins_dir() / "a").string());
  // A version the index does not list is refused even though 1.0 is installed and 1.1 is on offer.
  EXPECT_EQ(refusal("a", "0.9"), "no-version");

  auto updated = install("a");
  ASSERT_TRUE(updated) << updated.error();
  const std::string manifest = v11["files"]["plugin.json"];
  // The bytes are the manifest's size plus 3 for "two" and 3 for "p{}"; the files are plugin.json,
  // main.js and css/x.css.
  EXPECT_EQ(updated->reply, json({{"bytes", manifest.size() + 3 + 3}, {"files", 3}, {"fromVersion", "1.0"}, {"id", "a"},
                                  {"ok", true}, {"path", (plugins_dir() / "a").string()}, {"updated", true},
                                  {"version", "1.1"}}));
  EXPECT_EQ(testing::read_file(plugins_dir() / "a" / "css" / "x.css"), "p{}");
  const ExtEntry entry = ext_entry_or_default(load_ext_state(), "a");
  EXPECT_EQ(entry.installed_version, "1.1");
  // The recorded digest is that of the bundle text as served, not of the unpacked files.
  EXPECT_EQ(entry.installed_sha256, sha256_hex(v11.dump()));
  EXPECT_GT(entry.installed_at, 0u);
  EXPECT_GT(load_ext_state().store_checked_at, 0u);
  // No working folder may stay beside the extension's own, since everything in this folder could
  // be taken for an extension.
  for (const auto& item : fs::directory_iterator(plugins_dir())) EXPECT_EQ(item.path().filename(), "a");
}

TEST_F(StoreInstall, AnUpdateLeavesNoOldFileAndKeepsOnlyDeclaredSettings) {
  const json old_settings = {{"keep", {{"default", 1}}}, {"drop", {{"default", 2}}}};
  const json v1 = store_bundle("a", "1.0", {{"old.js", "x"}, {"main.js", "1"}}, old_settings);
  const json v2 = store_bundle("a", "2.0", {{"main.js", "2"}}, {{"keep", {{"default", 1}}}});
  const json v3 = store_bundle("a", "3.0", {{"main.js", "3"}});
  offer("a", {serve(v1)});
  ASSERT_TRUE(install("a"));
  // Puts the entry in the worst state an update can meet: switched off, revoked, with an error,
  // and with a setting "stray" that no manifest declares.
  ASSERT_TRUE(update_ext_state([](ExtState& state) {
    ExtEntry& entry = ext_entry_for_change(state, "a");
    entry.settings = {{"keep", 5}, {"drop", 6}, {"stray", 7}};
    entry.enabled = false;
    entry.revoked = "was revoked";
    entry.last_error = "boom";
  }));

  offer("a", {serve(v2)});
  ASSERT_TRUE(install("a"));
  EXPECT_FALSE(fs::exists(plugins_dir() / "a" / "old.js"));
  EXPECT_EQ(testing::read_file(plugins_dir() / "a" / "main.js"), "2");
  ExtEntry entry = ext_entry_or_default(load_ext_state(), "a");
  // Version 2.0 declares "keep" alone, so the user's 5 survives over the default 1, while "drop"
  // and "stray" go.
  EXPECT_EQ(entry.settings, (json::object_t{{"keep", 5}}));
  // A successful install also switches the extension back on and clears the revocation and the
  // last error.
  EXPECT_TRUE(entry.enabled);
  EXPECT_EQ(entry.revoked, "");
  EXPECT_EQ(entry.last_error, "");

  offer("a", {serve(v3)});
  ASSERT_TRUE(install("a"));
  EXPECT_EQ(ext_entry_or_default(load_ext_state(), "a").settings, (json::object_t{{"keep", 5}}))
      << "a manifest that declares no settings keeps every stored one";
}

// Every row spoils one thing in a good bundle and names the text the refusal starts with.
TEST_F(StoreInstall, RefusesWhatTheStoreGetsWrongWithItsText) {
  const json good = store_bundle("a", "1.0");
  // Copies the good bundle and replaces one top-level key, so the rows cannot affect one another.
  auto bundle_with = [&](const std::string& key, json value) {
    json bundle = good;
    bundle[key] = std::move(value);
    return bundle;
  };
  json without_id = good;
  without_id.erase("id");
  json no_manifest = good;
  no_manifest.erase("files");
  // One byte over the limit for a file. In base64 it takes 2796204 characters, well below 5 MiB,
  // so it is the decoded file that is too large and not the download.
  const std::string big_file(2 * kMebibyte + 1, 'x');
  // The rows also fix the order of the checks: a "files" object with a bad path has no plugin.json
  // either, yet the path is what gets reported. A schema number given as text reads as 0, and a
  // path of 129 characters is too long.
  const std::pair<json, std::string> cases[] = {
      {without_id, "mismatch: bundle=@1.0 index=a@1.0"},
      {bundle_with("version", "1.1"), "mismatch: bundle=a@1.1 index=a@1.0"},
      {bundle_with("v", 2), "bad-schema: v=2"},
      {bundle_with("v", "1"), "bad-schema: v=0"},
      {bundle_with("files", {{"../x", "y"}}), "bad-path: ../x"},
      {bundle_with("files", {{"a//b", "y"}}), "bad-path: a//b"},
      {bundle_with("files", {{"a\\b", "y"}}), "bad-path: a\\b"},
      {bundle_with("files", {{std::string(129, 'p'), "y"}}), "bad-path: " + std::string(129, 'p')},
      {bundle_with("files", {{"x", 3}}), "bad-file: x"},
      {bundle_with("binary", {{"x", "abc"}}), "bad-base64: x"},
      {bundle_with("binary", {{"x", base64_encode(big_file)}}), "too-large"},
      {no_manifest, "missing-manifest"},
      {bundle_with("files", {{"plugin.json", "{"}}), "bad-manifest: "},
      {bundle_with("files", {{"plugin.json", R"({"id":"b","version":"1.0"})"}}), "manifest-id-mismatch"},
      {bundle_with("files", {{"plugin.json", R"({"id":"a","version":"2.0"})"}}), "manifest-version-mismatch"},
  };
  for (const auto& [bundle, text] : cases) {
    store.answer_bytes("/b/a.json", bundle.dump());
    // The record is made from the spoiled text, so its digest matches and the install gets as far
    // as the check under test.
    offer("a", {store_version("1.0", store.url("/b/a.json"), bundle.dump())});
    // Compared as a prefix because "bad-manifest: " is followed by further detail.
    EXPECT_TRUE(refusal("a").starts_with(text)) << text;
  }
  EXPECT_FALSE(fs::exists(plugins_dir() / "a"));
}

TEST_F(StoreInstall, RefusesDownloadsByStatusLengthAndDigest) {
  const std::string body = store_bundle("a", "1.0").dump();
  json version = store_version("1.0", store.url("/b/a.json"), body);
  // Sets the answer, publishes the record and returns the refusal. Each call that gets as far as
  // downloading adds one request to the count checked below.
  auto refused = [&](testing::ScriptedAnswer answer, json record) {
    store.answer("/b/a.json", std::move(answer));
    offer("a", {std::move(record)});
    return refusal("a");
  };
  EXPECT_TRUE(refused(raw_answer(404, body), version).starts_with("download-failed: HTTP status 404"));
  // The header promises 9999 bytes but one arrives, so a body that is cut short counts as a failed
  // download.
  EXPECT_TRUE(refused({.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 9999\r\n\r\n{"}, version).starts_with("download-failed: "));
  // 5242881 is 5 MiB plus one byte: the announced length is enough to refuse, as no body follows.
  EXPECT_EQ(refused({.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 5242881\r\n\r\n"}, version), "too-large");
  // Without a length header the limit has to be applied to the bytes as they arrive.
  EXPECT_EQ(refused({.bytes = "HTTP/1.1 200 OK\r\n\r\n", .filler_bytes = 6 * kMebibyte}, version), "too-large");
  // The added space leaves the JSON equal in meaning, so the digest is what catches the change.
  EXPECT_EQ(refused(raw_answer(200, body + " "), version), "sha-mismatch");

  json announced = version;
  announced["size"] = 5 * kMebibyte + 1;
  EXPECT_EQ(refused(raw_answer(200, body), announced), "too-large");
  // The five refusals above made one request each; this one must not add a sixth.
  EXPECT_EQ(store.count("/b/a.json"), 5) << "an announced size over the limit downloads nothing";

  json upper = version;
  upper["sha256"] = sha256_hex(body);
  // Digests are compared without regard to case, so a record in capitals still installs.
  for (char& c : upper["sha256"].get_ref<std::string&>()) c = static_cast<char>(std::toupper(c));
  store.answer("/b/a.json", raw_answer(200, body));
  offer("a", {upper});
  EXPECT_TRUE(install("a"));
}

// The counterpart of the refusals above: a size equal to a limit is still accepted.
TEST_F(StoreInstall, TakesABundleOfExactlyTheLimits) {
  // One file of 2 MiB and padding up to a body of exactly 5 MiB, without a digest.
  json bundle = store_bundle("a", "1.0", {{"big", std::string(2 * kMebibyte, 'b')}});
  // Adding the key costs 9 bytes, `,"pad":""`, and every space after that costs one, as spaces are
  // not escaped in JSON. The padding is therefore 5 MiB less this base.
  const std::size_t base = bundle.dump().size() + std::string(R"(,"pad":"")").size();
  bundle["pad"] = std::string(5 * kMebibyte - base, ' ');
  ASSERT_EQ(bundle.dump().size(), 5 * kMebibyte);
  store.answer_bytes("/b/a.json", bundle.dump());
  // The record has no size either, so both fields may be missing from an index.
  offer("a", {{{"version", "1.0"}, {"url", store.url("/b/a.json")}}});
  auto done = install("a");
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(fs::file_size(plugins_dir() / "a" / "big"), 2 * kMebibyte);
}

TEST_F(StoreInstall, RefusesWhatTheIndexDoesNotOffer) {
  // The id is checked before the index is asked for: nothing is published yet, and the answer is
  // still "bad-id" and not "offline".
  EXPECT_EQ(refusal("a b"), "bad-id");
  EXPECT_TRUE(refusal("a").starts_with("offline: status: ")) << "no index yet";
  store.answer_bytes(store.current_index_path(), R"({"v":3})");
  EXPECT_EQ(refusal("a"), "bad-schema: v=3");
  const json record = serve(store_bundle("a", "1.0"));
  // The one version on offer is also the one revoked, so there is none to fall back to.
  offer("a", {record}, json::array({{{"id", "a"}, {"versions", {"1.0"}}}}));
  EXPECT_EQ(refusal("b"), "no-such-plugin");
  EXPECT_EQ(refusal("a"), "revoked");
  json old_host = record;
  old_host["minHostVersion"] = "3.0";
  // Publishing without a revocation list lifts the revocation, which would otherwise be reported
  // in place of the host version.
  offer("a", {old_host});
  EXPECT_EQ(refusal("a"), "host-too-old");
}

TEST_F(StoreInstall, ReportsTheInstallWithADigestOfTheDeviceOnly) {
  offer("a", {serve(store_bundle("a", "1.0"))});
  auto done = install("a", "", "my-device");
  ASSERT_TRUE(done && done->report);
  EXPECT_EQ(done->report->url, store.url("/api/plugins/track"));
  // Installing only prepares the report and sending is the caller's step: one report in the store
  // afterwards shows that the install sent none itself.
  send_install_report(*done->report);
  ASSERT_EQ(store.reports().size(), 1u);
  EXPECT_EQ(json::parse(store.reports()[0]),
            json({{"device", sha256_hex("my-device")}, {"id", "a"}, {"os", "linux"}, {"v", 1}, {"version", "1.0"}}));

  EXPECT_FALSE(install("a", "", "")->report) << "no device identifier, no report";
}

TEST_F(StoreInstall, AFailedWriteLeavesTheOldVersionInPlace) {
  offer("a", {serve(store_bundle("a", "1.0", {{"main.js", "old"}}))});
  ASSERT_TRUE(install("a"));
  // "x" as a file and as a folder: the second write fails halfway through the new version.
  offer("a", {serve(store_bundle("a", "2.0", {{"x", "file"}, {"x/y", "inside"}}))});
  // The text names the file that failed. "x" is already a file by then, so no folder "x" can be
  // made for "x/y".
  EXPECT_TRUE(refusal("a").starts_with("write-failed: x/y: "));
  EXPECT_EQ(testing::read_file(plugins_dir() / "a" / "main.js"), "old");
  EXPECT_EQ(ext_entry_or_default(load_ext_state(), "a").installed_version, "1.0");
  // The partly written new version has to be cleared away too.
  for (const auto& item : fs::directory_iterator(plugins_dir())) EXPECT_EQ(item.path().filename(), "a");
}

TEST_F(StoreInstall, TwoInstallsOfOneIdEndWithOneWholeVersion) {
  // The two versions have different file names, so a folder mixed from both would show.
  offer("a", {serve(store_bundle("a", "1.0", {{"one.js", "1"}})), serve(store_bundle("a", "2.0", {{"two.js", "2"}}))});
  // Each thread writes its own result, and both are read after the join, so the results need no
  // lock.
  std::expected<StoreInstalled, std::string> first, second;
  std::thread other([&] { first = install("a", "1.0"); });
  second = install("a", "2.0");
  other.join();
  ASSERT_TRUE(first && second);
  const bool one = fs::exists(plugins_dir() / "a" / "one.js");
  // Exactly one of the two files may exist. Which install finishes last is left open, but the
  // recorded version has to agree with the folder.
  EXPECT_NE(one, fs::exists(plugins_dir() / "a" / "two.js"));
  EXPECT_EQ(ext_entry_or_default(load_ext_state(), "a").installed_version, one ? "1.0" : "2.0");
  for (const auto& item : fs::directory_iterator(plugins_dir())) EXPECT_EQ(item.path().filename(), "a");
}

}  // namespace
}  // namespace quelto
