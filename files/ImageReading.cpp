// Reading a picture file into three channels (and alpha), whatever its
// format, layout, colour model or orientation, or refusing it in one line.
#include <Imath/half.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "files/Decoding.h"
#include "files/ExrReading.h"
#include "files/FileFormats.h"
#include "files/GeneralImageFiles.h"
#include "files/ImageFiles.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace orvhost {

namespace fs = std::filesystem;

// Text from a damaged file (names of its channels and attributes) made fit for a terminal.
std::string Printable(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  if (text.size() > 160) text = text.substr(0, 157) + "...";
  return text;
}

// One line of a library message, without the file's name or error codes.
std::string OneLine(std::string text, const std::string& path) {
  for (const std::string& name : {"\"" + path + "\"", path}) {
    for (auto at = text.find(name); !name.empty() && at != std::string::npos; at = text.find(name))
      text.erase(at, name.size());
  }
  if (const auto end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
  if (text.rfind("EXR Error (): ", 0) == 0) text.erase(0, 14);
  if (text.rfind("EXR_ERR_", 0) == 0) text.erase(0, text.find(' ') == std::string::npos ? 0 : text.find(' ') + 1);
  const auto isTrim = [](char c) { return c == ' ' || c == '.' || c == ':' || c == '\t'; };
  while (!text.empty() && isTrim(text.back())) text.pop_back();
  while (!text.empty() && isTrim(text.front())) text.erase(text.begin());
  return Printable(text);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string ReadStart(const std::string& path, size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return bytes;
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
// For every program that decodes files (orvelline, its tests): a damaged file
// may ask the decoder for absurd amounts of memory, so the allocation fails as
// it does without the sanitizer and the file is refused; and OpenImageIO's
// OpenEXR reader frees a byte buffer from new[] with delete (harmless for bytes).
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:alloc_dealloc_mismatch=0"; }

// The PNG library leaves a damaged file with longjmp, past destructors inside
// OpenImageIO: what that leaks is not ours to report.
struct DecoderLeaksIgnored {
  DecoderLeaksIgnored() { __lsan_disable(); }
  ~DecoderLeaksIgnored() { __lsan_enable(); }
};
#else
struct DecoderLeaksIgnored {};
#endif

// Some decoder libraries print their complaints on stderr (and carry on with
// partial pixels): while a file is decoded they go to memory instead, and a
// complaint of damage refuses the file.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    log_ = ::memfd_create("orvelline-decoder", MFD_CLOEXEC);
    saved_ = log_ >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    if (saved_ >= 0) ::dup2(log_, STDERR_FILENO);
  }
  ~StderrCapture() {
    Restore();
    if (log_ >= 0) ::close(log_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  /// The first line that says the data is damaged, without the library's prefix.
  std::string Complaint() {
    Restore();
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const ssize_t n = log_ >= 0 ? ::pread(log_, buffer, sizeof buffer, at) : 0;
      if (n <= 0 || text.size() > 65536) break;
      text.append(buffer, static_cast<size_t>(n));
      at += n;
    }
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      start = end + 1;
      if (Lower(line).find("warning") != std::string::npos) continue;
      for (const char* sign : {"Premature end", "Read error", "read error", "Corrupt", "truncated", "Error", "error"})
        if (line.find(sign) != std::string::npos) {
          if (const auto colon = line.find("error: "); colon != std::string::npos && colon < 16)
            line.erase(0, colon + 7);
          return Printable(line);
        }
    }
    return {};
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int log_ = -1;
  int saved_ = -1;
};

}  // namespace

void CheckNeed(std::uint64_t width, std::uint64_t height, long double need, std::uint64_t budget) {
  if (need > budget)
    throw ImageFileError("the image (" + std::to_string(width) + " × " + std::to_string(height) + " pixels) needs " +
                         MemorySizeText(static_cast<std::uint64_t>(std::min<long double>(need, 1e19L))) +
                         ", more than the memory budget of " + MemorySizeText(budget) +
                         " (raise it with --memory-budget)");
}

bool MemoryRanShort(const std::exception& failure) {
  if (dynamic_cast<const std::bad_alloc*>(&failure)) return true;
  const auto* system = dynamic_cast<const std::system_error*>(&failure);
  return system && (system->code().value() == EAGAIN || system->code().value() == ENOMEM);
}

std::string MemoryShortText(std::uint64_t neededBytes) {
  std::string known;
  if (neededBytes) known = "the run needs about " + MemorySizeText(neededBytes);
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    known += std::string(known.empty() ? "" : "; ") + "ulimit -v allows " + MemorySizeText(limit.rlim_cur) +
             " of address space";
  return "memory is short" + (known.empty() ? "" : " (" + known + ")");
}

std::uint64_t MachineMemoryBudget() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") return std::max(kib * 1024 / 2, kMinimumMemoryBudget);
    meminfo.ignore(1 << 10, '\n');
  }
  return kDefaultMemoryBudget;
}

