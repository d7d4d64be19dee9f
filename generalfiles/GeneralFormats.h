#pragma once
// Inside the general file module: the readers and writers it offers.
#include <cstdint>
#include <memory>
#include <string>

#include "files/BandWriter.h"
#include "files/ByteSink.h"
#include "files/Decoding.h"

namespace orvhost {

struct OutputFormat;

void GeneralDecode(const std::string& path, std::uint64_t budget, RowSink& sink);
std::unique_ptr<BandWriter> OpenGeneralWriter(int width, int height, int channels, int sampleBytes,
                                              const OutputFormat& format, ByteSink& sink, const std::string& name);

}  // namespace orvhost
