#pragma once
// A stand-in feedback service: checks every request's signature the way the real service does
// (recomputing the HMAC from the body with the shared key) and refuses a wrong one with 401.
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scripted_server.h"

namespace quelto::testing {

class FeedbackService {
 public:
  explicit FeedbackService(std::string key);

  std::string base() const { return server_.url("/feedback/device"); }
  // The signed bodies it accepted, by path ("/submit", ...).
  std::vector<nlohmann::json> accepted(const std::string& path) const;
  int refused() const;
  // The "/messages" answer.
  void set_threads(nlohmann::json threads);

 private:
  ScriptedAnswer answer(const ScriptedRequest& request);

  std::string key_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> accepted_;
  int refused_ = 0;
  nlohmann::json threads_ = nlohmann::json::array();
  ScriptedServer server_;
};

// The text the service expects to be signed for a body on a path.
std::string expected_sign_text(const std::string& path, const nlohmann::json& body);

}  // namespace quelto::testing
