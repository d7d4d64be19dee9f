// orvelline: runs the Orvelline filter plug-in on an image file, the way a host
// application does, and writes the result.
#include <OpenEXR/OpenEXRConfig.h>
#include <fcntl.h>
#include <lcms2.h>
#include <malloc.h>
#include <png.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "cli/BracketInput.h"
#include "cli/CommandLine.h"
#include "cli/Translation.h"
#include "files/Decoding.h"
#include "files/FileFormats.h"
#include "files/GeneralImageFiles.h"
#include "files/ImageFiles.h"
#include "files/OutputFile.h"
#include "files/SampleScene.h"
#include "host/Operators.h"
#include "host/ResultCodes.h"
#include "hostlayer/FilterHost.h"
#include "hostlayer/HeapUse.h"
#include "hostlayer/PluginLoader.h"
#include "hostlayer/RunProgress.h"

namespace {

namespace fs = std::filesystem;
using namespace orvhost;

std::atomic<FilterHost*> gRunningHost{nullptr};
volatile sig_atomic_t gCancelAsked = 0;
// A progress bar ends the line on stderr: a message from a signal handler starts a new one.
std::atomic<bool> gBarOnLine{false};
// What an interrupt says, made before the run can be interrupted (a handler cannot format).
char gInterruptedMessage[PATH_MAX + 96] = "";
// Roughly what the file under way takes, once its picture is read.
std::uint64_t gRunBytes = 0;
// A batch's "[2/5] " before each message of a file.
std::string gFilePlace;
// Where that message goes: stderr as the program started, which decoding may
// divert for a while to catch a library's complaints.
int gMessageFd = STDERR_FILENO;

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
    if (gBarOnLine && ::write(gMessageFd, "\n", 1) < 0) {
      // As below.
    }
    if (const size_t length = std::strlen(gInterruptedMessage))
      if (::write(gMessageFd, gInterruptedMessage, length) < 0) {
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

// An output not yet chosen (the dialog asks for its name) is no file yet.
std::string NotWritten(const std::string& output) {
  return output.empty() ? std::string(_("nothing was written")) : orv::Formatted(_("%s was not written"), {output});
}

void SayInterrupted(const std::string& output) {
  const std::string text =
      std::string(Me()) + ": " + gFilePlace + orv::Formatted(_("cancelled; %s"), {NotWritten(output)}) + "\n";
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
  std::cerr << Me() << ": "
            << orv::Formatted(_("cannot write to standard output: %s"), {ErrorText(errno ? errno : EIO)}) << "\n";
  return kExitError;
}

// Ends the run, or in a batch the file, with an exit code, its message already said.
struct Exit {
  int code;
  bool endsBatch = false;  // the next files would fail alike
};

[[noreturn]] void Fail(const std::string& subject, const std::string& message) {
  if (gBarOnLine.exchange(false)) std::cerr << "\n";
  std::cerr << Me() << ": " << gFilePlace << (subject.empty() ? "" : subject + ": ") << message << "\n";
  throw Exit{kExitError};
}

// A failure's text; memory running short says so, with what was needed where known.
std::string Why(const std::exception& failure, std::uint64_t neededBytes = 0) {
  return MemoryRanShort(failure) ? MemoryShortText(neededBytes) : failure.what();
}

[[noreturn]] void FailUsage(const std::string& message) {
  std::cerr << Me() << ": " << message << "\n";
  throw Exit{kExitUsage};
}

// The picture lives in buffers of hundreds of MiB, each touched first by one
// pass: on transparent huge pages they fault in 2 MiB at a time instead of
// 4 KiB, and a 24 MP run takes 2.7 s instead of 3.1 s with the same peak.
// The C library takes that wish only as the program starts, so the program
// starts itself once more with it (same process, same arguments); where
// that fails it runs on as it is.
void StartOnHugePages(char** argv) {
  constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;
  const std::string wanted = tunables && *tunables ? std::string(tunables) + ":" + kHugePages : kHugePages;
  if (::setenv("GLIBC_TUNABLES", wanted.c_str(), 1) == 0) ::execv("/proc/self/exe", argv);
}

void PrepareProcess(char** argv) {
  StartOnHugePages(argv);
  UseHeapForOnePass();
  OpenStandardStreams();
  if (const int copy = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3); copy >= 0) gMessageFd = copy;
  InstallSignalHandlers();
  UseUserLanguage();
}

// The program's version and those of the libraries it works with: the ones it
// links as loaded, the module's and the plug-in's as they were built.
std::string VersionText() {
  const int cms = cmsGetEncodedCMMversion();
  return "orvelline " ORV_VERSION "\nOpenEXR " OPENEXR_VERSION_STRING ", OpenImageIO " ORV_OIIO_VERSION
         ", Little CMS " +
         std::to_string(cms / 1000) + "." + std::to_string(cms / 10 % 100) + ", FLTK " ORV_FLTK_VERSION ", libpng " +
         png_get_libpng_ver(nullptr) + "\n";
}

// The command line, or the end of the run when it is wrong or only asks for help or the version.
CommandLine ParseOrAnswer(int argc, char** argv) {
  std::string usageError;
  const auto line = ParseCommandLine(argc, argv, usageError);
  if (!line) {
    std::cerr << Me() << ": " << usageError << "\n"
              << orv::Formatted(_("Try '%s --help' for more information."), {Me()}) << "\n";
    throw Exit{kExitUsage};
  }
  if (line->help) throw Exit{Answer(UsageText())};
  if (line->version) throw Exit{Answer(VersionText())};
  return *line;
}

std::uint64_t MemoryBudget(const CommandLine& line) {
  const auto told = [&line](std::uint64_t budget, const std::string& from) {
    if (line.verbose)
      std::cerr << Me() << ": " << orv::Formatted(_("memory budget %s (%s)"), {MemorySizeText(budget), from}) << "\n";
    return budget;
  };
  const char* text = std::getenv("ORVELLINE_MEMORY_BUDGET");
  if (line.memoryBudget) return told(line.memoryBudget, "--memory-budget");
  if (!text || !*text) return told(MachineMemoryBudget(), _("half the memory available"));
  const std::uint64_t budget = ParseMemorySize(text);
  if (!budget)
    FailUsage(orv::Formatted(_("ORVELLINE_MEMORY_BUDGET takes a size such as 4G, 1.5G or 3000M, not '%s'"), {text}));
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
    FailUsage(
        orv::Formatted(_("%s exists: give an OUTPUT to tone-map it (orvelline %s OUT.png), or --sample to write the "
                         "sample scene over it"),
                       {line.output, line.output}));
}

// A settings file that is the picture, a folder, a device or a picture would
// be read as broken settings and, on OK, replaced by them: a forgotten
// settings name is refused before anything is read or written.
void RefuseSettingsThatAreNoSettings(const CommandLine& line) {
  if (line.settings.empty()) return;
  const std::string& s = line.settings;
  if (!line.input.empty() && SamePath(s, line.input))
    FailUsage(orv::Formatted(_("--settings %s is the INPUT picture; name a settings file"), {s}));
  if (SamePath(s, line.output))
    FailUsage(orv::Formatted(_("--settings %s is the OUTPUT file; name a settings file"), {s}));
  std::error_code statError;
  const fs::file_type type = fs::status(s, statError).type();
  if (type == fs::file_type::directory)
    FailUsage(orv::Formatted(_("--settings %s is a folder, not a settings file"), {s}));
  if (type != fs::file_type::not_found && type != fs::file_type::none && type != fs::file_type::regular)
    FailUsage(orv::Formatted(_("--settings %s is no regular file, so it cannot hold settings"), {s}));
  if (type != fs::file_type::regular) return;
  try {
    if (const FileFormat* picture = FormatAnnouncedBy(ReadStart(s, 4)))
      FailUsage(orv::Formatted(std::strchr("AEIOU", picture->kind[0])
                                   ? _("--settings %s is an %s picture, not a settings file")
                                   : _("--settings %s is a %s picture, not a settings file"),
                               {s, picture->kind}));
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
  if (!display || !*display) Fail("", _("--about shows a window and needs a display; DISPLAY is not set"));
  Document placeholder(1, 1, 8);
  FilterHost host(placeholder, {});
  InvokeAbout(plugin.Entries(), host);
  return kExitSuccess;
}

// What OUTPUT is written as; refused before any work when it cannot be.
OutputFormat ChooseOutputFormat(const CommandLine& line) {
  OutputFormat format = OutputFormatFor(line.output);
  if (format.fileType.empty())
    FailUsage(orv::Formatted(_("%s: cannot tell the output format from the name (use %s)"),
                             {line.output, OutputExtensions()}));
  if (line.bits) {
    if (format.floatSamples || line.bits > format.maxBits)
      FailUsage(orv::Formatted(format.floatSamples
                                   ? _("%s: --bits %s does not fit this format (it is written as 32-bit float)")
                                   : _("%s: --bits %s does not fit this format (it holds 8 bits)"),
                               {line.output, std::to_string(line.bits)}));
    format.bits = line.bits;
  }
  format.dither = line.dither;
  if (!line.outputProfile.empty()) try {
      format.colour = OutputColour::Named(line.outputProfile);
      if (format.floatSamples && !format.colour->HoldsLinear())
        FailUsage(
            orv::Formatted(_("%s: --output-profile %s converts through tables, which cannot hold the linear values of "
                             "a float output"),
                           {line.output, line.outputProfile}));
    } catch (const std::runtime_error& e) {
      FailUsage("--output-profile: " + std::string(e.what()));
    }
  if (!line.input.empty() && SamePath(line.input, line.output))
    Fail(line.output, _("is the input file; refusing to overwrite it"));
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
    if (SamePath(exposure, line.output))
      FailUsage(orv::Formatted(_("OUTPUT %s is one of the exposures to merge"), {line.output}));
    if (!line.saveHdr.empty() && SamePath(exposure, line.saveHdr))
      FailUsage(orv::Formatted(_("--save-hdr %s is one of the exposures to merge"), {line.saveHdr}));
  }
  if (!line.saveHdr.empty() && SamePath(line.saveHdr, line.output))
    FailUsage(
        orv::Formatted(_("--save-hdr %s is OUTPUT too; give the merged picture a name of its own"), {line.saveHdr}));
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
      std::fprintf(stderr, "\r%s: %s [%.*s%*s] %3d%%", Me(), _("merging"), percent * 30 / 100,
                   "##############################", 30 - percent * 30 / 100, "", percent);
      std::fflush(stderr);
    };
  Picture picture;
  try {
    MergedDocument merged = MergeBracketFiles(run);
    picture.document = std::move(merged.document);
    picture.metadata = std::move(merged.metadata);
  } catch (const std::exception& e) {
    if (shown >= 0) std::fputc('\n', stderr);
    Fail("", Why(e));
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
    Fail(line.saveHdr, Why(e));
  }
  if (line.verbose)
    std::cerr << Me() << ": " << orv::Formatted(_("merged picture written to %s"), {line.saveHdr}) << "\n";
}

