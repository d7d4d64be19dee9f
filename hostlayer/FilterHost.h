#pragma once
// The host side of the filter interface, served on a document: handles,
// descriptors, suites, the advance-state pixel loop and the channel ports.
// Reads come from the input document, writes go to a separate output
// document, so a tile read never sees pixels that another tile already wrote.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "host/HostInterface.h"
#include "hostlayer/Document.h"
#include "hostlayer/ResultRows.h"

namespace orvhost {

struct HostOptions {
  bool bigDocument = false;  // hand out 32-bit rectangles
  /// Where the plug-in's result goes, e.g. already encoded for the output file;
  /// without one it goes to a document like the input (Output()).
  ResultRows* encodedOutput = nullptr;
  bool writeTokenAvailable = true;  // the scripting system accepts a descriptor
  uintptr_t hostWindow = 0;         // owner of the plug-in's windows
  /// Told, on the constructing thread, the share copied (0 … 1) while the
  /// host copies the input into the document the result goes to.
  std::function<void(double done)> onCopy;
};

class FilterHost {
 public:
  FilterHost(const Document& input, HostOptions options);
  ~FilterHost();
  FilterHost(const FilterHost&) = delete;
  FilterHost& operator=(const FilterHost&) = delete;

  OrvFilterRecord* Record() { return &record_; }
  OrvAboutRecord* AboutRecord() { return &about_; }
  OrvHandle* DataWord() { return &dataWord_; }
  int16_t* ResultWord() { return &result_; }
  OrvBasicSuite* BasicSuite() { return &basic_; }
  /// The result, unless it goes to result rows.
  const Document& Output() const { return output_; }

  /// A host-owned 1-byte handle, as the host holds it between invocations.
  OrvHandle NewHandle(int32_t size);
  /// Supplies a scripting descriptor, as when an action is played back.
  void SupplyDescriptor(int16_t playInfo);
  /// Supplies a parameters handle naming the operator tab the run starts with
  /// (kOrvOperatorSimplex … kOrvOperatorCompressor).
  void SupplyOperator(uint8_t code);

  /// Called after every channel write, with the rectangle written.
  std::function<void(const OrvRect32&)> onWrite;
  /// Called after every full-resolution read of a channel, with the rectangle read.
  std::function<void(const OrvRect32&)> onRead;
  /// The plug-in sees this through its abort check.
  void RequestAbort() { abortRequested_ = true; }
  /// Asked on the invoking thread whenever the plug-in checks for an abort, so
  /// a host can show progress and pass on its own Cancel; true stops the run.
  std::function<bool()> onAbortCheck;

  int SuitesHeld() const { return suitesHeld_; }
  int OpenHandles() const { return openHandles_; }

 private:
  friend struct HostCallbacks;
  OrvRect32 InputRect() const;
  int16_t AdvanceState();
  void WriteBase(int plane, const OrvRect32& rect, const OrvPixelMemoryDesc& source);
  void ReadLevel(int plane, const OrvRect32& rect, const OrvPixelMemoryDesc& destination) const;

  const Document& input_;
  Document output_;
  HostOptions options_;
  OrvFilterRecord record_{};
  OrvAboutRecord about_{};
  OrvPlatformData platform_{};
  OrvHandleProcs handleProcs_{};
  OrvDescriptorParameters descriptorParameters_{};
  OrvReadDescriptorProcs readProcs_{};
  OrvWriteDescriptorProcs writeProcs_{};
  OrvBasicSuite basic_{};
  OrvChannelPortsSuite channelPorts_{};
  OrvBigDocumentRecord big_{};
  OrvDocumentInfo documentInfo_{};
  OrvChannelDesc channels_[3]{};
  OrvHandle dataWord_ = nullptr;
  int16_t result_ = 0;
  std::vector<unsigned char> inBuffer_;
  std::atomic<bool> abortRequested_{false};
  int suitesHeld_ = 0;
  int openHandles_ = 0;
};

}  // namespace orvhost
