// orvelline: runs the Orvelline filter plug-in on an image file, the way a host
// application does, and writes the result.
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "hostapp/CommandLine.h"
#include "hostapp/FilterHost.h"
#include "hostapp/ImageFiles.h"
#include "hostapp/OutputFile.h"
#include "hostapp/PluginLoader.h"
#include "hostapp/SampleScene.h"

namespace {

namespace fs = std::filesystem;
using namespace orvhost;

// Points at the host only while the filter runs, so an interrupt at any other time just restores
// the default action.
std::atomic<FilterHost*> gRunningHost{nullptr};

void OnInterrupt(int) {
  // The first interrupt asks the plug-in to cancel; a second one ends the program.
  if (FilterHost* host = gRunningHost.load()) host->RequestAbort();
  // Restoring the default action makes a second SIGINT end the process.
  std::signal(SIGINT, SIG_DFL);
}

// Prints "orvelline: subject: message", dropping the subject part when it is empty, and returns
// kExitError so callers can return it directly.
int Fail(const std::string& subject, const std::string& message) {
  std::cerr << "orvelline: " << (subject.empty() ? "" : subject + ": ") << message << "\n";
  return kExitError;
}

// A progress bar on stderr, fed by the plug-in's channel writes.
class ProgressBar {
 public:
  // The total counts the three colour planes of every pixel; e.g. 100 × 50 gives 15000.
  ProgressBar(bool enabled, const Document& document)
      : enabled_(enabled), total_(3.0 * document.Width() * document.Height()) {}
  void Add(const OrvRect32& rect) {
    if (!enabled_) return;
    done_ += double(rect.right - rect.left) * (rect.bottom - rect.top);
    const int percent = static_cast<int>(100.0 * done_ / total_);
    // The bar is redrawn only when the whole percent changes, which keeps stderr writes few.
    if (percent == shown_) return;
    shown_ = percent;
    // "%.*s" takes the first filled '#' of the 30 and "%*s" pads the rest with spaces; e.g. 50 %
    // gives 15 of each.
    const int filled = percent * 30 / 100;
    std::fprintf(stderr, "\rorvelline: [%.*s%*s] %3d%%", filled, "##############################", 30 - filled, "",
                 percent);
    std::fflush(stderr);
  }
  void End() {
    // A newline is written only if the bar was drawn, ending its line before later messages.
    if (enabled_ && shown_ >= 0) std::fputc('\n', stderr);
  }

 private:
  bool enabled_;
  double total_;
  double done_ = 0;
  // −1 means nothing drawn yet, so the first Add always draws, even at 0 %.
  int shown_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  std::string usageError;
  const auto line = ParseCommandLine(argc, argv, usageError);
  if (!line) {
    std::cerr << "orvelline: " << usageError << "\nTry 'orvelline --help' for more information.\n";
    return kExitUsage;
  }
  if (line->help) {
    std::cout << UsageText();
    return kExitSuccess;
  }
  if (line->version) {
    std::cout << "orvelline " ORV_VERSION "\n";
    return kExitSuccess;
  }

  // A lone argument naming an existing picture is far more likely a forgotten
  // OUTPUT than a wish to paint the sample scene over it.
  std::error_code statError;
  // symlink_status makes a dangling link count as existing; on an error the type is none and the
  // check below lets the run go on.
  const fs::file_type outputType = fs::symlink_status(line->output, statError).type();
  if (!line->about && line->input.empty() && !line->sample && outputType != fs::file_type::not_found &&
      outputType != fs::file_type::none && !fs::is_directory(line->output, statError)) {
    std::cerr << "orvelline: " << line->output << " exists: give an OUTPUT to tone-map it (orvelline "
              << line->output << " OUT.png), or --sample to write the sample scene over it\n";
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
    // The about box needs a host but no picture, so a 1 × 1 8-bit placeholder serves.
    Document placeholder(1, 1, 8);
    FilterHost host(placeholder, {});
    InvokeAbout(plugin->Entries(), host);
    return kExitSuccess;
  }

  const OutputFormat format = OutputFormatFor(line->output);
  if (format.fileType.empty()) {
    std::cerr << "orvelline: " << line->output
              << ": cannot tell the output format from the name (use .exr .hdr .tif .png .ppm .pnm or .jpg)\n";
    return kExitUsage;
  }
  if (!line->input.empty() && SamePath(line->input, line->output))
    return Fail(line->output, "is the input file; refusing to overwrite it");

  // Set up before decoding and filtering, so a bad output path fails before that work is done.
  std::unique_ptr<OutputFile> output;
  try {
    output = std::make_unique<OutputFile>(line->output);
  } catch (const std::exception& e) {
    return Fail(line->output, e.what());
  }

  Document document;
  try {
    const DecodedImage image = line->input.empty() ? MakeSampleScene() : DecodeImageFile(line->input);
    // A depth of 0 means none was given, and the image's natural depth is used.
    document = ToDocument(image, line->depth ? line->depth : NaturalDepth(image));
  } catch (const std::exception& e) {
    return Fail(line->input, e.what());
  }

  // These options reach the plug-in through the environment and must be set before it is invoked.
  if (!line->op.empty()) ::setenv("ORVELLINE_OPERATOR", line->op.c_str(), 1);
  if (line->autoLevels) ::setenv("ORVELLINE_AUTO_LEVELS", "1", 1);

  HostOptions options;
  options.bigDocument = line->bigDocument;
  FilterHost host(document, options);
  // Shown unless quiet, when progress was asked for or stderr is a terminal.
  ProgressBar progress(!line->quiet && (line->progress || ::isatty(STDERR_FILENO)), document);
  host.onWrite = [&progress](const OrvRect32& rect) { progress.Add(rect); };

  // The host is published before the handler is installed and cleared only after the default is
  // restored, so the handler never sees a host that is gone.
  gRunningHost = &host;
  std::signal(SIGINT, OnInterrupt);
  if (line->mode == RunMode::Replay && line->dialogDuringReplay) host.SupplyDescriptor(kOrvDialogDisplay);
  const RunOutcome outcome = InvokeFilter(plugin->Entries(), host, line->mode);
  std::signal(SIGINT, SIG_DFL);
  gRunningHost = nullptr;
  progress.End();

  // −128 is the result of a cancelled run; nothing is written.
  if (outcome.result == -128) {
    std::cerr << "orvelline: cancelled; " << line->output << " was not written\n";
    return kExitCancelled;
  }
  if (outcome.result != 0)
    return Fail(line->output, "the plug-in failed (result " + std::to_string(outcome.result) + "); nothing written");

  try {
    // Commit is reached only when the whole document was written without an exception.
    WriteDocument(host.Output(), output->TemporaryPath(), format);
    output->Commit();
  } catch (const std::exception& e) {
    return Fail(line->output, e.what());
  }
  return kExitSuccess;
}