// Which file of how many a render is; a run of one file is the first of one.
struct BatchPlace {
  int index = 0;
  int count = 1;
};

// A progress bar on stderr over the whole run of a file, from its first bytes
// read to the render's last rows (the output is written as they arrive); in a
// batch it shows the whole batch and makes way for the line each file ends
// with. Reader and render threads report; whoever finds the bar free draws it.
class ProgressBar {
 public:
  ProgressBar(bool enabled, BatchPlace place, bool decodes)
      : enabled_(enabled), place_(place), run_(decodes ? kDecodingShares : kMadeShares) {}
  /// Reports, each drawn at once: a share of a phase, the plug-in's reads and writes.
  void Set(RunProgress::Phase phase, double done) {
    run_.Set(phase, done);
    Show();
  }
  void Read(const OrvRect32& rect) {
    run_.Read(rect);
    Show();
  }
  void Wrote(const OrvRect32& rect) {
    run_.Wrote(rect);
    Show();
  }
  void SetPixels(std::uint64_t pixels) { run_.SetPixels(pixels); }
  void Show() {
    if (!enabled_) return;
    const std::unique_lock<std::mutex> drawing(drawing_, std::try_to_lock);
    if (!drawing) return;
    const int percent = static_cast<int>(100.0 * (place_.index + run_.Done()) / place_.count);
    if (percent == shown_) return;
    shown_ = percent;
    const int filled = percent * 30 / 100;
    Draw("\r%s: %s[%.*s%*s] %3d%%", Me(), gFilePlace.c_str(), filled, "##############################", 30 - filled, "",
         percent);
    gBarOnLine = true;
  }
  /// Makes way for a message; the bar is drawn again at the next report.
  void Break() {
    const std::lock_guard<std::mutex> drawing(drawing_);
    if (!enabled_ || shown_ < 0) return;
    if (place_.count == 1)
      Draw("\n");
    else
      Draw("\r%*s\r", 60 + int(std::strlen(Me()) + gFilePlace.size()), "");
    shown_ = -1;
    gBarOnLine = false;
  }
  void End() {
    Break();
    enabled_ = false;
  }

