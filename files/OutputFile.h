#pragma once
// The output file is written beside its final place under a temporary name and
// renamed at the end, so a failed or cancelled run leaves no partial file and
// an existing file is only replaced by a complete one. Every write is checked;
// a signal that ends the program removes the temporary file first.
//
// A symbolic link as output has its target replaced (the link stays). A FIFO or
// character device is written directly, in one go at the end: it cannot be
// replaced, and a partial picture cannot be taken back from it.
#include <memory>
#include <string>

#include "files/ByteSink.h"

namespace orvhost {

class OutputFile {
 public:
  /// Reserves the temporary file now, so an unwritable place fails before any work.
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Where the encoder writes.
  ByteSink& Sink();
  /// The first failed write, in words ("no space left on device"); empty while all went well.
  std::string WriteError() const;
  /// The file that is replaced: the path with symbolic links followed.
  const std::string& Target() const { return target_; }
  /// Makes the written file the output; throws std::runtime_error("cannot write: …").
  void Commit();

  /// Removes the temporary file; safe inside a signal handler.
  static void RemoveTemporaryNow();

 private:
  class CheckedSink;
  std::string target_;
  std::string temporary_;  // empty when writing directly
  int fd_ = -1;
  bool replacing_ = false;  // an existing file is replaced: keep its permissions
  unsigned mode_ = 0;
  bool committed_ = false;
  std::unique_ptr<CheckedSink> sink_;
};

/// True when both names lead to the same file (or would).
bool SamePath(const std::string& a, const std::string& b);

}  // namespace orvhost
