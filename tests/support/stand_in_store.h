#pragma once
// A stand-in extension store on 127.0.0.1: its index, install counts, bundles and install reports at
// the paths the program uses, each answer replaceable (with misbehaviour) while it runs. It points
// QUELTO_EXT_STORE_URL at its current index for the object's lifetime. Every index address is new
// to the process ("/api/plugins-N.json"), so no cached index of an earlier stand-in on the same port
// is ever served.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scoped_env.h"
#include "support/scripted_server.h"

namespace quelto::testing {

class StandInStore {
 public:
  StandInStore();

  std::string url(const std::string& path) const { return server_.url(path); }

  // The answer to a path: the raw bytes, or a 200 JSON document.
  void answer(const std::string& path, ScriptedAnswer raw);
  void answer_json(const std::string& path, const nlohmann::json& document);
  void answer_bytes(const std::string& path, const std::string& body);
  // A new index {"v":1,"generated":"g1","plugins":...,"revoked":...}, served at a new address beside
  // the others that QUELTO_EXT_STORE_URL then names, so the program's 300 s cache of the old one is
  // passed by, as a user would see the index change after that time.
  void set_index(const nlohmann::json& plugins, const nlohmann::json& revoked = nlohmann::json::array());
  std::string current_index_path() const;

  int count(const std::string& path) const { return server_.count(path); }
  // The bodies POSTed to the install report address, in order.
  std::vector<std::string> reports() const;

 private:
  ScriptedAnswer reply(const ScriptedRequest& request);

  mutable std::mutex mutex_;
  std::map<std::string, ScriptedAnswer> answers_;
  std::string index_path_;
  ScriptedServer server_;
  ScopedEnv env_;
};

// A store bundle of an extension version: plugin.json (with the given settings declared) and the
// extra text files.
nlohmann::json store_bundle(const std::string& id, const std::string& version,
                            const nlohmann::json& files = nlohmann::json::object(),
                            const nlohmann::json& settings = nullptr);

// A version record of the index for a bundle served at `url`, with the digest of `body` ("" for none).
nlohmann::json store_version(const std::string& version, const std::string& url, const std::string& body,
                             bool with_digest = true);

// A raw answer: the status line, a content length (or none) and the body.
ScriptedAnswer raw_answer(int status, const std::string& body, bool with_length = true);

}  // namespace quelto::testing
