/*
 * Matches commands sent to a browser over its pipe with the answers that come back, and hands
 * events to the handler of their session. A command is registered under a fresh id in a map
 * guarded by a mutex, then written to the pipe; the reader thread parses what returns and takes
 * the entry out again. Whoever removes an entry delivers its result, so a command is answered
 * once, whether by the browser, a given-up wait, a failed send or the browser's end. Results go to
 * a promise directly or to a callback through the main thread's queue. Blocking waits poll a watch
 * that weighs the browser's signs of life against two limits.
 */
#include "platform/web_view/devtools_client.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/process_group_cpu.h"

namespace quelto::platform {
namespace {

using Clock = std::chrono::steady_clock;

// An error with message "Invalid parameters" and data "url: string expected" reads "Invalid
// parameters: url: string expected"; data that is not a string is left out.
std::string error_text(const nlohmann::json& error) {
  if (!error.is_object()) return "the browser refused the command";
  std::string text = error.value("message", std::string("the browser refused the command"));
  if (auto data = error.find("data"); data != error.end() && data->is_string()) text += ": " + data->get<std::string>();
  return text;
}

std::string no_answer(const std::string& method, const std::string& reason) { return method + " got no answer" + reason; }

// Waits in short slices until the future is ready or the watch runs out; true when it is ready.
template <typename Future>
bool ready_within(const Future& future, DevToolsClient::Watch& watch) {
  for (;;) {
    // The future is looked at before the watch, so an answer already there counts even when the
    // patience has run out.
    if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return true;
    if (watch.expired()) return false;
    if (future.wait_for(DevToolsClient::Watch::slice) == std::future_status::ready) return true;
  }
}

}  // namespace

// Progress counts from the start of the wait, so a browser that was silent before it still gets
// the whole stall time. The first sample is due at once, to give later ones a value to compare
// with.
DevToolsClient::Watch::Watch(const DevToolsClient& client, Patience patience)
    : client_(client), patience_(patience), start_(Clock::now()), last_progress_(start_), next_sample_(start_) {}

bool DevToolsClient::Watch::expired() {
  const auto now = Clock::now();
  if (!client_.alive()) {
    reason_ = ": the browser has ended";
    return true;
  }
  // Tested ahead of any progress: a browser that stays busy is still given up at the ceiling.
  if (now - start_ >= patience_.ceiling) {
    reason_ = " in time";
    return true;
  }
  // The stored number is in this clock's own ticks, as receive() writes it. Taking the later time
  // keeps a message older than the wait, or the initial 0, from moving progress back.
  last_progress_ = std::max(last_progress_, Clock::time_point(Clock::duration(client_.last_heard_.load())));
  // The processor time of the browser's processes tells a slow browser from a stuck one; reading it
  // walks /proc, so it is read a few times a stall at most.
  if (now >= next_sample_) {
    // With a stall of 30 s an eighth is 3.75 s, cut to 1 s between samples; with 200 ms it is 25
    // ms, raised to the 50 ms slice.
    next_sample_ = now + std::clamp<std::chrono::milliseconds>(patience_.stall / 8, slice, std::chrono::seconds(1));
    const auto ticks = process_group_cpu_ticks(client_.browser_pid());
    if (ticks_ && ticks != ticks_) last_progress_ = now;
    ticks_ = ticks;
  }
  if (now - last_progress_ < patience_.stall) return false;
  reason_ = fmt::format(": the browser did nothing for {:g} s",
                        std::chrono::duration<double>(patience_.stall).count());
  return true;
}

std::expected<std::shared_ptr<DevToolsClient>, std::string> DevToolsClient::start(
    const std::filesystem::path& program, const std::vector<std::string>& arguments, PostToMain post,
    std::function<void(std::string)> on_browser_exit) {
  // Owned by a shared_ptr before the reader starts, since receive() calls weak_from_this() and may
  // run before launch() has returned.
  std::shared_ptr<DevToolsClient> client(new DevToolsClient(std::move(post), std::move(on_browser_exit)));
  // The reader is joined when the client goes (the pipe goes with it), so it may use the raw pointer.
  DevToolsClient* raw = client.get();
  auto pipe = DevToolsPipe::launch(program, arguments,
                                   {.on_text = [raw](std::string text) { raw->receive(text); },
                                    .on_end = [raw](std::string reason) { raw->ended(reason); }});
  if (!pipe) return std::unexpected(pipe.error());
  client->pipe_ = std::move(*pipe);
  return client;
}

DevToolsClient::DevToolsClient(PostToMain post, std::function<void(std::string)> on_browser_exit)
    : post_(std::move(post)), on_browser_exit_(std::move(on_browser_exit)) {}

DevToolsClient::~DevToolsClient() {
  // Set before the pipe goes, so an end reported during the teardown is not posted as a browser
  // exit.
  closing_ = true;
  // Reset by hand because members die in reverse order: left to itself, the pipe would outlive the
  // mutex and the map that its reader still uses.
  pipe_.reset();
}

void DevToolsClient::call(const std::string& method, Json params, const std::string& session,
                          std::function<void(Answer)> on_answer) {
  send_command(method, std::move(params), session, {.on_answer = std::move(on_answer), .waiter = nullptr});
}

DevToolsClient::DeferredAnswer DevToolsClient::call_deferred(const std::string& method, Json params,
                                                            const std::string& session) {
  auto waiter = std::make_shared<std::promise<Answer>>();
  std::shared_future<Answer> answer = waiter->get_future().share();
  // The future was taken above, as the promise moves into the map here. If the browser has already
  // ended, the future is ready when this returns.
  const auto id = send_command(method, std::move(params), session, {.on_answer = {}, .waiter = std::move(waiter)});
  return {.method = method, .id = id, .answer = std::move(answer)};
}

DevToolsClient::Answer DevToolsClient::call_and_wait(const std::string& method, Json params, const std::string& session,
                                                     Patience patience) {
  Watch watch(*this, patience);
  auto answer = await_answer(call_deferred(method, std::move(params), session), watch);
  if (!answer) return std::unexpected(no_answer(method, watch.reason()));
  return std::move(*answer);
}

std::vector<DevToolsClient::DeferredAnswer> DevToolsClient::call_all_deferred(const std::vector<Command>& commands,
                                                                           const std::string& session) {
  std::vector<DeferredAnswer> answers;
  answers.reserve(commands.size());
  for (const auto& command : commands) answers.push_back(call_deferred(command.method, command.params, session));
  return answers;
}

std::expected<void, std::string> DevToolsClient::await_all(const std::vector<DeferredAnswer>& answers,
                                                           Patience patience) {
  Watch watch(*this, patience);
  // One watch covers the whole list, so the ceiling applies to all answers together. They are
  // checked in the order sent: if the second and third both failed, the second's error is
  // returned, and the third is not waited for.
  for (std::size_t index = 0; index < answers.size(); ++index) {
    const auto answer = await_answer(answers[index], watch);
    if (!answer) {
      // The patience has run out for the rest too: those still unanswered are given up as well.
      for (std::size_t rest = index + 1; rest < answers.size(); ++rest) (void)await_answer(answers[rest], watch);
      return std::unexpected(no_answer(answers[index].method, watch.reason()));
    }
    if (!*answer) return std::unexpected(answers[index].method + ": " + answer->error());
  }
  return {};
}

std::optional<DevToolsClient::Answer> DevToolsClient::await_answer(const DeferredAnswer& deferred, Watch& watch) {
  // Given up under the lock that answers take, so either the answer came first and is kept, or it
  // finds no command waiting and is dropped; the time-out reaches any other holder of the future.
  if (!ready_within(deferred.answer, watch) && answer(deferred.id, std::unexpected(std::string("no answer in time")))) {
    return std::nullopt;
  }
  // Reached also when the watch ran out but the reader had already removed the command: its result
  // is then about to be set, and get() waits for it.
  return deferred.answer.get();
}

std::uint64_t DevToolsClient::send_command(const std::string& method, Json params, const std::string& session,
                                           Pending pending) {
  Json command{{"method", method}, {"params", std::move(params)}};
  if (!session.empty()) command["sessionId"] = session;
  const std::string gone = "the browser is not running";
  std::uint64_t id = 0;
  bool registered = false;
  std::string end_reason;
  {
    std::lock_guard lock(mutex_);
    id = ++next_id_;
    command["id"] = id;
    // Checked under the lock in which ended() sets the flag: a command is either in the map when
    // ended() empties it, or refused here. `pending` is moved from only when it is registered, so
    // the refusal below can still deliver it.
    if (!ended_) registered = pending_.emplace(id, std::move(pending)).second;
    end_reason = end_reason_;
  }
  if (!registered) {
    deliver(std::move(pending), std::unexpected(end_reason.empty() ? gone : end_reason));
  } else if (!pipe_->send(command.dump(-1, ' ', false, Json::error_handler_t::replace))) {
    answer(id, std::unexpected(gone));
  }
  return id;
}

bool DevToolsClient::answer(std::uint64_t id, Answer result) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(id);
    if (found == pending_.end()) return false;
    pending = std::move(found->second);
    pending_.erase(found);
  }
  // Delivered after the lock is released, so neither the queue nor a woken waiter runs into a held
  // mutex.
  deliver(std::move(pending), std::move(result));
  return true;
}

