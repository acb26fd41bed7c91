// lined/byte_queue.h: bytes waiting for a descriptor that takes them bit by bit.
// Taking from the front moves an offset instead of the bytes behind it, so a
// long queue drained in many short writes costs each byte one copy in and one
// move at most; the hole is closed once it is half the storage.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace lined {

class ByteQueue {
 public:
  bool Empty() const { return start_ == bytes_.size(); }
  std::size_t Size() const { return bytes_.size() - start_; }
  std::string_view View() const { return std::string_view(bytes_).substr(start_); }
  char Front() const { return bytes_[start_]; }
  void Append(std::span<const std::byte> more) {
    bytes_.append(reinterpret_cast<const char*>(more.data()), more.size());
  }
  void Drop(std::size_t n) {
    start_ += n;
    if (start_ == bytes_.size()) {
      Clear();
    } else if (start_ * 2 >= bytes_.size()) {
      bytes_.erase(0, start_);
      start_ = 0;
    }
  }
  void Clear() {
    bytes_.clear();
    start_ = 0;
  }

 private:
  std::string bytes_;
  std::size_t start_ = 0;
};

}  // namespace lined
