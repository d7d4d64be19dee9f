// orvelline: runs the Orvelline filter plug-in on an image file, the way a host
// application does, and writes the result.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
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

#include "cli/BracketInput.h"
#include "cli/CommandLine.h"
#include "files/Decoding.h"
#include "files/FileFormats.h"
#include "files/GeneralImageFiles.h"
#include "files/ImageFiles.h"
#include "files/OutputFile.h"
#include "files/SampleScene.h"
#include "host/Operators.h"
#include "host/ResultCodes.h"
#include "hostlayer/FilterHost.h"
#include "hostlayer/PluginLoader.h"
#include "hostlayer/ProgressCount.h"

namespace {

namespace fs = std::filesystem;
using namespace orvhost;

std::atomic<FilterHost*> gRunningHost{nullptr};
volatile sig_atomic_t gCancelAsked = 0;
// What an interrupt says, made before the run can be interrupted (a handler cannot format).
char gInterruptedMessage[PATH_MAX + 96] = "";

// The program's name as typed, at the head of every message.
const char* Me() { return program_invocation_short_name; }

// An interrupt during the render asks the plug-in to cancel, which ends the
// run with kExitCancelled; an interrupt before or after it, or a second one,
// ends the run at once with the same status. SIGTERM and SIGHUP end the
// program as those signals do. Each removes the temporary output file first.
void OnSignal(int signal) {
  if (signal == SIGINT && !gCancelAsked) {
    if (FilterHost* host = gRunningHost.load()) {
      host->RequestAbort();
      gCancelAsked = 1;
      return;
    }
  }
  OutputFile::RemoveTemporaryNow();
  if (signal == SIGINT) {
    if (const size_t length = std::strlen(gInterruptedMessage))
      if (::write(STDERR_FILENO, gInterruptedMessage, length) < 0) {
        // Nowhere left to say it.
      }
    ::_exit(kExitCancelled);
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &action, nullptr);
  // A closed pipe (stderr into `head`, say) is a failed write like any other:
  // the progress display stops, the picture is still written.
  ::signal(SIGPIPE, SIG_IGN);
}

void SayInterrupted(const std::string& output) {
  const std::string text = std::string(Me()) + ": cancelled; " + output + " was not written\n";
  if (text.size() < sizeof gInterruptedMessage) std::memcpy(gInterruptedMessage, text.c_str(), text.size() + 1);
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
  std::cerr << Me() << ": cannot write to standard output: " << ErrorText(errno ? errno : EIO) << "\n";
  return kExitError;
}

// Ends the run with an exit code, its message already said.
struct Exit {
  int code;
};

[[noreturn]] void Fail(const std::string& subject, const std::string& message) {
  std::cerr << Me() << ": " << (subject.empty() ? "" : subject + ": ") << message << "\n";
  throw Exit{kExitError};
}

[[noreturn]] void FailUsage(const std::string& message) {
  std::cerr << Me() << ": " << message << "\n";
  throw Exit{kExitUsage};
}

void PrepareProcess() {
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
}

// The command line, or the end of the run when it is wrong or only asks for help or the version.
CommandLine ParseOrAnswer(int argc, char** argv) {
  std::string usageError;
  const auto line = ParseCommandLine(argc, argv, usageError);
  if (!line) {
    std::cerr << Me() << ": " << usageError << "\nTry '" << Me() << " --help' for more information.\n";
    throw Exit{kExitUsage};
  }
  if (line->help) throw Exit{Answer(UsageText())};
  if (line->version) throw Exit{Answer("orvelline " ORV_VERSION "\n")};
  return *line;
}

std::uint64_t MemoryBudget(const CommandLine& line) {
  const auto told = [&line](std::uint64_t budget, const std::string& from) {
    if (line.verbose) std::cerr << Me() << ": memory budget " << MemorySizeText(budget) << " (" << from << ")\n";
    return budget;
  };
  const char* text = std::getenv("ORVELLINE_MEMORY_BUDGET");
  if (line.memoryBudget) return told(line.memoryBudget, "--memory-budget");
  if (!text || !*text) return told(MachineMemoryBudget(), "half the memory available");
  const std::uint64_t budget = ParseMemorySize(text);
  if (!budget)
    FailUsage(std::string("ORVELLINE_MEMORY_BUDGET takes a size such as 4G, 1.5G or 3000M, not '") + text + "'");
  return told(budget, "ORVELLINE_MEMORY_BUDGET");
}

// A lone argument naming an existing picture is far more likely a forgotten
// OUTPUT than a wish to paint the sample scene over it.
void RefuseToPaintOverALonePicture(const CommandLine& line) {
  if (line.about || !line.input.empty() || line.sample || !line.merge.empty()) return;
  std::error_code statError;
  const fs::file_type outputType = fs::symlink_status(line.output, statError).type();
  if (outputType != fs::file_type::not_found && outputType != fs::file_type::none &&
      !fs::is_directory(line.output, statError))
    FailUsage(line.output + " exists: give an OUTPUT to tone-map it (orvelline " + line.output +
              " OUT.png), or --sample to write the sample scene over it");
}

// A settings file that is the picture, a folder, a device or a picture would
// be read as broken settings and, on OK, replaced by them: a forgotten
// settings name is refused before anything is read or written.
void RefuseSettingsThatAreNoSettings(const CommandLine& line) {
  if (line.settings.empty()) return;
  const std::string& s = line.settings;
  if (!line.input.empty() && SamePath(s, line.input))
    FailUsage("--settings " + s + " is the INPUT picture; name a settings file");
  if (SamePath(s, line.output)) FailUsage("--settings " + s + " is the OUTPUT file; name a settings file");
  std::error_code statError;
  const fs::file_type type = fs::status(s, statError).type();
  if (type == fs::file_type::directory) FailUsage("--settings " + s + " is a folder, not a settings file");
  if (type != fs::file_type::not_found && type != fs::file_type::none && type != fs::file_type::regular)
    FailUsage("--settings " + s + " is no regular file, so it cannot hold settings");
  if (type != fs::file_type::regular) return;
  try {
    if (const FileFormat* picture = FormatAnnouncedBy(ReadStart(s, 4)))
      FailUsage("--settings " + s + " is " + (std::strchr("AEIOU", picture->kind[0]) ? "an " : "a ") + picture->kind +
                " picture, not a settings file");
  } catch (const std::exception&) {
    // Unreadable: the plug-in's read says so.
  }
}

std::unique_ptr<PluginLibrary> LoadPlugin(const CommandLine& line, const char* programPath) {
  const std::string pluginPath = line.plugin.empty() ? FindPlugin(programPath) : line.plugin;
  try {
    return std::make_unique<PluginLibrary>(pluginPath);
  } catch (const std::exception& e) {
    Fail(pluginPath, e.what());
  }
}

int ShowAbout(const PluginLibrary& plugin) {
  // Without a display the window cannot open, and the toolkit would end the program.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) Fail("", "--about shows a window and needs a display; DISPLAY is not set");
  Document placeholder(1, 1, 8);
  FilterHost host(placeholder, {});
  InvokeAbout(plugin.Entries(), host);
  return kExitSuccess;
}

// What OUTPUT is written as; refused before any work when it cannot be.
OutputFormat ChooseOutputFormat(const CommandLine& line) {
  OutputFormat format = OutputFormatFor(line.output);
  if (format.fileType.empty())
    FailUsage(line.output + ": cannot tell the output format from the name (use " + OutputExtensions() + ")");
  if (line.bits) {
    if (format.floatSamples || line.bits > format.maxBits)
      FailUsage(line.output + ": --bits " + std::to_string(line.bits) + " does not fit this format (" +
                (format.floatSamples ? "it is written as 32-bit float" : "it holds 8 bits") + ")");
    format.bits = line.bits;
  }
  format.dither = line.dither;
  if (!line.outputProfile.empty()) try {
      format.colour = OutputColour::Named(line.outputProfile);
      if (format.floatSamples && !format.colour->HoldsLinear())
        FailUsage(line.output + ": --output-profile " + line.outputProfile +
                  " converts through tables, which cannot hold the linear values of a float output");
    } catch (const std::runtime_error& e) {
      FailUsage("--output-profile: " + std::string(e.what()));
    }
  if (!line.input.empty() && SamePath(line.input, line.output))
    Fail(line.output, "is the input file; refusing to overwrite it");
  // Found missing now rather than after the render.
  if (NeedsFileLibrary(format)) try {
      GeneralFiles();
    } catch (const std::exception& e) {
      Fail(line.output, e.what());
    }
  return format;
}

std::unique_ptr<OutputFile> OpenOutput(const std::string& path) {
  try {
    return std::make_unique<OutputFile>(path);
  } catch (const std::exception& e) {
    Fail(path, e.what());
  }
}

struct Picture {
  Document document;
  std::vector<float> alpha;
  PictureFrame frame;
  ImageMetadata metadata;
};

// The brackets are never written: an OUTPUT or MERGED naming one is a slip of the shell.
void RefuseToWriteOverExposures(const CommandLine& line) {
  for (const std::string& exposure : line.merge) {
    if (SamePath(exposure, line.output)) FailUsage("OUTPUT " + line.output + " is one of the exposures to merge");
    if (!line.saveHdr.empty() && SamePath(exposure, line.saveHdr))
      FailUsage("--save-hdr " + line.saveHdr + " is one of the exposures to merge");
  }
  if (!line.saveHdr.empty() && SamePath(line.saveHdr, line.output))
    FailUsage("--save-hdr " + line.saveHdr + " is OUTPUT too; give the merged picture a name of its own");
}

// The brackets merged, in place of INPUT.
Picture MergePicture(const CommandLine& line, std::uint64_t memoryBudget) {
  BracketRun run;
  run.paths = line.merge, run.stops = line.ev, run.depth = line.depth, run.memoryBudget = memoryBudget;
  if (line.verbose) run.say = [](const std::string& text) { std::cerr << Me() << ": " << text << "\n"; };
  int shown = -1;
  if (!line.quiet && (line.progress || ::isatty(STDERR_FILENO)))
    run.progress = [&shown](double done) {
      const int percent = static_cast<int>(100 * done);
      if (percent == shown) return;
      shown = percent;
      std::fprintf(stderr, "\r%s: merging [%.*s%*s] %3d%%", Me(), percent * 30 / 100, "##############################",
                   30 - percent * 30 / 100, "", percent);
      std::fflush(stderr);
    };
  Picture picture;
  try {
    MergedDocument merged = MergeBracketFiles(run);
    picture.document = std::move(merged.document);
    picture.metadata = std::move(merged.metadata);
  } catch (const std::exception& e) {
    if (shown >= 0) std::fputc('\n', stderr);
    Fail("", e.what());
  }
  if (shown >= 0) std::fputc('\n', stderr);
  ::malloc_trim(0);
  return picture;
}

// --save-hdr: the merged scene as it went into the render, once OUTPUT is written.
void SaveMergedScene(const CommandLine& line, const Document& document) {
  if (line.saveHdr.empty()) return;
  const std::unique_ptr<OutputFile> file = OpenOutput(line.saveHdr);
  try {
    WriteDocument(document, {}, OutputFormatFor(line.saveHdr), file->Sink(), line.saveHdr);
    file->Commit();
  } catch (const std::exception& e) {
    Fail(line.saveHdr, e.what());
  }
  if (line.verbose) std::cerr << Me() << ": merged picture written to " << line.saveHdr << "\n";
}

// INPUT, or the sample scene, as the document the plug-in works on.
Picture OpenPicture(const CommandLine& line, std::uint64_t memoryBudget, const OutputFormat& format) {
  if (!line.merge.empty()) return MergePicture(line, memoryBudget);
  Picture picture;
  try {
    if (line.input.empty()) {
      const DecodedImage image = MakeSampleScene();
      picture.document = ToDocument(image, line.depth ? line.depth : NaturalDepth(image));
    } else {
      // The general file module is loaded for every input but a plain OpenEXR file.
      const FileFormat* announced = FormatAnnouncedBy(ReadStart(line.input, 4));
      const bool generalFiles = NeedsFileLibrary(format) || !announced || !announced->ownReader;
      DecodedDocument decoded =
          DecodeDocument(line.input, line.depth, memoryBudget, RunMemoryFor(format, line.depth, generalFiles));
      if (!decoded.note.empty()) std::cerr << Me() << ": " << line.input << ": " << decoded.note << "\n";
      picture.document = std::move(decoded.document);
      picture.alpha = std::move(decoded.alpha);
      if (!line.cropToData) picture.frame = decoded.frame;
      picture.metadata = std::move(decoded.metadata);
    }
    // What the decoder freed in the heap goes back before the plug-in builds its pyramid.
    ::malloc_trim(0);
  } catch (const std::exception& e) {
    Fail(line.input, e.what());
  }
  return picture;
}

// The plug-in takes its settings file and the wish for Auto from the
// environment, as a host cannot pass them any other way.
void PassSettings(const CommandLine& line) {
  if (line.autoLevels) ::setenv("ORVELLINE_AUTO_LEVELS", "1", 1);
  if (line.autoOperator) ::setenv("ORVELLINE_AUTO", "1", 1);
  if (line.settings.empty()) return;
  std::error_code statError;
  const bool dialogShown = line.mode == RunMode::Dialog || line.dialogDuringReplay;
  if (!dialogShown && !fs::is_regular_file(line.settings, statError))
    Fail(line.settings, "no such settings file (it is written when a --dialog run ends with OK)");
  ::setenv("ORVELLINE_SETTINGS", fs::absolute(line.settings, statError).c_str(), 1);
}

// The result is encoded as tiles arrive: no second full-depth copy of the
// picture. The file is written meanwhile, on a thread of its own, each band of
// rows once complete. Every way out of the run stops the writer first.
class StreamedOutput {
 public:
  StreamedOutput(const Picture& picture, const OutputFormat& format, OutputFile& output)
      : output_(output),
        encoded_(picture.document.Width(), picture.document.Height(), picture.document.Depth(), format),
        writer_([this, &picture, format] {
          try {
            StreamEncoded(encoded_, picture.alpha, format, output_.Sink(), output_.Target());
          } catch (...) {
            failure_ = std::current_exception();
          }
        }) {}
  ~StreamedOutput() {
    if (!writer_.joinable()) return;
    encoded_.Abandon();
    writer_.join();
  }
  EncodedImage& Encoded() { return encoded_; }