 private:
  // Straight to the terminal, past the decoders' stderr that a file's
  // reading captures. Nobody reads a closed stderr any more.
  template <class... Values>
  void Draw(const char* format, Values... values) {
    char text[256];
    const int length = std::snprintf(text, sizeof text, format, values...);
    if (length > 0 && ::write(gMessageFd, text, std::min<size_t>(size_t(length), sizeof text - 1)) < 0)
      enabled_ = false;
  }

  // Shares of the time at 24 MP (Receptor, PNG): decoding an OpenEXR file,
  // the plug-in's read of it, the render as the PNG is written.
  static constexpr RunProgress::Shares kDecodingShares{0.3, 0.15, 0.55, 0.0};
  // A picture made here (merged, or the sample scene) is ready when the run begins.
  static constexpr RunProgress::Shares kMadeShares{0.0, 0.2, 0.8, 0.0};

  std::atomic<bool> enabled_;
  BatchPlace place_;
  RunProgress run_;
  std::mutex drawing_;
  int shown_ = -1;
};

// INPUT, or the sample scene, as the document the plug-in works on.
Picture OpenPicture(const CommandLine& line, std::uint64_t memoryBudget, const OutputFormat& format,
                    ProgressBar& progress) {
  if (!line.merge.empty()) return MergePicture(line, memoryBudget);
  progress.Show();  // at once, before the file library loads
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
          DecodeDocument(line.input, line.depth, memoryBudget, RunMemoryFor(format, line.depth, generalFiles),
                         {line.part, line.layer}, [&progress](double done) { progress.Set(RunProgress::kLoad, done); });
      if (line.verbose || !decoded.note.empty()) progress.Break();
      if (line.verbose && !decoded.taken.empty())
        std::cerr << Me() << ": " << gFilePlace << line.input << ": " << orv::Formatted(_("read %s"), {decoded.taken})
                  << "\n";
      if (!decoded.note.empty()) std::cerr << Me() << ": " << gFilePlace << line.input << ": " << decoded.note << "\n";
      picture.document = std::move(decoded.document);
      picture.alpha = std::move(decoded.alpha);
      if (!line.cropToData) picture.frame = decoded.frame;
      picture.metadata = std::move(decoded.metadata);
    }
    // What the decoder freed in the heap goes back before the plug-in builds its pyramid.
    ::malloc_trim(0);
  } catch (const std::exception& e) {
    Fail(line.input, Why(e));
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
    Fail(line.settings, _("no such settings file (it is written when a --dialog run ends with OK)"));
  ::setenv("ORVELLINE_SETTINGS", fs::absolute(line.settings, statError).c_str(), 1);
}

