#pragma once
// Where an encoder puts a file's bytes: a file on disk, or memory. Encoders
// mostly append, but some go back to fill in what they learn at the end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvhost {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  /// Writes `size` bytes at `offset`; returns how many were written (fewer on failure).
  virtual size_t WriteAt(const void* data, size_t size, std::uint64_t offset) = 0;
  /// Reads back up to `size` bytes from `offset`; returns how many were read.
  virtual size_t ReadAt(void* data, size_t size, std::uint64_t offset) = 0;
  /// The bytes written so far, to the furthest offset.
  virtual std::uint64_t Size() const = 0;
};

/// Bytes gathered in memory.
class MemorySink : public ByteSink {
 public:
  size_t WriteAt(const void* data, size_t size, std::uint64_t offset) override {
    if (bytes.size() < offset + size) bytes.resize(offset + size);
    if (size) std::memcpy(bytes.data() + offset, data, size);
    return size;
  }
  size_t ReadAt(void* data, size_t size, std::uint64_t offset) override {
    if (offset >= bytes.size()) return 0;
    size = std::min<size_t>(size, bytes.size() - offset);
    std::memcpy(data, bytes.data() + offset, size);
    return size;
  }
  std::uint64_t Size() const override { return bytes.size(); }

  std::vector<unsigned char> bytes;
};

}  // namespace orvhost
