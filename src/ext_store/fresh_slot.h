#pragma once
// A process-wide slot for the last successful fetch of a remote document, fresh for 300 s. It is
// tied to the address it came from, so a changed address never serves the old store's answer. The
// mutex is held only to read or replace the slot, never across a request.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quelto {

inline constexpr std::uint64_t kStoreCacheSeconds = 300;

template <class T>
class FreshSlot {
 public:
  // A copy of the value fetched from that address less than 300 s before `now` (a fetch time in the
  // future counts as now).
  std::optional<T> fresh(std::string_view url, std::uint64_t now) const {
    std::lock_guard hold(mutex_);
    if (!value_ || url_ != url) return std::nullopt;
    const std::uint64_t age = fetched_at_ > now ? 0 : now - fetched_at_;
    if (age >= kStoreCacheSeconds) return std::nullopt;
    return value_;
  }

  void replace(std::string url, std::uint64_t now, T value) {
    std::lock_guard hold(mutex_);
    url_ = std::move(url);
    fetched_at_ = now;
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  std::string url_;
  std::uint64_t fetched_at_ = 0;
  std::optional<T> value_;
};

}  // namespace quelto