// The result is encoded as tiles arrive: no second full-depth copy of the
// picture. The file is written meanwhile, on a thread of its own, each band of
// rows once complete. Every way out of the run stops the writer first.
class StreamedOutput {
 public:
  StreamedOutput(const Picture& picture, const OutputFormat& format, OutputFile& output, std::uint64_t neededBytes)
      : output_(output),
        neededBytes_(neededBytes),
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
    if (encoded_.Overwritten()) Fail(name, _("the plug-in wrote rows again after they were saved; nothing written"));
    try {
      if (failure_) std::rethrow_exception(failure_);
      output_.Commit();
    } catch (const std::exception& e) {
      // A failed write explains itself better than the encoder that met it.
      const std::string cause = output_.WriteError();
      Fail(name,
           orv::Formatted(_("%s; nothing written"),
                          {cause.empty() ? Why(e, neededBytes_) : orv::Formatted(_("cannot write: %s"), {cause})}));
    }
  }

 private:
  OutputFile& output_;
  std::uint64_t neededBytes_;
  EncodedImage encoded_;
  std::exception_ptr failure_;
  std::thread writer_;
};

// The plug-in reports a failed render with "exception." on standard output,
// where a picture may be going (OUTPUT /dev/stdout). That output is held aside
// during the run and anything else it holds goes out afterwards; the host's
// own line says what failed.
class HeldStdout {
 public:
  HeldStdout() {
    std::cout.flush();
    std::fflush(stdout);
    held_ = ::memfd_create("orvelline-stdout", MFD_CLOEXEC);
    saved_ = held_ >= 0 ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved_ >= 0 && ::dup2(held_, STDOUT_FILENO) < 0) Close(saved_);
  }
  ~HeldStdout() {
    if (saved_ >= 0) {
      std::cout.flush();
      std::fflush(stdout);
      ::dup2(saved_, STDOUT_FILENO);
      Close(saved_);
      std::string text(static_cast<size_t>(std::max<off_t>(::lseek(held_, 0, SEEK_END), 0)), '\0');
      if (::pread(held_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) text.clear();
      for (size_t at; (at = text.find("exception.\n")) != std::string::npos;) text.erase(at, 11);
      std::cout << text << std::flush;
    }
    Close(held_);
  }
  HeldStdout(const HeldStdout&) = delete;
  HeldStdout& operator=(const HeldStdout&) = delete;

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int held_ = -1, saved_ = -1;
};