RunMemory RunMemoryFor(const OutputFormat& format, int documentDepth, bool generalFiles) {
  RunMemory run;
  const int sampleBytes = format.floatSamples ? 4 : format.bits == 16 && documentDepth != 8 ? 2 : 1;
  // Measured: the plug-in's working planes come to some 3 bytes a pixel
  // beside the document; the encoded result holds its three planes until
  // the rows are written.
  run.bytesPerPixel = kPlugInBytesPerPixel + 3 * std::uint64_t(sampleBytes);
  run.fixedBytes = kRunFixedBytes + (generalFiles ? kGeneralFilesBytes : 0);
  return run;
}

std::uint64_t ParseMemorySize(const std::string& text) {
  // Decimal digits with an optional fraction, nothing else: no exponents, no hexadecimal.
  const auto digits = [&text](size_t i) {
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  };
  size_t used = digits(0);
  if (used == 0) return 0;
  if (used < text.size() && text[used] == '.') {
    const size_t fraction = digits(used + 1);
    if (fraction == used + 1) return 0;
    used = fraction;
  }
  const std::string unit = Lower(text.substr(used));
  double factor = 0;
  const auto is = [&unit](char letter) {
    return unit == std::string(1, letter) || unit == std::string(1, letter) + "b" ||
           unit == std::string(1, letter) + "ib";
  };
  if (unit.empty() || is('m')) factor = double(1 << 20);
  if (is('k')) factor = double(1 << 10);
  if (is('g')) factor = double(1 << 30);
  if (is('t')) factor = double(std::uint64_t(1) << 40);
  const double bytes = std::strtod(text.substr(0, used).c_str(), nullptr) * factor;
  return bytes >= 1 && bytes < 1.8e19 ? static_cast<std::uint64_t>(bytes) : 0;
}

std::string MemorySizeText(std::uint64_t bytes) {
  char text[32];
  if (bytes >= (std::uint64_t(1) << 30))
    std::snprintf(text, sizeof text, "%.1f GiB", bytes / double(std::uint64_t(1) << 30));
  else if (bytes >= (std::uint64_t(1) << 20))
    std::snprintf(text, sizeof text, "%.0f MiB", std::ceil(bytes / double(1 << 20)));
  else
    std::snprintf(text, sizeof text, "%.0f KiB", std::ceil(bytes / 1024.0));
  return text;
}

namespace {

// Runs `decode` with every failure of a decoder library told in one line.
template <class Decode>
void OneLineFailures(const std::string& path, const RowSink& sink, Decode decode) {
  try {
    decode();
  } catch (const ImageFileError&) {
    throw;
  } catch (const std::exception& e) {
    if (!MemoryRanShort(e)) throw ImageFileError("damaged file: " + OneLine(e.what(), path));
    // Short of memory, or a file asking for more than its picture needs:
    // memory for the picture itself tells the two apart.
    const std::uint64_t picture = std::max<std::uint64_t>(sink.PictureBytes(), 64 << 20);
    if (void* room = std::malloc(picture)) {
      std::free(room);
      throw ImageFileError("damaged file (it asks for more memory than an image of its kind can need)");
    }
    throw ImageFileError(MemoryShortText(sink.RunBytes()));
  }
}

// Runs the decoder into a sink with every check and one-line message.
void DecodeInto(const std::string& path, const PictureChoice& choice, std::uint64_t memoryBudget, RowSink& sink) {
  std::error_code error;
  if (path.empty()) throw ImageFileError("no file name given");
  if (!fs::exists(path, error)) throw ImageFileError("no such file");
  if (fs::is_directory(path, error)) throw ImageFileError("is a folder, not an image");
  if (::access(path.c_str(), R_OK) != 0) throw ImageFileError(ErrorText(errno));
  const FileFormat* announced = FormatAnnouncedBy(ReadStart(path, 4));
  ExrRead own = ExrRead::NotOpened;
  if (announced && announced->ownReader)
    OneLineFailures(path, sink, [&] { own = DecodeExr(path, choice, memoryBudget, sink); });
  else if (choice.Given())
    throw ImageFileError("--part and --layer choose within OpenEXR files; this is " +
                         std::string(announced ? "a " + std::string(announced->kind) + " file" : "no OpenEXR file"));
  if (own != ExrRead::Decoded) {
    // Loaded before the decoders' complaints are listened for: what loading prints is not about the file.
    const GeneralImageFiles* general = nullptr;
    try {
      general = &GeneralFiles();
    } catch (const ImageFileError& e) {
      if (announced && announced->ownReader)
        throw ImageFileError(std::string("damaged or unsupported OpenEXR file; ") + e.what());
      throw;
    }
    StderrCapture capture;
    [[maybe_unused]] DecoderLeaksIgnored leaks;
    OneLineFailures(path, sink, [&] {
      general->decode(path, memoryBudget, sink);
      if (const std::string complaint = capture.Complaint(); !complaint.empty())
        throw ImageFileError("damaged file: " + complaint);
    });
  }
  sink.Finish();
}

// Rows gathered into a decoded image.
class ImageSink : public RowSink {
 public:
  DecodedImage image;

