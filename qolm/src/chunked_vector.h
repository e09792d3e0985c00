// A growing array of plain records kept in chunks of a fixed size. Past the first chunk, growing never
// copies the records and never needs room for the old and the new array at once, so the parser's large
// arrays (inline nodes, delimiter runs, block records and lines) take memory in step with what they
// hold; clear() keeps the chunks for the next block. The first chunk starts small and doubles until it
// has the full size, so that a short text's many arrays cost little: its records move while it grows,
// and no reference to one may be held across an append, unless the array keeps its addresses (its
// first chunk has the full size from the start).
#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace qolm {

enum class Addresses : uint8_t { MayMove, Kept };

template <typename T, Addresses kAddresses = Addresses::MayMove>
class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "records are dropped without being destroyed");

 public:
  ChunkedVector() = default;
  // A moved-from array is empty and appends into chunks of its own.
  ChunkedVector(ChunkedVector&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        size_(std::exchange(other.size_, 0)),
        first_capacity_(std::exchange(other.first_capacity_, 0)),
        next_(std::exchange(other.next_, nullptr)),
        chunk_end_(std::exchange(other.chunk_end_, nullptr)) {
    other.chunks_.clear();
  }
  ChunkedVector& operator=(ChunkedVector&& other) noexcept {
    chunks_ = std::move(other.chunks_);
    other.chunks_.clear();
    size_ = std::exchange(other.size_, 0);
    first_capacity_ = std::exchange(other.first_capacity_, 0);
    next_ = std::exchange(other.next_, nullptr);
    chunk_end_ = std::exchange(other.chunk_end_, nullptr);
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) {
    assert(holds(index));
    return chunks_[index >> kShift][index & kMask];
  }
  const T& operator[](size_t index) const {
    assert(holds(index));
    return chunks_[index >> kShift][index & kMask];
  }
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
    assert(size_ > 0);
    --size_;
    point_at_end();
  }
  void clear() {
    size_ = 0;
    point_at_end();
  }
  // Frees the chunks from the one holding record `from` up to the one holding record `to`: the
  // records before `to` are done with while the pass goes on (those before `from` were freed by
  // an earlier call). The first chunk and the one being filled stay; a freed chunk is allocated
  // again when appending reaches it after clear(). No record in one may be read, and the array may
  // not shrink into one, before then.
  void release_between(size_t from, size_t to) {
    assert(from <= to && to <= size_);
    const size_t end = std::min(to >> kShift, size_ >> kShift);
    for (size_t chunk = std::max<size_t>(1, from >> kShift); chunk < end; ++chunk) chunks_[chunk].reset();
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
  // Chunks of half a kilobyte or less: a large text's arrays take many of them. The first one starts
  // at about 64 bytes where records may move. An array that keeps its addresses holds the few records
  // open at once in a nesting (details of open spans and blocks), in chunks of a quarter kilobyte.
  static constexpr size_t kChunk = kAddresses == Addresses::Kept
                                       ? std::bit_floor(std::max<size_t>(2, 256 / sizeof(T)))
                                       : std::bit_floor(std::max<size_t>(8, 512 / sizeof(T)));
  static constexpr size_t kShift = std::countr_zero(kChunk);
  static constexpr size_t kMask = kChunk - 1;
  static constexpr size_t kFirst = kAddresses == Addresses::Kept
                                       ? kChunk
                                       : std::min(kChunk, std::bit_floor(std::max<size_t>(1, 64 / sizeof(T))));
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  // Chunks of either size are freed the same way, so the deleter needs no size.
  static T* allocate(size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
  struct Release {
    void operator()(T* chunk) const { ::operator delete(chunk); }
  };
  using Chunk = std::unique_ptr<T[], Release>;

  size_t capacity_of(size_t chunk) const { return chunk == 0 ? first_capacity_ : kChunk; }

  // Whether record `index` may be read: below the size, in a chunk that is not freed, and within
  // the first chunk's room while that one grows.
  bool holds(size_t index) const {
    const size_t chunk = index >> kShift;
    return index < size_ && chunk < chunks_.size() && chunks_[chunk] && (index & kMask) < capacity_of(chunk);
  }

  // Makes room at slot size_, which is the end of its chunk or in a chunk not yet allocated.
  void enter_chunk() {
    const size_t chunk = size_ >> kShift;
    if (chunk == chunks_.size()) {
      chunks_.push_back(Chunk(allocate(chunk == 0 ? kFirst : kChunk)));
      if (chunk == 0) first_capacity_ = kFirst;
    } else if (chunk == 0) {
      grow_first_chunk();
    } else if (!chunks_[chunk]) {
      chunks_[chunk] = Chunk(allocate(kChunk));
    }
    point_at_end();
  }
  // The first chunk is full below the full size: it moves to one twice as large.
  void grow_first_chunk() {
    Chunk larger(allocate(2 * first_capacity_));
    std::copy_n(chunks_[0].get(), first_capacity_, larger.get());
    chunks_[0] = std::move(larger);
    first_capacity_ *= 2;
  }
  // Points next_ at slot size_ where its chunk exists already, else leaves the chunk to be entered
  // (slot size_ is never in a freed chunk: a freed chunk is below a full one, and only clear() and
  // appending move size_ back or past it).
  void point_at_end() {
    const size_t chunk = size_ >> kShift;
    if (chunk < chunks_.size()) {
      T* start = chunks_[chunk].get();
      assert(start != nullptr);
      next_ = start + (size_ & kMask);
      chunk_end_ = start + capacity_of(chunk);
    } else {
      next_ = chunk_end_ = nullptr;
    }
  }

  std::vector<Chunk> chunks_;
  size_t size_ = 0;
  size_t first_capacity_ = 0;  // of chunks_[0]: kFirst, doubled up to kChunk
  // Where the next record goes and the end of its chunk: appending checks one pointer.
  T* next_ = nullptr;
  T* chunk_end_ = nullptr;
};

}  // namespace qolm
