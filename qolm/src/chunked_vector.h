// A growing array of plain records kept in chunks of a fixed size. Growing never copies the records
// and never needs room for the old and the new array at once, so the parser's large arrays (inline
// nodes, delimiter runs, block records and lines) take memory in step with what they hold; clear()
// keeps the chunks for the next block.
#pragma once

#include <algorithm>
#include <bit>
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
  // A moved-from array is empty and appends into chunks of its own.
  ChunkedVector(ChunkedVector&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        size_(std::exchange(other.size_, 0)),
        next_(std::exchange(other.next_, nullptr)),
        chunk_end_(std::exchange(other.chunk_end_, nullptr)) {
    other.chunks_.clear();
  }
  ChunkedVector& operator=(ChunkedVector&& other) noexcept {
    chunks_ = std::move(other.chunks_);
    other.chunks_.clear();
    size_ = std::exchange(other.size_, 0);
    next_ = std::exchange(other.next_, nullptr);
    chunk_end_ = std::exchange(other.chunk_end_, nullptr);
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) { return chunks_[index >> kShift][index & kMask]; }
  const T& operator[](size_t index) const { return chunks_[index >> kShift][index & kMask]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& value) { emplace_back(value); }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (next_ == chunk_end_) enter_chunk();
    ++size_;
    return *std::construct_at(next_++, std::forward<Args>(args)...);
  }

  void pop_back() {
    --size_;
    point_at_end();
  }
  void clear() {
    size_ = 0;
    point_at_end();
  }
  // Empties a large array, freeing its chunks beyond the first few, which the next records reuse:
  // the many records a pass is done with hold no memory while the later passes run. A small array
  // is left as it is, so that it is not allocated again and again.
  void release_if_large() {
    constexpr size_t kKept = 8;
    if (chunks_.size() <= kKept) return;
    chunks_.resize(kKept);
    chunks_.shrink_to_fit();
    clear();
  }

 private:
  // Chunks of half a kilobyte or less: a small text's arrays cost little, a large one's many chunks.
  static constexpr size_t kChunk = std::bit_floor(std::max<size_t>(8, 512 / sizeof(T)));
  static constexpr size_t kShift = std::countr_zero(kChunk);
  static constexpr size_t kMask = kChunk - 1;

  static std::allocator<T> allocator() { return {}; }
  struct Release {
    void operator()(T* chunk) const { allocator().deallocate(chunk, kChunk); }
  };
  using Chunk = std::unique_ptr<T[], Release>;

  // The chunk of slot size_, allocated when it is new; size_ is a multiple of kChunk.
  void enter_chunk() {
    if ((size_ >> kShift) == chunks_.size()) chunks_.push_back(Chunk(allocator().allocate(kChunk)));
    next_ = chunks_[size_ >> kShift].get();
    chunk_end_ = next_ + kChunk;
  }
  // Points next_ at slot size_ where its chunk exists already, else leaves the chunk to be entered.
  void point_at_end() {
    if ((size_ >> kShift) < chunks_.size()) {
      T* chunk = chunks_[size_ >> kShift].get();
      next_ = chunk + (size_ & kMask);
      chunk_end_ = chunk + kChunk;
    } else {
      next_ = chunk_end_ = nullptr;
    }
  }

  std::vector<Chunk> chunks_;
  size_t size_ = 0;
  // Where the next record goes and the end of its chunk: appending checks one pointer.
  T* next_ = nullptr;
  T* chunk_end_ = nullptr;
};

}  // namespace qolm
