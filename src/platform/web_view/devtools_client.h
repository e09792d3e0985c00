#pragma once
// Commands and events of the DevTools protocol over a browser's pipe, with flat sessions: each
// command carries the session of the page it is for ("" for the browser itself).
//
// Answers and events reach the main thread through `post`; only the waits below block, and they
// block the calling thread, never the reader (the browser's start waits, on a thread of its own; the
// main thread never does). A wait lasts as long as the browser lives and shows
// progress (see Patience): a loaded machine may keep a busy browser from answering for many seconds,
// and only a browser that is gone or does nothing at all is given up on.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/web_view/devtools_pipe.h"
#include "platform/web_view/web_view.h"

namespace quelto::platform {

// How long a wait for the browser may last: while the browser lives and shows progress (a message on
// its pipe, or processor time used by its processes) at least once in every `stall`, and no longer
// than `ceiling` in all.
struct Patience {
  std::chrono::milliseconds stall;
  std::chrono::milliseconds ceiling;
};

// A browser that neither says anything nor uses the processor for this long is stuck; one that keeps
// working on a command for the ceiling will not answer it.
inline constexpr Patience browser_patience{.stall = std::chrono::seconds(30), .ceiling = std::chrono::minutes(3)};

class DevToolsClient : public std::enable_shared_from_this<DevToolsClient> {
 public:
  using Json = nlohmann::json;
  using Answer = std::expected<Json, std::string>;  // the command's result object, or its error text
  using EventHandler = std::function<void(const std::string& method, const Json& params)>;

  // Starts the browser; `on_browser_exit` is posted when it ends without close() having been asked.
  [[nodiscard]] static std::expected<std::shared_ptr<DevToolsClient>, std::string> start(
      const std::filesystem::path& program, const std::vector<std::string>& arguments, PostToMain post,
      std::function<void(std::string)> on_browser_exit);

  ~DevToolsClient();

  // Sends a command; the answer, when wanted, is posted to the main thread.
  void call(const std::string& method, Json params, const std::string& session,
            std::function<void(Answer)> on_answer = {});
  // Sends a command and waits for its answer.
  Answer call_and_wait(const std::string& method, Json params, const std::string& session, Patience patience);

  // A command sent now whose answer is awaited later, so other work overlaps it.
  struct DeferredAnswer {
    std::string method;
    std::uint64_t id = 0;
    std::shared_future<Answer> answer;
  };
  DeferredAnswer call_deferred(const std::string& method, Json params, const std::string& session);

  // Sends the commands at once; their answers are awaited together later, in any order the browser
  // finishes them.
  struct Command {
    std::string method;
    Json params;
  };
  std::vector<DeferredAnswer> call_all_deferred(const std::vector<Command>& commands, const std::string& session);
  // The first error among the answers (a wait that runs out of patience counts as one), if any. A
  // command given up is given up for good: its late answer is dropped, and its future holds the
  // time-out for whoever else awaits it.
  [[nodiscard]] std::expected<void, std::string> await_all(const std::vector<DeferredAnswer>& answers,
                                                           Patience patience);

  // The events of one session, run on the main thread in the order they arrived.
  void listen(const std::string& session, EventHandler handler);
  void stop_listening(const std::string& session);

  // One wait's patience at work: started when the wait starts, asked between short sleeps.
  class Watch {
   public:
    Watch(const DevToolsClient& client, Patience patience);
    // True once the patience has run out: the browser has ended, did nothing for the stall time, or
    // the ceiling was reached.
    bool expired();
    // Why it ran out, to follow "got no answer".
    const std::string& reason() const { return reason_; }
    // How long to sleep before asking again.
    static constexpr std::chrono::milliseconds slice{50};

   private:
    using Clock = std::chrono::steady_clock;
    const DevToolsClient& client_;
    Patience patience_;
    Clock::time_point start_;
    Clock::time_point last_progress_;
    Clock::time_point next_sample_;
    std::optional<std::uint64_t> ticks_;
    std::string reason_;
  };

  // Asks the browser to close, then ends it after the grace time. No exit report follows.
  void close(std::chrono::milliseconds grace);

  bool alive() const { return !ended_; }
  pid_t browser_pid() const { return pipe_->pid(); }

 private:
  struct Pending {
    std::function<void(Answer)> on_answer;        // posted
    std::shared_ptr<std::promise<Answer>> waiter;  // or fulfilled right away
  };

  explicit DevToolsClient(PostToMain post, std::function<void(std::string)> on_browser_exit);
  std::uint64_t send_command(const std::string& method, Json params, const std::string& session, Pending pending);
  void receive(const std::string& text);
  // The answer, or nothing when the watch gave up on it (the command is then given up).
  std::optional<Answer> await_answer(const DeferredAnswer& deferred, Watch& watch);
  // Whether the command was still waiting for its answer.
  bool answer(std::uint64_t id, Answer answer);
  void deliver(Pending pending, Answer answer);
  void ended(const std::string& reason);
  void dispatch_event(const std::string& session, const std::string& method, const Json& params);

  PostToMain post_;
  std::function<void(std::string)> on_browser_exit_;
  std::unique_ptr<DevToolsPipe> pipe_;
  std::mutex mutex_;  // guards the map below and the next id; the reader and the main thread meet here
  std::uint64_t next_id_ = 0;
  std::unordered_map<std::uint64_t, Pending> pending_;
  std::atomic<bool> ended_{false};
  std::string end_reason_;  // how the browser ended, under `mutex_`
  std::atomic<std::int64_t> last_heard_{0};  // steady-clock ticks of the last text the browser sent
  std::atomic<bool> closing_{false};
  std::unordered_map<std::string, EventHandler> listeners_;  // main thread only
};

}  // namespace quelto::platform