  /// Waits for the last band and makes the file OUTPUT.
  void Commit(const std::string& name) {
    encoded_.Finish();
    writer_.join();
    if (encoded_.Overwritten()) Fail(name, "the plug-in wrote rows again after they were saved; nothing written");
    try {
      if (failure_) std::rethrow_exception(failure_);
      output_.Commit();
    } catch (const std::exception& e) {
      // A failed write explains itself better than the encoder that met it.
      const std::string cause = output_.WriteError();
      Fail(name, cause.empty() ? e.what() : "cannot write: " + cause);
    }
  }

 private:
  OutputFile& output_;
  EncodedImage encoded_;
  std::exception_ptr failure_;
  std::thread writer_;
};

// A progress bar on stderr, fed by the plug-in's channel writes.
class ProgressBar {
 public:
  ProgressBar(bool enabled, const Document& document) : enabled_(enabled), count_(document) {}
  void Add(const OrvRect32& rect) {
    if (!enabled_) return;
    count_.Add(rect);
    const int percent = static_cast<int>(100.0 * count_.Done() / count_.Total());
    if (percent == shown_) return;
    shown_ = percent;
    const int filled = percent * 30 / 100;
    std::fprintf(stderr, "\r%s: [%.*s%*s] %3d%%", Me(), filled, "##############################", 30 - filled, "",
                 percent);
    // Nobody reads a closed stderr any more.
    if (std::fflush(stderr) != 0 || std::ferror(stderr)) enabled_ = false;
  }
  void End() {
    if (enabled_ && shown_ >= 0) std::fputc('\n', stderr);
  }