void DevToolsClient::deliver(Pending pending, Answer result) {
  if (pending.waiter) {
    // Fulfilled on the calling thread, without the main thread's queue, so a wait does not depend
    // on that queue running.
    pending.waiter->set_value(std::move(result));
  } else if (pending.on_answer) {
    // The task holds the callback and result but not the client, so it may run after the client is
    // gone; callers guard what their callbacks capture.
    post_([done = std::move(pending.on_answer), result = std::move(result)]() mutable { done(std::move(result)); });
  }
}

void DevToolsClient::listen(const std::string& session, EventHandler handler) { listeners_[session] = std::move(handler); }

void DevToolsClient::stop_listening(const std::string& session) { listeners_.erase(session); }

void DevToolsClient::dispatch_event(const std::string& session, const std::string& method, const Json& params) {
  // Looked up when the event runs, not when it arrived: events still queued when stop_listening()
  // is called are dropped.
  auto found = listeners_.find(session);
  if (found != listeners_.end()) found->second(method, params);
}

void DevToolsClient::close(std::chrono::milliseconds grace) {
  if (closing_.exchange(true)) return;
  // Id 0 never belongs to a registered command, as ids are counted from 1, so the reply finds
  // nothing waiting and is dropped.
  if (!ended_) pipe_->send(R"({"id":0,"method":"Browser.close","params":{}})");
  pipe_->close_gracefully(grace);
}

