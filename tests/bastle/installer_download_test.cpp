/*
 * Tests the download of an update's installer from request to verified file, against a local site
 * that serves both the installer and the manifest. start_update_download checks the request, or
 * takes the stored offer when it is empty, and answers at once; the transfer then runs in the
 * background. Its progress is kept in one status for the whole process, which settled_status polls
 * until the download ends. A file counts only if its SHA-256 matches the expected digest, and a
 * mismatch makes the downloader look at the manifest again. The tests follow that through success,
 * refusal, broken transfers and a digest that changed on the site.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "crypto/sha256.h"
#include "bastle/updater/download_status.h"
#include "bastle/updater/installer_check.h"
#include "bastle/updater/installer_download.h"
#include "support/bastle_params.h"
#include "support/scoped_env.h"
#include "support/scripted_server.h"
#include "support/stand_in_server.h"
#include "support/wait_until.h"

namespace quelto {
namespace {

namespace fs = std::filesystem;
using testing::http_response;
using testing::ScriptedAnswer;
using testing::ScriptedRequest;

const std::string kInstaller(300000, 'q');
// As long as the good installer, so a size check cannot tell them apart and only the digest can.
const std::string kTampered(300000, 'z');

// A site whose installer and manifest a test may change while a download runs.
struct Site {
  // Taken by answer() for each request, so the fields are read by one request at a time.
  std::mutex mutex;
  std::string installer = kInstaller;
  std::string manifest_sha = quelto::sha256_hex(kInstaller);
  std::string manifest_version = "2.0.32";
  std::optional<std::string> raw_installer_answer;  // replaces the normal answer when set
  std::shared_ptr<testing::MemoryState> memory = std::make_shared<testing::MemoryState>();
  testing::TempDir dir;
  // Declared last on purpose: the callback reads the members above, so they must be built before
  // the server starts and destroyed after it stops. It also captures this, so a Site must stay
  // where it was made.
  testing::ScriptedServer server{[this](const ScriptedRequest& request) { return answer(request); }};

  // Gives the manifest, an installer or a 404, depending on the path alone.
  ScriptedAnswer answer(const ScriptedRequest& request) {
    std::lock_guard lock(mutex);
    if (request.path == "/api/latest.json") {
      return {http_response(200, "application/json",
                            nlohmann::json({{"version", manifest_version}, {"pro_version", manifest_version},
                                            {"sha256_pro", manifest_sha}})
                                .dump())};
    }
    // Any name below /download/ gets the installer, so when a test sees an address refused, the
    // refusal came from the downloader and not from a missing page.
    if (request.path.starts_with("/download/")) {
      // Sent as it is, headers included, which lets a test declare one length and send another.
      if (raw_installer_answer) return {*raw_installer_answer};
      return {http_response(200, "application/octet-stream", installer)};
    }
    return {http_response(404, "text/plain", "none")};
  }

  // The "update" directory is only named here, not created, so a test can tell whether a request
  // got far enough to make it.
  bastle::BastleParams params() { return testing::test_params(server.url(""), dir.path() / "update", memory); }
  std::string url(const std::string& version = "2.0.32") {
    return server.url("/download/quelto-setup-pro-" + version + ".exe");
  }
  // Has to follow the same naming as the downloader, since the tests look for its result at this
  // path.
  fs::path installer_file(const std::string& version = "2.0.32") {
    return dir.path() / "update" / ("quelto-setup-pro-" + version + ".exe");
  }
};

// Relies on the phase being "downloading" by the time start_update_download returns. Otherwise the
// phase left by an earlier download would be taken for the result of this one.
nlohmann::json settled_status() {
  nlohmann::json status;
  testing::wait_until([&] {
    status = bastle::download_status_reply();
    return status["phase"] != "downloading";
  });
  return status;
}

TEST(InstallerDownload, StatusIsIdleBeforeAnyDownload) {
  // Holds only while no download has run in this process. The keys appear in alphabetical order
  // because nlohmann::json sorts them, so the whole text can be compared.
  EXPECT_EQ(bastle::download_status_reply().dump(),
            R"({"error":"","path":"","phase":"idle","received":0,"total":0,"version":""})");
}

TEST(InstallerDownload, RefusesWhatItMustNotFetch) {
  Site site;
  const std::string sha = quelto::sha256_hex(kInstaller);
  // An address must lead below an allowed base once resolved: "/download/../../x.exe" ends at
  // "/x.exe", and %2e and %2F stand for '.' and '/'. "/downloads/" shows that the base's final
  // slash counts, and text before '@' is user information, not the host. The version becomes part
  // of a file name, so separators and a colon are refused. The digest has to be a full SHA-256,
  // which "abc" is not.
  struct Case {
    bastle::InstallerRequest request;
    std::string error;
  } cases[] = {
      {{.url = "https://elsewhere.test/download/x.exe", .version = "2.0.32", .sha256 = sha}, "下载地址不在允许列表内"},
      {{.url = "https://elsewhere.test/?" + site.url(), .version = "2.0.32", .sha256 = sha}, "下载地址不在允许列表内"},
      // The base in the text, but not where the address leads.
      {{.url = site.server.url("/download/../../x.exe"), .version = "2.0.32", .sha256 = sha}, "下载地址不在允许列表内"},
      {{.url = site.server.url("/download/%2e%2E/x.exe"), .version = "2.0.32", .sha256 = sha}, "下载地址不在允许列表内"},
      {{.url = site.server.url("/download/..%2F..%2Fx.exe"), .version = "2.0.32", .sha256 = sha}, "下载地址不在允许列表内"},
      {{.url = site.server.url("/downloads/x.exe"), .version = "2.0.32", .sha256 = sha}, "下载地址不在允许列表内"},
      {{.url = "http://elsewhere.test@" + site.server.url("/download/x.exe").substr(7), .version = "2.0.32", .sha256 = sha},
       "下载地址不在允许列表内"},
      {{.url = "https://example.invalid/quelto/releases/download/../../../x.exe", .version = "2.0.32", .sha256 = sha},
       "下载地址不在允许列表内"},
      {{.url = site.url(), .version = "", .sha256 = sha}, "缺少 url 或 version"},  // nothing stored either
      {{.url = site.url(), .version = "../2.0.32", .sha256 = sha}, "缺少 url 或 version"},
      {{.url = site.url(), .version = "a\\b", .sha256 = sha}, "缺少 url 或 version"},
      {{.url = site.url(), .version = "c:d", .sha256 = sha}, "缺少 url 或 version"},
      {{.url = site.url(), .version = "2.0.32", .sha256 = ""}, "缺少有效的 sha256 校验值"},
      {{.url = site.url(), .version = "2.0.32", .sha256 = "abc"}, "缺少有效的 sha256 校验值"},
  };
  for (const Case& c : cases) {
    const nlohmann::json answer = bastle::start_update_download(site.params(), c.request);
    EXPECT_EQ(answer, nlohmann::json({{"error", c.error}, {"ok", false}})) << c.request.url << " " << c.request.version;
  }
  // Each refusal came before anything was written to disk.
  EXPECT_FALSE(fs::exists(site.dir.path() / "update"));
  auto store = site.params();
  store.is_store_fn = [] { return true; };
  // The request is empty, yet the answer is the one for the store edition, so that check comes
  // before those on the request.
  EXPECT_EQ(bastle::start_update_download(store, {})["error"], "商店版由微软商店自动更新");
}

TEST(InstallerDownload, StoredOfferIsDownloadedVerifiedAndTheShellAcceptsIt) {
  Site site;
  // The request below is empty, so address, version and digest have to come from this stored
  // offer.
  site.memory->state = {.update_available_version = "2.0.32",
                        .update_setup_url = site.url(),
                        .update_setup_sha256 = quelto::sha256_hex(kInstaller)};
  EXPECT_EQ(bastle::start_update_download(site.params(), {}), nlohmann::json({{"ok", true}}));
  const nlohmann::json status = settled_status();
  EXPECT_EQ(status["phase"], "downloaded") << status;
  EXPECT_EQ(status["received"], kInstaller.size());
  EXPECT_EQ(status["total"], kInstaller.size());
  EXPECT_EQ(status["path"], site.installer_file().string());
  EXPECT_EQ(testing::read_file(site.installer_file()), kInstaller);
  // The partial file must be gone once the installer stands under its final name.
  EXPECT_FALSE(fs::exists(bastle::partial_path(site.installer_file())));
  // fs::canonical resolves links and throws if the file does not exist, so this line also needs
  // the download to have finished.
  EXPECT_TRUE(bastle::is_verified_offered_installer(site.params(), fs::canonical(site.installer_file())));

  // The shell hashes again against the stored digest: a file changed after the download is refused.
  testing::write_file(site.installer_file(), kTampered);
  EXPECT_FALSE(bastle::is_verified_offered_installer(site.params(), fs::canonical(site.installer_file())));
  // Without a stored digest there is nothing to compare with, so even the right bytes, written
  // back below, are refused.
  site.memory->state.update_setup_sha256.clear();
  testing::write_file(site.installer_file(), kInstaller);
  EXPECT_FALSE(bastle::is_verified_offered_installer(site.params(), fs::canonical(site.installer_file())));
}

TEST(InstallerDownload, AnAddressIsFetchedInTheFormItWasCheckedIn) {
  Site site;
  const std::string messy = "HTTP://127.0.0.1:" + site.server.url("").substr(17) + "/download/old/./../quelto-setup-pro-2.0.32.exe";
  EXPECT_EQ(bastle::start_update_download(site.params(), {.url = messy, .version = "2.0.32",
                                                           .sha256 = quelto::sha256_hex(kInstaller)}),
            nlohmann::json({{"ok", true}}));
  EXPECT_EQ(settled_status()["phase"], "downloaded");
  // The server saw the resolved path, so the address that was checked is also the one requested.
  EXPECT_EQ(site.server.count("/download/quelto-setup-pro-2.0.32.exe"), 1);
}

TEST(InstallerDownload, ExistingInstallerIsTakenOnlyWithTheExactDigest) {
  Site site;
  fs::create_directories(site.dir.path() / "update");
  // Puts a good installer in place before any download, as an earlier run would have left it.
  testing::write_file(site.installer_file(), kInstaller);
  const std::string sha = quelto::sha256_hex(kInstaller);
  std::string upper = sha;
  // toupper is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper case: the route's exact test fails, so it downloads again; the task compares in lower case.
  EXPECT_EQ(bastle::start_update_download(site.params(), {.url = site.url(), .version = "2.0.32", .sha256 = upper}),
            nlohmann::json({{"ok", true}}));
  EXPECT_EQ(settled_status()["phase"], "downloaded");
  EXPECT_EQ(site.server.count("/download/quelto-setup-pro-2.0.32.exe"), 1);
  EXPECT_EQ(bastle::start_update_download(site.params(), {.url = site.url(), .version = "2.0.32", .sha256 = sha}),
            nlohmann::json({{"ok", true}}));
  // Read without waiting: the file on disk matched, so no transfer was started, and the request
  // count below stays at 1.
  EXPECT_EQ(bastle::download_status_reply()["phase"], "downloaded");
  EXPECT_EQ(site.server.count("/download/quelto-setup-pro-2.0.32.exe"), 1);
}

TEST(InstallerDownload, FailuresEndWithTheirTextsAndNoPartialFile) {
  Site site;
  const std::string sha = quelto::sha256_hex(kInstaller);
  // The raw answers fail in different ways. The first declares 1000 bytes and sends 900. The
  // second is complete but has other contents. The last announces a chunk of 100 in hex, which is
  // 256 bytes, and closes after 100; with no declared total, it is reported as a broken transfer
  // instead of a short one.
  struct Case {
    std::string raw;
    std::string expected_sha;
    std::string error;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(900, 'q'), sha,
       "下载不完整（已接收 900 / 应为 1000 字节），请重试"},
      {http_response(200, "application/octet-stream", kTampered), sha,
       "sha256 校验失败（期望 " + sha.substr(0, 8) + "…，实际 " + quelto::sha256_hex(kTampered).substr(0, 8) +
           "…）——服务器上的安装包可能已重新构建，请重试；若仍失败，请到官网下载页手动下载"},
      {http_response(404, "text/plain", "gone"), sha, "服务器返回错误: "},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n100\r\n" + std::string(100, 'q'), sha,
       "传输中断: "},
  };
  for (const Case& c : cases) {
    // Replaces only the installer's answer; the manifest stays normal and still carries the
    // expected digest, so the mismatch case finds no newer value to retry with.
    site.raw_installer_answer = c.raw;
    ASSERT_EQ(bastle::start_update_download(site.params(), {.url = site.url(), .version = "2.0.32", .sha256 = c.expected_sha}),
              nlohmann::json({{"ok", true}}));
    const nlohmann::json status = settled_status();
    EXPECT_EQ(status["phase"], "failed");
    // Only the beginning is compared, since some messages go on with details of the failure.
    EXPECT_TRUE(status["error"].get<std::string>().starts_with(c.error)) << status["error"];
    EXPECT_FALSE(fs::exists(bastle::partial_path(site.installer_file())));
    // Nothing may remain under the final name either, or it would look like a finished download.
    EXPECT_FALSE(fs::exists(site.installer_file()));
  }
}

TEST(InstallerDownload, ChangedDigestOnTheSiteGetsOneRetry) {
  Site site;
  // Matches neither installer, so the first attempt is certain to fail its check and ask the
  // manifest.
  const std::string stale = quelto::sha256_hex("an earlier build");
  site.installer = kTampered;  // the site rebuilt the installer and published its new digest
  site.manifest_sha = quelto::sha256_hex(kTampered);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(bastle::start_update_download(site.params(), {.url = site.url(), .version = "2.0.32", .sha256 = stale}),
            nlohmann::json({{"ok", true}}));
  EXPECT_EQ(settled_status()["phase"], "downloaded");
  // Read only after the status has settled, since the message is written while the download runs.
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[update] 校验值已过期（本地 " + stale.substr(0, 8) + "… → 服务器 " + site.manifest_sha.substr(0, 8) +
                     "…），换新值重试"),
            std::string::npos)
      << log;
  // One request for the attempt with the stale digest and one for the retry.
  EXPECT_EQ(site.server.count("/download/quelto-setup-pro-2.0.32.exe"), 2);
  // The new digest is stored too, because the shell later checks the installer against the stored
  // one.
  EXPECT_EQ(site.memory->snapshot().update_setup_sha256, site.manifest_sha);

  // Twice wrong: the failure names the second attempt's digests.
  const std::string second = quelto::sha256_hex("yet another build");
  // The site still serves kTampered, so the digest taken from the manifest fails as well and no
  // third attempt may follow.
  site.manifest_sha = second;
  fs::remove(site.installer_file());
  ASSERT_EQ(bastle::start_update_download(site.params(), {.url = site.url(), .version = "2.0.32", .sha256 = stale}),
            nlohmann::json({{"ok", true}}));
  const nlohmann::json status = settled_status();
  EXPECT_EQ(status["phase"], "failed");
  EXPECT_NE(status["error"].get<std::string>().find("期望 " + second.substr(0, 8)), std::string::npos) << status;
}

TEST(InstallerDownload, MismatchWithANewerVersionOnTheSiteSaysSo) {
  Site site;
  // The manifest's digest would fit the served file, but it belongs to 2.0.33. It must not be used
  // to accept a download requested as 2.0.32.
  site.manifest_version = "2.0.33";
  ASSERT_EQ(bastle::start_update_download(
                site.params(), {.url = site.url(), .version = "2.0.32", .sha256 = quelto::sha256_hex("other")}),
            nlohmann::json({{"ok", true}}));
  const std::string error = settled_status()["error"];
  EXPECT_TRUE(error.ends_with("；服务器上已有更新的版本 v2.0.33，请重新检查更新后重试")) << error;
}

TEST(InstallerDownload, SecondRequestForTheRunningVersionStartsNothing) {
  Site site;
  // Atomic because the server's callback reads it while the test sets it. Declared before the
  // server, so it outlives the callback that refers to it.
  std::atomic<bool> released{false};
  testing::ScriptedServer slow([&](const ScriptedRequest&) {
    testing::wait_until([&] { return released.load(); });
    return ScriptedAnswer{http_response(200, "application/octet-stream", kInstaller)};
  });
  auto params = site.params();
  // The second server has its own port, so its address must be allowed before the request can
  // pass.
  params.download_bases = {slow.url("/download/")};
  const bastle::InstallerRequest request{.url = slow.url("/download/quelto-setup-pro-2.0.32.exe"),
                                         .version = "2.0.32",
                                         .sha256 = quelto::sha256_hex(kInstaller)};
  EXPECT_EQ(bastle::start_update_download(params, request), nlohmann::json({{"ok", true}}));
  // The answer is held back until released is set, so the first download is still running here.
  // The second request gets the same reply but joins it, as the single request counted below
  // shows.
  EXPECT_EQ(bastle::start_update_download(params, request), nlohmann::json({{"ok", true}}));
  released = true;
  EXPECT_EQ(settled_status()["phase"], "downloaded");
  EXPECT_EQ(slow.count("/download/quelto-setup-pro-2.0.32.exe"), 1);
}

}  // namespace
}  // namespace quelto