 private:
  bool enabled_;
  ProgressCount count_;
  int shown_ = -1;
};

// Runs the filter on the document, its result going into `encoded`.
RunOutcome Render(const CommandLine& line, const PluginLibrary& plugin, const Document& document,
                  EncodedImage& encoded) {
  HostOptions options;
  options.bigDocument = line.bigDocument;
  options.encodedOutput = &encoded;
  FilterHost host(document, options);
  if (!line.op.empty()) host.SupplyOperator(orv::OperatorCode(orv::OperatorIndex(line.op)));
  ProgressBar progress(!line.quiet && (line.progress || ::isatty(STDERR_FILENO)), document);
  host.onWrite = [&progress](const OrvRect32& rect) { progress.Add(rect); };

  gRunningHost = &host;
  if (line.mode == RunMode::Replay && line.dialogDuringReplay) host.SupplyDescriptor(kOrvDialogDisplay);
  const RunOutcome outcome = InvokeFilter(plugin.Entries(), host, line.mode);
  gRunningHost = nullptr;
  progress.End();
  return outcome;
}

void RefuseFailedRender(const RunOutcome& outcome, const CommandLine& line) {
  const std::string& output = line.output;
  if (outcome.result == orv::kResultCancelled) {
    std::cerr << Me() << ": cancelled; " << output << " was not written\n";
    throw Exit{kExitCancelled};
  }
  if (outcome.result == orv::kResultUnreadableSettings) {
    const char* named = std::getenv("ORVELLINE_SETTINGS");
    Fail(!line.settings.empty() ? line.settings
         : named                ? named
                                : "the settings file",
         "cannot be read as a settings file (a run without dialog does not guess); " + output + " was not written");
  }
  if (outcome.result != 0)
    Fail(output, "the plug-in failed (result " + std::to_string(outcome.result) + "); nothing written");
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  try {
    const CommandLine line = ParseOrAnswer(argc, argv);
    RefuseToWriteOverExposures(line);
    SayInterrupted(line.output);
    const std::uint64_t memoryBudget = MemoryBudget(line);
    RefuseToPaintOverALonePicture(line);
    RefuseSettingsThatAreNoSettings(line);
    const std::unique_ptr<PluginLibrary> plugin = LoadPlugin(line, argv[0]);
    if (line.about) return ShowAbout(*plugin);
    const OutputFormat format = ChooseOutputFormat(line);
    const std::unique_ptr<OutputFile> output = OpenOutput(line.output);
    const Picture picture = OpenPicture(line, memoryBudget, format);
    PassSettings(line);
    OutputFormat framed = format;
    framed.frame = picture.frame;
    framed.metadata = picture.metadata;
    framed.metadata.push_back({"Software", 's', "orvelline " ORV_VERSION, {}});
    StreamedOutput written(picture, framed, *output);
    RefuseFailedRender(Render(line, *plugin, picture.document, written.Encoded()), line);
    written.Commit(line.output);
    SaveMergedScene(line, picture.document);
    return kExitSuccess;
  } catch (const Exit& exit) {
    return exit.code;
  }
}