// Runs the filter on the document, its result going into `encoded`.
RunOutcome Render(const CommandLine& line, const PluginLibrary& plugin, const Document& document, ResultRows& encoded,
                  ProgressBar& progress) {
  HostOptions options;
  options.bigDocument = line.bigDocument;
  options.encodedOutput = &encoded;
  FilterHost host(document, options);
  if (!line.op.empty()) host.SupplyOperator(orv::OperatorCode(orv::OperatorIndex(line.op)));
  progress.SetPixels(std::uint64_t(document.Width()) * document.Height());
  host.onRead = [&progress](const OrvRect32& rect) { progress.Read(rect); };
  host.onWrite = [&progress](const OrvRect32& rect) { progress.Wrote(rect); };

  gRunningHost = &host;
  if (line.mode == RunMode::Replay && line.dialogDuringReplay) host.SupplyDescriptor(kOrvDialogDisplay);
  RunOutcome outcome;
  {
    HeldStdout held;
    outcome = InvokeFilter(plugin.Entries(), host, line.mode);
  }
  gRunningHost = nullptr;
  progress.End();
  return outcome;
}

// Roughly what the run takes: the document and what the render and the encoder add.
std::uint64_t RunBytes(const Document& document, const OutputFormat& format, const CommandLine& line) {
  const RunMemory run = RunMemoryFor(format, document.Depth(), NeedsFileLibrary(format) || !line.input.empty());
  const std::uint64_t pixels = std::uint64_t(document.Width()) * document.Height();
  return run.fixedBytes + pixels * (run.bytesPerPixel + 3 * std::uint64_t(document.Depth() / 8));
}

