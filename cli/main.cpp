// orvelline: runs the Orvelline filter plug-in on an image file, the way a host
// application does, and writes the result.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "cli/CommandLine.h"
#include "files/GeneralImageFiles.h"
#include "files/ImageFiles.h"
#include "files/OutputFile.h"
#include "files/SampleScene.h"
#include "host/Operators.h"
#include "host/ResultCodes.h"
#include "hostlayer/FilterHost.h"
#include "hostlayer/PluginLoader.h"

namespace {

namespace fs = std::filesystem;
using namespace orvhost;

std::atomic<FilterHost*> gRunningHost{nullptr};
volatile sig_atomic_t gCancelAsked = 0;

// An interrupt during the render asks the plug-in to cancel; any other
// interrupt, a second one, SIGTERM and SIGHUP end the program at once, after
// removing the temporary output file.
void OnSignal(int signal) {
  if (signal == SIGINT && !gCancelAsked) {
    if (FilterHost* host = gRunningHost.load()) {
      host->RequestAbort();
      gCancelAsked = 1;
      return;
    }
  }
  OutputFile::RemoveTemporaryNow();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
}

// Started with stdin, stdout or stderr closed, the first file opened would take
// its place and receive messages meant for the terminal.
void OpenStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
      }
    }
}

// Text for stdout; a full or closed device is an error like any other.
int Answer(const std::string& text) {
  std::cout << text << std::flush;
  if (std::cout) return kExitSuccess;
  std::cerr << "orvelline: cannot write to standard output: " << ErrorText(errno ? errno : EIO) << "\n";
  return kExitError;
}

std::uint64_t MemoryBudget(const CommandLine& line, std::string& error) {
  if (line.memoryBudget) return line.memoryBudget;
  const char* text = std::getenv("ORVELLINE_MEMORY_BUDGET");
  if (!text || !*text) return kDefaultMemoryBudget;
  const std::uint64_t budget = ParseMemorySize(text);
  if (!budget) error = std::string("ORVELLINE_MEMORY_BUDGET takes a size such as 4G or 3000M, not '") + text + "'";
  return budget;
}

int Fail(const std::string& subject, const std::string& message) {
  std::cerr << "orvelline: " << (subject.empty() ? "" : subject + ": ") << message << "\n";
  return kExitError;
}

// A progress bar on stderr, fed by the plug-in's channel writes.
class ProgressBar {
 public:
  ProgressBar(bool enabled, const Document& document)
      : enabled_(enabled), total_(3.0 * document.Width() * document.Height()) {}
  void Add(const OrvRect32& rect) {
    if (!enabled_) return;
    done_ += double(rect.right - rect.left) * (rect.bottom - rect.top);
    const int percent = static_cast<int>(100.0 * done_ / total_);
    if (percent == shown_) return;
    shown_ = percent;
    const int filled = percent * 30 / 100;
    std::fprintf(stderr, "\rorvelline: [%.*s%*s] %3d%%", filled, "##############################", 30 - filled, "",
                 percent);
    std::fflush(stderr);
  }
  void End() {
    if (enabled_ && shown_ >= 0) std::fputc('\n', stderr);
  }

 private:
  bool enabled_;
  double total_;
  double done_ = 0;
  int shown_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  // Buffers of 4 MiB and more (decoding bands, pyramid levels, temporaries)
  // come from the system and go back to it when freed. By default the
  // threshold rises after the first such buffer is freed, and later ones stay
  // in the heap: about 11 MB more at the peak of a 24 MP run.
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  // Two heaps for all threads (the decoder's, the tile workers', the file
  // writer's): memory one thread frees is reused by the others instead of a
  // fresh heap faulting in new pages (a 24 MP run: 0.08 s less system time).
  ::mallopt(M_ARENA_MAX, 2);
  OpenStandardStreams();
  InstallSignalHandlers();
  std::string usageError;
  const auto line = ParseCommandLine(argc, argv, usageError);
  if (!line) {
    std::cerr << "orvelline: " << usageError << "\nTry 'orvelline --help' for more information.\n";
    return kExitUsage;
  }
  if (line->help) return Answer(UsageText());
  if (line->version) return Answer("orvelline " ORV_VERSION "\n");
  const std::uint64_t memoryBudget = MemoryBudget(*line, usageError);
  if (!memoryBudget) {
    std::cerr << "orvelline: " << usageError << "\n";
    return kExitUsage;
  }

  // A lone argument naming an existing picture is far more likely a forgotten
  // OUTPUT than a wish to paint the sample scene over it.
  std::error_code statError;
  const fs::file_type outputType = fs::symlink_status(line->output, statError).type();
  if (!line->about && line->input.empty() && !line->sample && outputType != fs::file_type::not_found &&
      outputType != fs::file_type::none && !fs::is_directory(line->output, statError)) {
    std::cerr << "orvelline: " << line->output << " exists: give an OUTPUT to tone-map it (orvelline " << line->output
              << " OUT.png), or --sample to write the sample scene over it\n";
    return kExitUsage;
  }

  const std::string pluginPath = line->plugin.empty() ? FindPlugin(argv[0]) : line->plugin;
  std::unique_ptr<PluginLibrary> plugin;
  try {
    plugin = std::make_unique<PluginLibrary>(pluginPath);
  } catch (const std::exception& e) {
    return Fail(pluginPath, e.what());
  }

