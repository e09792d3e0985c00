/*
 * Plays an extension store by looking each request's path up in a table that tests may change
 * while the server runs. The server's callback and the tests' setters share that table and the
 * index path, both guarded by one mutex. A new index is stored under a fresh path first, and then
 * the environment variable is moved to it. The free functions build the bundles, version records
 * and raw answers that go into the table.
 */
#include "support/stand_in_store.h"

#include <fmt/format.h>

#include <atomic>

#include "crypto/sha256.h"

namespace quelto::testing {

namespace {

std::string new_index_path() {
  // Atomic, so stores made on different threads get different numbers; the first path is
  // "/api/plugins-1.json".
  static std::atomic<int> made{0};
  return fmt::format("/api/plugins-{}.json", ++made);
}

}  // namespace

// The order of the members matters here: the server's callback uses the mutex and the table, which
// exist before it, and the variable's value needs the server's port. Until set_index is called,
// the index path has no entry and gets a 404.
StandInStore::StandInStore()
    : index_path_(new_index_path()),
      server_([this](const ScriptedRequest& request) { return reply(request); }),
      env_({{"QUELTO_EXT_STORE_URL", server_.url(index_path_)}}) {}

void StandInStore::answer(const std::string& path, ScriptedAnswer raw) {
  std::lock_guard hold(mutex_);
  answers_[path] = std::move(raw);
}

void StandInStore::answer_json(const std::string& path, const nlohmann::json& document) {
  answer_bytes(path, document.dump());
}

void StandInStore::answer_bytes(const std::string& path, const std::string& body) { answer(path, raw_answer(200, body)); }

void StandInStore::set_index(const nlohmann::json& plugins, const nlohmann::json& revoked) {
  const std::string path = new_index_path();
  answer_json(path, {{"v", 1}, {"generated", "g1"}, {"plugins", plugins}, {"revoked", revoked}});
  {
    // Taken only after answer_json has returned, since that locks the same non-recursive mutex.
    std::lock_guard hold(mutex_);
    index_path_ = path;
  }
  env_.set("QUELTO_EXT_STORE_URL", url(path));
}

std::string StandInStore::current_index_path() const {
  std::lock_guard hold(mutex_);
  return index_path_;
}

std::vector<std::string> StandInStore::reports() const {
  std::vector<std::string> bodies;
  for (const ScriptedRequest& request : server_.requests()) {
    if (request.method == "POST" && request.path == "/api/plugins/track") bodies.push_back(request.body);
  }
  return bodies;
}

ScriptedAnswer StandInStore::reply(const ScriptedRequest& request) {
  std::lock_guard hold(mutex_);
  const auto found = answers_.find(request.path);
  return found != answers_.end() ? found->second : raw_answer(404, "none");
}

nlohmann::json store_bundle(const std::string& id, const std::string& version, const nlohmann::json& files,
                            const nlohmann::json& settings) {
  nlohmann::json manifest = {{"id", id}, {"version", version}, {"name", id}};
  if (!settings.is_null()) manifest["settings"] = settings;
  nlohmann::json all = files;
  // Set last, so the generated manifest replaces a "plugin.json" among the given files.
  all["plugin.json"] = manifest.dump();
  return {{"v", 1}, {"id", id}, {"version", version}, {"files", all}};
}

nlohmann::json store_version(const std::string& version, const std::string& url, const std::string& body,
                             bool with_digest) {
  return {{"version", version}, {"url", url}, {"size", body.size()}, {"sha256", with_digest ? sha256_hex(body) : ""}};
}

ScriptedAnswer raw_answer(int status, const std::string& body, bool with_length) {
  const std::string length = with_length ? fmt::format("Content-Length: {}\r\n", body.size()) : "";
  return {.bytes = fmt::format("HTTP/1.1 {} X\r\nContent-Type: application/json\r\n{}Connection: close\r\n\r\n{}",
                               status, length, body)};
}

}  // namespace quelto::testing