void RefuseFailedRender(const RunOutcome& outcome, const CommandLine& line, std::uint64_t neededBytes) {
  const std::string& output = line.output;
  if (outcome.result == orv::kResultCancelled) {
    std::cerr << Me() << ": " << gFilePlace << orv::Formatted(_("cancelled; %s"), {NotWritten(output)}) << "\n";
    throw Exit{kExitCancelled, true};
  }
  if (outcome.result == orv::kResultOutOfMemory)
    Fail(output, orv::Formatted(_("the render stopped, %s; nothing written"), {MemoryShortText(neededBytes)}));
  if (outcome.result == orv::kResultUnreadableSettings) try {
      const char* named = std::getenv("ORVELLINE_SETTINGS");
      Fail(!line.settings.empty() ? line.settings
           : named                ? named
                                  : _("the settings file"),
           orv::Formatted(_("cannot be read as a settings file (a run without dialog does not guess); %s"),
                          {NotWritten(output)}));
    } catch (Exit& exit) {
      exit.endsBatch = true;
      throw;
    }
  if (outcome.result != 0)
    Fail(output,
         orv::Formatted(_("the plug-in failed (result %s); nothing written"), {std::to_string(outcome.result)}));
}

// The output's format with what the picture brings: its frame, its metadata, and us as its software.
OutputFormat Framed(OutputFormat format, const Picture& picture) {
  format.frame = picture.frame;
  format.metadata = picture.metadata;
  format.metadata.push_back({"Software", 's', "orvelline " ORV_VERSION, {}});
  return format;
}

// `orvelline --dialog PICTURE`, as a file manager's "Open with" starts it: the
// output is named by the user on OK, and the file opened when the render's
// first rows arrive.
constexpr const char* kSaveAsVariable = "ORVELLINE_SAVE_AS";
constexpr const char* kChosenOutputVariable = "ORVELLINE_CHOSEN_OUTPUT";

bool AsksForOutputName(const CommandLine& line) {
  std::error_code error;
  return line.mode == RunMode::Dialog && line.input.empty() && !line.sample && !line.about &&
         fs::is_regular_file(line.output, error);
}

// The picture becomes INPUT; the suggestion is its name with .png in its folder.
void AskForOutputName(CommandLine& line) {
  line.input = line.output;
  line.output.clear();
  fs::path suggested = fs::path(line.input).replace_extension(".png");
  if (SamePath(suggested.string(), line.input))
    suggested.replace_filename(suggested.stem().string() + "-tonemapped.png");
  ::setenv(kSaveAsVariable, fs::absolute(suggested).c_str(), 1);
  ::unsetenv(kChosenOutputVariable);
}

class OutputChosenOnOk : public ResultRows {
 public:
  OutputChosenOnOk(const CommandLine& line, const Picture& picture) : line_(line), picture_(picture) {}
  void Put(int k, int x, int y, const void* samples, int count) override {
    std::call_once(opened_, [this] { Open(); });
    if (written_) written_->Encoded().Put(k, x, y, samples, count);
  }
  /// Waits for the last band and gives the file its chosen name.
  void Commit() {
    if (failure_) throw *failure_;
    if (!written_) Fail(line_.input, _("no output file was chosen; nothing written"));
    written_->Commit(line_.output);
  }