// Reader thread.
void DevToolsClient::receive(const std::string& text) {
  // Noted before parsing, so even text that is then discarded counts as a sign of life.
  last_heard_ = Clock::now().time_since_epoch().count();
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return;
  // A message with an id answers a command; one without it is an event. A missing result becomes
  // an empty object.
  if (auto id = message.find("id"); id != message.end() && id->is_number_unsigned()) {
    if (auto error = message.find("error"); error != message.end()) {
      answer(id->get<std::uint64_t>(), std::unexpected(error_text(*error)));
    } else {
      answer(id->get<std::uint64_t>(), message.value("result", Json::object()));
    }
    return;
  }
  auto method = message.value("method", std::string());
  if (method.empty()) return;
  auto params = message.value("params", Json::object());
  // Holds the client weakly, so queued events neither keep it alive nor reach it once it is
  // destroyed.
  post_([weak = weak_from_this(), session = message.value("sessionId", std::string()), method = std::move(method),
         params = std::move(params)] {
    if (auto self = weak.lock()) self->dispatch_event(session, method, params);
  });
}

// Reader thread, once.
void DevToolsClient::ended(const std::string& reason) {
  std::unordered_map<std::uint64_t, Pending> orphans;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    end_reason_ = reason;
    // Taken out under the lock and answered outside it; a wait giving up at the same moment finds
    // its entry gone and reads this reason instead.
    orphans.swap(pending_);
  }
  for (auto& [id, pending] : orphans) deliver(std::move(pending), std::unexpected(reason));
  // Posted after the failed commands' callbacks, with a copy of the handler that does not need the
  // client to live on.
  if (!closing_ && on_browser_exit_) post_([report = on_browser_exit_, reason] { report(reason); });
}

}  // namespace quelto::platform
