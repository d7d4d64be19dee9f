// libFuzzer target over the host's input path: file bytes → decoded picture →
// document → (for small pictures) a run of the plug-in → every output encoder.
// Built by scripts/build.sh fuzz, run by scripts/fuzz.sh.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "files/ImageFiles.h"
#include "hostlayer/FilterHost.h"
#include "hostlayer/PluginLoader.h"
#include "platform/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string gInput;  // the file each input is written to
std::unique_ptr<orvhost::PluginLibrary> gPlugin;

// Budget for one input: bounded so that a header's promise cannot exhaust the fuzzer's memory.
constexpr std::uint64_t kBudget = std::uint64_t(64) << 20;
constexpr int kLargestRun = 64 * 64;  // pixels of pictures handed to the plug-in

}  // namespace

static std::string gHome;  // the run's own folder, removed when the run ends

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A run that crashed (the fuzzer's finding) could not remove its folder.
  orv::test::RemoveFoldersOfEndedRuns("orvelline-fuzz-");
  const fs::path home = fs::temp_directory_path() / ("orvelline-fuzz-" + std::to_string(::getpid()) + "-home");
  fs::create_directories(home);
  gHome = home.string();
  std::atexit([] { orv::test::RemoveFolder(gHome); });
  ::setenv("HOME", home.c_str(), 1);  // the plug-in's settings file goes here
  ::unsetenv("DISPLAY");
  gInput = (home / "input").string();
  gPlugin = std::make_unique<orvhost::PluginLibrary>(std::string(ORV_BINARY_DIR) + "/lib/liborvplugin.so");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(gInput, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  orvhost::DecodedImage image;
  try {
    image = orvhost::DecodeImageFile(gInput, kBudget);
  } catch (const orvhost::ImageFileError&) {
    return 0;  // refused: the expected end of most inputs
  }
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != std::size_t(image.width) * image.height * 3)
    std::abort();
  if (!image.alpha.empty() && image.alpha.size() != std::size_t(image.width) * image.height) std::abort();

  const orvhost::Document document = orvhost::ToDocument(image, orvhost::NaturalDepth(image));
  if (image.width * image.height > kLargestRun) return 0;
  orvhost::FilterHost host(document, orvhost::HostOptions{});
  if (orvhost::InvokeFilter(gPlugin->Entries(), host, orvhost::RunMode::NoDialog).result != 0) std::abort();
  for (const char* name : {"out.exr", "out.hdr", "out.tif", "out.png", "out.ppm", "out.jpg"}) {
    orvhost::MemorySink sink;
    orvhost::WriteDocument(host.Output(), image.alpha, orvhost::OutputFormatFor(name), sink, name);
    if (sink.bytes.empty()) std::abort();
  }
  return 0;
}