  if (line->about) {
    // Without a display the window cannot open, and the toolkit would end the program.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return Fail("", "--about shows a window and needs a display; DISPLAY is not set");
    Document placeholder(1, 1, 8);
    FilterHost host(placeholder, {});
    InvokeAbout(plugin->Entries(), host);
    return kExitSuccess;
  }

  OutputFormat format = OutputFormatFor(line->output);
  if (format.fileType.empty()) {
    std::cerr << "orvelline: " << line->output
              << ": cannot tell the output format from the name (use .exr .hdr .tif .png .ppm .pnm or .jpg)\n";
    return kExitUsage;
  }
  if (line->bits) {
    if (format.floatSamples || line->bits > format.maxBits) {
      std::cerr << "orvelline: " << line->output << ": --bits " << line->bits << " does not fit this format ("
                << (format.floatSamples ? "it is written as 32-bit float" : "it holds 8 bits") << ")\n";
      return kExitUsage;
    }
    format.bits = line->bits;
  }
  format.dither = line->dither;
  if (!line->input.empty() && SamePath(line->input, line->output))
    return Fail(line->output, "is the input file; refusing to overwrite it");
  // Found missing now rather than after the render.
  if (NeedsFileLibrary(format)) try {
      GeneralFiles();
    } catch (const std::exception& e) {
      return Fail(line->output, e.what());
    }

  std::unique_ptr<OutputFile> output;
  try {
    output = std::make_unique<OutputFile>(line->output);
  } catch (const std::exception& e) {
    return Fail(line->output, e.what());
  }

  Document document;
  std::vector<float> alpha;
  try {
    if (line->input.empty()) {
      const DecodedImage image = MakeSampleScene();
      document = ToDocument(image, line->depth ? line->depth : NaturalDepth(image));
    } else {
      DecodedDocument decoded = DecodeDocument(line->input, line->depth, memoryBudget);
      if (!decoded.note.empty()) std::cerr << "orvelline: " << line->input << ": " << decoded.note << "\n";
      document = std::move(decoded.document);
      alpha = std::move(decoded.alpha);
    }
    // What the decoder freed in the heap goes back before the plug-in builds its pyramid.
    ::malloc_trim(0);
  } catch (const std::exception& e) {
    return Fail(line->input, e.what());
  }

  if (line->autoLevels) ::setenv("ORVELLINE_AUTO_LEVELS", "1", 1);

  // The plug-in takes its settings file from the environment, as a host cannot
  // pass it any other way.
  if (!line->settings.empty()) {
    const bool dialogShown = line->mode == RunMode::Dialog || line->dialogDuringReplay;
    if (!dialogShown && !fs::is_regular_file(line->settings, statError))
      return Fail(line->settings, "no such settings file (it is written when a --dialog run ends with OK)");
    ::setenv("ORVELLINE_SETTINGS", fs::absolute(line->settings, statError).c_str(), 1);
  }

  // The result is encoded as tiles arrive: no second full-depth copy of the
  // picture. The file is written meanwhile, each band of rows once complete.
  EncodedImage encoded(document.Width(), document.Height(), document.Depth(), format);
  std::exception_ptr writeFailure;
  std::thread writer([&] {
    try {
      StreamEncoded(encoded, alpha, format, output->Sink(), output->Target());
    } catch (...) {
      writeFailure = std::current_exception();
    }
  });
  // Every way out of the run stops the writer first.
  struct StopWriter {
    EncodedImage& encoded;
    std::thread& writer;
    ~StopWriter() {
      if (!writer.joinable()) return;
      encoded.Abandon();
      writer.join();
    }
  } stopWriter{encoded, writer};
  HostOptions options;
  options.bigDocument = line->bigDocument;
  options.encodedOutput = &encoded;
  FilterHost host(document, options);
  if (!line->op.empty()) host.SupplyOperator(orv::OperatorCode(orv::OperatorIndex(line->op)));
  ProgressBar progress(!line->quiet && (line->progress || ::isatty(STDERR_FILENO)), document);
  host.onWrite = [&progress](const OrvRect32& rect) { progress.Add(rect); };

  gRunningHost = &host;
  if (line->mode == RunMode::Replay && line->dialogDuringReplay) host.SupplyDescriptor(kOrvDialogDisplay);
  const RunOutcome outcome = InvokeFilter(plugin->Entries(), host, line->mode);
  gRunningHost = nullptr;
  progress.End();

  if (outcome.result == orv::kResultCancelled) {
    std::cerr << "orvelline: cancelled; " << line->output << " was not written\n";
    return kExitCancelled;
  }
  if (outcome.result != 0)
    return Fail(line->output, "the plug-in failed (result " + std::to_string(outcome.result) + "); nothing written");

  encoded.Finish();
  writer.join();
  if (encoded.Overwritten())
    return Fail(line->output, "the plug-in wrote rows again after they were saved; nothing written");
  try {
    if (writeFailure) std::rethrow_exception(writeFailure);
    output->Commit();
  } catch (const std::exception& e) {
    // A failed write explains itself better than the encoder that met it.
    const std::string cause = output->WriteError();
    return Fail(line->output, cause.empty() ? e.what() : "cannot write: " + cause);
  }
  return kExitSuccess;
}
