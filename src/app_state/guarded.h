#pragma once
// A value behind a reader-writer lock, reachable only while the lock is held.
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace quelto {

template <class T>
class RwGuarded {
 public:
  RwGuarded() = default;
  explicit RwGuarded(T value) : value_(std::move(value)) {}
  RwGuarded(const RwGuarded&) = delete;
  RwGuarded& operator=(const RwGuarded&) = delete;

  // Runs fn(const T&) under the read lock and returns what it returns.
  template <class Fn>
  decltype(auto) read(Fn&& fn) const {
    std::shared_lock lock(mutex_);
    return std::forward<Fn>(fn)(std::as_const(value_));
  }

  // Runs fn(T&) under the write lock and returns what it returns.
  template <class Fn>
  decltype(auto) write(Fn&& fn) {
    std::unique_lock lock(mutex_);
    return std::forward<Fn>(fn)(value_);
  }

  T copy() const {
    return read([](const T& value) { return value; });
  }

 private:
  mutable std::shared_mutex mutex_;
  T value_{};
};

}  // namespace quelto
