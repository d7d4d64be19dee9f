#pragma once
// Every format besides the plain OpenEXR and PNG files the host reads and
// writes itself, through the general file library. That library pulls in
// some 250 shared libraries, which take 0.2–0.4 s and about 120 MB to load,
// so it is built as a module of its own, loaded when a file first needs it.
// Programs that link its objects (the tests) use those instead.
#include <cstdint>
#include <memory>
#include <string>

#include "files/BandWriter.h"
#include "files/ByteSink.h"
#include "files/Decoding.h"

namespace orvhost {

struct OutputFormat;

struct GeneralImageFiles {
  /// A module from another build of the program is refused, not called.
  static constexpr std::uint32_t kVersion = 2;
  std::uint32_t version = kVersion;
  std::uint32_t size = sizeof(GeneralImageFiles);
  /// Decodes any readable picture into the sink, or throws ImageFileError.
  void (*decode)(const std::string& path, std::uint64_t budget, RowSink& sink) = nullptr;
  /// Opens a writer for `format` of `sampleBytes` a sample (1, 2, or 4 for
  /// float) into `sink`; `name` only serves messages. Throws ImageFileError.
  std::unique_ptr<BandWriter> (*openWriter)(int width, int height, int channels, int sampleBytes,
                                            const OutputFormat& format, ByteSink& sink,
                                            const std::string& name) = nullptr;
};

/// The general readers and writers; loads the module on first use and throws
/// ImageFileError when it cannot.
const GeneralImageFiles& GeneralFiles();

}  // namespace orvhost