 private:
  std::uint64_t StoredBytesPerPixel(bool, int, bool) const override { return 3 * sizeof(float); }
  void Begin() override {
    image.width = width_, image.height = height_, image.isFloat = isFloat_, image.bits = bits_;
    image.rgb.resize(size_t(width_) * height_ * 3);
  }
  void PutColour(int y, const float* rgb) override {
    std::copy(rgb, rgb + size_t(width_) * 3, image.rgb.data() + size_t(y) * width_ * 3);
  }
};

// Rows converted straight into a document's planes.
class DocumentSink : public RowSink {
 public:
  explicit DocumentSink(int depth) : depth_(depth) {}
  Document document;

 private:
  bool KeepsHalf() const override { return depth_ == 0 || depth_ == 32; }
  std::uint64_t StoredBytesPerPixel(bool isFloat, int bits, bool halfRows) const override {
    const int depth = depth_ ? depth_ : isFloat ? 32 : bits;
    return 3 * std::uint64_t(halfRows ? 2 : depth / 8);
  }
  void Begin() override {
    document = Document();  // a reader that starts again: the first attempt's planes go first
    document = Document(width_, height_, depth_ ? depth_ : isFloat_ ? 32 : bits_, halfRows_);
  }
  void PutColour(int y, const float* rgb) override { PutDocumentRow(document, y, rgb, isFloat_, bits_); }
  bool Planes(unsigned char* planes[3]) override {
    if (document.Depth() != 32) return false;
    for (int k = 0; k < 3; ++k) planes[k] = document.Plane(k);
    return true;
  }
  void PutHalfColour(int y, const Imath::half* rgb) override {
    for (int k = 0; k < 3; ++k) {
      auto* out = reinterpret_cast<Imath::half*>(document.Sample(k, 0, y));
      for (int x = 0; x < width_; ++x) out[x] = rgb[3 * size_t(x) + k];
    }
  }
  int depth_;
};

}  // namespace

DecodedImage DecodeImageFile(const std::string& path, std::uint64_t memoryBudget, const PictureChoice& choice) {
  ImageSink sink;
  DecodeInto(path, choice, memoryBudget, sink);
  sink.image.alpha = std::move(sink.alpha);
  sink.image.note = std::move(sink.note);
  sink.image.metadata = std::move(sink.metadata);
  return std::move(sink.image);
}

DecodedDocument DecodeDocument(const std::string& path, int depth, std::uint64_t memoryBudget, RunMemory run,
                               const PictureChoice& choice, const std::function<void(double done)>& progress) {
  DocumentSink sink(depth);
  sink.onProgress = progress;
  sink.runBytesPerPixel = run.bytesPerPixel, sink.runFixedBytes = run.fixedBytes;
  DecodeInto(path, choice, memoryBudget, sink);
  return {std::move(sink.document), std::move(sink.alpha), std::move(sink.note), sink.frame,
          std::move(sink.metadata), std::move(sink.taken)};
}

}  // namespace orvhost