 private:
  // On a render thread: what fails is said now and ends the run after the render.
  void Open() {
    const char* chosen = std::getenv(kChosenOutputVariable);
    try {
      if (!chosen || !*chosen) Fail(line_.input, _("the plug-in asked for no output file; nothing written"));
      line_.output = chosen;
      const OutputFormat format = Framed(ChooseOutputFormat(line_), picture_);
      output_ = OpenOutput(line_.output);
      gRunBytes = RunBytes(picture_.document, format, line_);
      written_ = std::make_unique<StreamedOutput>(picture_, format, *output_, gRunBytes);
    } catch (const Exit& exit) {
      failure_ = exit;
    }
  }

  CommandLine line_;
  const Picture& picture_;
  std::once_flag opened_;
  std::optional<Exit> failure_;
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<StreamedOutput> written_;  // before output_ goes
};

// INPUT (or the sample scene) tone-mapped into OUTPUT: a run of one file and
// every file of a batch go this way.
void RenderFile(const CommandLine& line, const PluginLibrary& plugin, std::uint64_t memoryBudget, BatchPlace place) {
  ProgressBar progress(!line.quiet && (line.progress || ::isatty(STDERR_FILENO)), place,
                       line.merge.empty() && !line.input.empty());
  if (line.output.empty()) {
    const Picture picture = OpenPicture(line, memoryBudget, OutputFormatFor("any.png"), progress);
    PassSettings(line);
    OutputChosenOnOk output(line, picture);
    RefuseFailedRender(Render(line, plugin, picture.document, output, progress), line, gRunBytes);
    output.Commit();
    return;
  }
  const OutputFormat format = ChooseOutputFormat(line);
  const std::unique_ptr<OutputFile> output = OpenOutput(line.output);
  const Picture picture = OpenPicture(line, memoryBudget, format, progress);
  PassSettings(line);
  gRunBytes = RunBytes(picture.document, format, line);
  StreamedOutput written(picture, Framed(format, picture), *output, gRunBytes);
  RefuseFailedRender(Render(line, plugin, picture.document, written.Encoded(), progress), line, gRunBytes);
  written.Commit(line.output);
  SaveMergedScene(line, picture.document);
}

// -o FOLDER: an existing folder, or one to make when the name ends in '/'.
void MakeBatchFolder(const std::string& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return;
  if (fs::exists(folder, error)) FailUsage(orv::Formatted(_("-o %s is no folder"), {folder}));
  // `-o out.png` is the habit of other tools: here OUTPUT follows INPUT.
  if (folder.back() != '/' && !OutputFormatFor(folder).fileType.empty())
    FailUsage(orv::Formatted(_("-o names the folder of a batch; to write one file give INPUT %s"), {folder}));
  if (folder.back() != '/')
    FailUsage(orv::Formatted(_("-o %s: no such folder (end the name with / to make it)"), {folder}));
  fs::create_directories(folder, error);
  if (error) Fail(folder, orv::Formatted(_("cannot make the folder: %s"), {error.message()}));
}

