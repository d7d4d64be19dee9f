#pragma once
// The output file is written beside its final place as a file without a name
// (O_TMPFILE) that is linked under a temporary name and renamed over the output
// when complete, so a failed, cancelled or killed run leaves no partial file
// and an existing file is only replaced by a complete one. Where the file
// system has no nameless files, the temporary name is taken at the start, and
// a signal that ends the program removes it first. Every write is checked.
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
  /// Opens the temporary file now, so an unwritable place fails before any work.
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
  int NamedTemporary();  // a temporary file with its name; -1 and errno on failure
  int LinkAnonymous();   // names the nameless file; 0 or the errno
  std::string target_;
  std::string pattern_;    // of temporary names beside the target
  std::string temporary_;  // empty while the file has no name, or when writing directly
  bool anonymous_ = false;
  int fd_ = -1;
  bool replacing_ = false;  // an existing file is replaced: keep its permissions
  unsigned mode_ = 0;
  bool committed_ = false;
  std::unique_ptr<CheckedSink> sink_;
};

/// True when both names lead to the same file (or would).
bool SamePath(const std::string& a, const std::string& b);

}  // namespace orvhost
