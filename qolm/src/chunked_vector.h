// A growing array of plain records kept in chunks of a fixed size. Growing never copies the records
// and never needs room for the old and the new array at once, so the parser's large arrays (inline
// nodes, delimiter runs, block records and lines) take memory in step with what they hold; clear()
// keeps the chunks for the next block.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace qolm {

template <typename T>
class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "records are dropped without being destroyed");

 public:
  ChunkedVector() = default;
  ChunkedVector(ChunkedVector&&) noexcept = default;
  ChunkedVector& operator=(ChunkedVector&&) noexcept = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) { return chunks_[index >> kShift][index & kMask]; }
  const T& operator[](size_t index) const { return chunks_[index >> kShift][index & kMask]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& value) { emplace_back(value); }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if ((size_ >> kShift) == chunks_.size()) chunks_.push_back(Chunk(allocator().allocate(kChunk)));
    T* slot = &chunks_[size_ >> kShift][size_ & kMask];
    ++size_;
    return *std::construct_at(slot, std::forward<Args>(args)...);
  }

  void pop_back() { --size_; }
  void clear() { size_ = 0; }

 private:
  static constexpr size_t kShift = 8;
  static constexpr size_t kChunk = size_t{1} << kShift;
  static constexpr size_t kMask = kChunk - 1;

  static std::allocator<T> allocator() { return {}; }
  struct Release {
    void operator()(T* chunk) const { allocator().deallocate(chunk, kChunk); }
  };
  using Chunk = std::unique_ptr<T[], Release>;

  std::vector<Chunk> chunks_;
  size_t size_ = 0;
};

}  // namespace qolm
