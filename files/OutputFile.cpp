#include "files/OutputFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "files/ImageFiles.h"

namespace orvhost {

namespace fs = std::filesystem;

namespace {

// The temporary file as the signal handler sees it.
char gTemporary[PATH_MAX + 1];
volatile sig_atomic_t gHaveTemporary = 0;

// Holds SIGINT, SIGTERM and SIGHUP back while the temporary file comes and goes,
// so that none arrives between creating (or renaming) it and noting so.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

fs::path FollowLinks(fs::path path) {
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
    const fs::path link = fs::read_symlink(path, error);
    if (error) return path;
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  throw std::runtime_error("too many levels of symbolic links");
}

// ".NAME.XXXXXX", with NAME shortened when the whole would exceed the folder's name limit.
std::string TemporaryPattern(const fs::path& folder, const std::string& name) {
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  std::string base = name;
  const size_t room = static_cast<size_t>(limit) - 8;  // "." and ".XXXXXX"
  if (base.size() > room) {
    base.resize(room);
    while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80) base.pop_back();
    if (!base.empty() && (static_cast<unsigned char>(base.back()) & 0x80)) base.pop_back();  // a cut lead byte
  }
  return (folder / ("." + base + ".XXXXXX")).string();
}

// Writes everything in order (pipes and devices cannot seek); 0 or the errno.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n, size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

// Every write is checked and the first failure kept; the encoders do not all
// notice a short write. Writing directly, the bytes are gathered in memory.
// Writes to the file are gathered into runs of up to 1 MiB: some encoders hand
// over a sample at a time, and a system call each made a 24 MP picture take
// 20 s to write.
class OutputFile::CheckedSink : public ByteSink {
 public:
  explicit CheckedSink(int fd) : fd_(fd) {}
  int Error() const { return error_; }
  const std::vector<unsigned char>& Bytes() const { return memory_.bytes; }