// Each input with the same settings into the folder, one after another with
// every thread on each (a picture's render already keeps both cores busy, and
// one at a time keeps the memory of one). A file that fails is said and
// skipped; an output that exists is left alone without --overwrite.
int RunBatch(const CommandLine& line, const PluginLibrary& plugin, std::uint64_t memoryBudget) {
  const int count = static_cast<int>(line.inputs.size());
  std::vector<CommandLine> files(line.inputs.size(), line);
  for (int i = 0; i < count; ++i) {
    files[i].input = line.inputs[i];
    files[i].output = BatchOutputFor(line, line.inputs[i]);
    RefuseSettingsThatAreNoSettings(files[i]);
  }
  MakeBatchFolder(line.outputFolder);
  // What is wrong with the options for one output is wrong for all: said once, before any file.
  CommandLine anyFile = files.front();
  anyFile.input.clear();
  ChooseOutputFormat(anyFile);
  // Settings that are missing end the batch before the first file.
  PassSettings(line);

  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto seconds = [](Clock::time_point since) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(Clock::now() - since).count());
    return std::string(text);
  };
  int done = 0, failed = 0, skipped = 0, ended = kExitSuccess;
  std::set<std::string> written;
  for (int i = 0; i < count && ended == kExitSuccess; ++i) {
    const CommandLine& file = files[i];
    gFilePlace = "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] ";
    SayInterrupted(file.output);
    std::error_code error;
    const std::string target = fs::weakly_canonical(file.output, error).string();
    if (written.count(target)) {
      std::cerr << Me() << ": " << gFilePlace << file.input << ": "
                << orv::Formatted(_("an earlier input was written to %s already; rename one of them"), {file.output})
                << "\n";
      ++failed;
      continue;
    }
    const fs::file_type type = fs::symlink_status(file.output, error).type();
    if (!line.overwrite && type != fs::file_type::not_found && type != fs::file_type::none) {
      std::cerr << Me() << ": " << gFilePlace << file.input << ": "
                << orv::Formatted(_("skipped, %s exists (--overwrite replaces it)"), {file.output}) << "\n";
      ++skipped;
      continue;
    }
    const Clock::time_point fileStart = Clock::now();
    try {
      RenderFile(file, plugin, memoryBudget, {i, count});
      written.insert(target);
      ++done;
      if (!line.quiet)
        std::cerr << Me() << ": " << gFilePlace << file.input << " -> " << file.output << ", " << seconds(fileStart)
                  << "\n";
    } catch (const Exit& exit) {
      // A cancelled file counts with those not tried.
      if (exit.code != kExitCancelled) ++failed;
      if (exit.endsBatch) ended = exit.code;
    } catch (const std::exception& e) {
      std::cerr << Me() << ": " << gFilePlace << file.input << ": " << Why(e, gRunBytes) << "\n";
      ++failed;
    }
  }
  gFilePlace.clear();
  const int untried = count - done - failed - skipped;
  const auto number = [](int n) { return std::to_string(n); };
  std::cerr << Me() << ": "
            << orv::Formatted(_("%s done, %s failed, %s skipped (output exists)"),
                              {number(done), number(failed), number(skipped)});
  if (untried) std::cerr << orv::Formatted(_(", %s not tried"), {number(untried)});
  std::cerr << orv::Formatted(dngettext(orv::kTextDomain, " of %s file in %s", " of %s files in %s", count),
                              {number(count), seconds(start)})
            << "\n";
  if (ended != kExitSuccess) return ended;
  return done == count ? kExitSuccess : kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess(argv);
  std::string output;  // once known
  try {
    CommandLine line = ParseOrAnswer(argc, argv);
    if (line.mode == RunMode::Dialog || line.dialogDuringReplay) UseHeapForTheDialog();
    if (AsksForOutputName(line)) AskForOutputName(line);
    output = line.output;
    RefuseToWriteOverExposures(line);
    SayInterrupted(line.output);
    const std::uint64_t memoryBudget = MemoryBudget(line);
    if (!line.outputFolder.empty()) {
      const std::unique_ptr<PluginLibrary> plugin = LoadPlugin(line, argv[0]);
      return RunBatch(line, *plugin, memoryBudget);
    }
    RefuseToPaintOverALonePicture(line);
    RefuseSettingsThatAreNoSettings(line);
    const std::unique_ptr<PluginLibrary> plugin = LoadPlugin(line, argv[0]);
    if (line.about) return ShowAbout(*plugin);
    RenderFile(line, *plugin, memoryBudget, {});
    return kExitSuccess;
  } catch (const Exit& exit) {
    return exit.code;
  } catch (const std::exception& e) {
    // Whatever no step above explains (a thread that cannot start, say) is still one line.
    std::cerr << Me() << ": " << (output.empty() ? "" : output + ": ") << Why(e, gRunBytes)
              << (output.empty() ? "" : _("; nothing written")) << "\n";
    return kExitError;
  }
}