  size_t WriteAt(const void* data, size_t size, std::uint64_t offset) override {
    if (error_) return 0;
    if (fd_ < 0) return memory_.WriteAt(data, size, offset);
    if (offset != PendingEnd() || pending_.size() + size > kRun) {
      if (!Drain()) return 0;
      pendingAt_ = offset;
    }
    if (size >= kRun) return Write(static_cast<const char*>(data), size, offset);
    pending_.insert(pending_.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
    return size;
  }
  size_t ReadAt(void* data, size_t size, std::uint64_t offset) override {
    if (fd_ < 0) return memory_.ReadAt(data, size, offset);
    if (!Drain()) return 0;
    const ssize_t n = ::pread(fd_, data, size, static_cast<off_t>(offset));
    return n > 0 ? static_cast<size_t>(n) : 0;
  }
  std::uint64_t Size() const override {
    if (fd_ < 0) return memory_.Size();
    struct stat st;
    const std::uint64_t written = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return pending_.empty() ? written : std::max(written, PendingEnd());
  }

  /// Writes out what is gathered; false once a write failed.
  bool Drain() {
    if (error_) return false;
    if (pending_.empty()) return true;
    const size_t size = pending_.size();
    const bool whole = Write(pending_.data(), size, pendingAt_) == size;
    pendingAt_ += size;
    pending_.clear();
    return whole;
  }

 private:
  static constexpr size_t kRun = size_t(1) << 20;

  std::uint64_t PendingEnd() const { return pendingAt_ + pending_.size(); }

  size_t Write(const char* p, size_t size, std::uint64_t offset) {
    size_t left = size;
    while (left > 0) {
      const ssize_t n = ::pwrite(fd_, p, left, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        return size - left;
      }
      p += n, offset += static_cast<std::uint64_t>(n), left -= static_cast<size_t>(n);
    }
    return size;
  }

  int fd_;
  int error_ = 0;
  MemorySink memory_;          // writing directly
  std::vector<char> pending_;  // writing to the file: the run not yet written
  std::uint64_t pendingAt_ = 0;
};

OutputFile::OutputFile(const std::string& path) {
  std::error_code error;
  const fs::path target = FollowLinks(path);
  target_ = target.string();
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const fs::file_status status = fs::status(target, error);
  switch (status.type()) {
    case fs::file_type::directory:
      throw std::runtime_error("is a folder");
    case fs::file_type::fifo:
    case fs::file_type::character:
      if (::access(target.c_str(), W_OK) != 0) throw std::runtime_error("cannot write: " + ErrorText(errno));
      sink_ = std::make_unique<CheckedSink>(-1);
      return;
    case fs::file_type::regular: {
      struct stat st;
      if (::stat(target.c_str(), &st) == 0) replacing_ = true, mode_ = st.st_mode & 07777;
      break;
    }
    case fs::file_type::not_found:
      break;
    default:
      throw std::runtime_error("is not a regular file; refusing to write to it");
  }
  if (!fs::is_directory(folder, error)) throw std::runtime_error("the folder " + folder.string() + " does not exist");

  pattern_ = TemporaryPattern(folder, target.filename().string());
  if (pattern_.size() > PATH_MAX) throw std::runtime_error("cannot write: " + ErrorText(ENAMETOOLONG));
  // A file without a name where the file system has them: nothing to remove
  // however the run ends, even by SIGKILL. It gets its name when complete.
  if (::access("/proc/self/fd", X_OK) == 0) fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    anonymous_ = true;
  } else {
    fd_ = NamedTemporary();
    if (fd_ < 0) throw std::runtime_error("cannot write: " + ErrorText(errno));
  }
  sink_ = std::make_unique<CheckedSink>(fd_);
}

int OutputFile::NamedTemporary() {
  std::vector<char> name(pattern_.begin(), pattern_.end());
  name.push_back('\0');
  SignalsHeld held;
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  std::memcpy(gTemporary, name.data(), name.size());
  gHaveTemporary = 1;
  temporary_ = name.data();
  return fd;
}

int OutputFile::LinkAnonymous() {
  const std::string open = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::vector<char> name(pattern_.begin(), pattern_.end());
    name.push_back('\0');
    // A fresh unused name: made and removed at once, then taken by the link.
    const int probe = ::mkostemp(name.data(), O_CLOEXEC);
    if (probe < 0) return errno;
    ::close(probe);
    SignalsHeld held;
    ::unlink(name.data());
    if (::linkat(AT_FDCWD, open.c_str(), AT_FDCWD, name.data(), AT_SYMLINK_FOLLOW) == 0) {
      std::memcpy(gTemporary, name.data(), name.size());
      gHaveTemporary = 1;
      temporary_ = name.data();
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporary_.empty()) {
    SignalsHeld held;
    ::unlink(temporary_.c_str());
    gHaveTemporary = 0;
  }
}

ByteSink& OutputFile::Sink() { return *sink_; }

std::string OutputFile::WriteError() const { return sink_->Error() ? ErrorText(sink_->Error()) : std::string(); }

void OutputFile::RemoveTemporaryNow() {
  if (gHaveTemporary) ::unlink(gTemporary);
}

void OutputFile::Commit() {
  const auto fail = [](int error) { throw std::runtime_error("cannot write: " + ErrorText(error)); };
  if (!sink_->Drain()) fail(sink_->Error());
  if (temporary_.empty() && !anonymous_) {
    // A FIFO or device: one pass over the finished bytes.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fail(errno);
    int error = WriteAll(fd, reinterpret_cast<const char*>(sink_->Bytes().data()), sink_->Bytes().size());
    if (::close(fd) != 0 && !error) error = errno;
    if (error) fail(error);
    committed_ = true;
    return;
  }
  // The replaced file's permissions, else those a new file gets.
  mode_t mode = mode_;
  if (!replacing_) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) fail(errno);
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
  if (anonymous_)
    if (const int error = LinkAnonymous()) fail(error);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  SignalsHeld held;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  gHaveTemporary = 0;
  committed_ = true;
}

bool SamePath(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::exists(a, error) && fs::exists(b, error)) return fs::equivalent(a, b, error);
  return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

}  // namespace orvhost
