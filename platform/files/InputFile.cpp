#include "platform/files/InputFile.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/FileErrors.h"

namespace {

[[noreturn]] void Fail(const std::string& path, TFileFault fault,
                       const TFaultDetails& details = {}) {
  throw EPictureError(TFileAction::Open, path, fault, details);
}

[[noreturn]] void FailWithErrno(const std::string& path, int error) {
  if (error == ENOENT) Fail(path, TFileFault::NoSuchFile);
  Fail(path, TFileFault::System, {error});
}

// Refuses anything but a regular file; `info` is its stat().
void CheckRegular(const std::string& path, const struct stat& info) {
  if (S_ISREG(info.st_mode)) return;
  if (S_ISDIR(info.st_mode)) Fail(path, TFileFault::Folder);
  Fail(path, TFileFault::NotRegular, {std::int64_t(NodeKindOf(info.st_mode))});
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int OpenRegular(const std::string& path) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) FailWithErrno(path, errno);
  CheckRegular(path, info);
  // O_NONBLOCK: should a pipe take the file's place after the stat(), open() still returns.
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) FailWithErrno(path, errno);
  return descriptor;
}

}  // namespace

TInputFile::TInputFile(const std::string& path) : TInputFile(OpenRegular(path), path) {}

TInputFile::TInputFile(int descriptor, const std::string& path)
    : FPath(path), FDescriptor(descriptor) {
  if (fstat(FDescriptor, &FStart) != 0) {
    const int error = errno;
    close(FDescriptor);
    Fail(path, TFileFault::System, {error});
  }
  if (!S_ISREG(FStart.st_mode) || FStart.st_size == 0) {
    close(FDescriptor);
    CheckRegular(path, FStart);
    Fail(path, TFileFault::Empty);
  }
}

TInputFile::~TInputFile() { close(FDescriptor); }

void TInputFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  while (!into.empty()) {
    const ssize_t got = pread(FDescriptor, into.data(), into.size(), off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(FPath, TFileFault::System, {errno});
    if (got == 0) Fail(FPath, TFileFault::Changed);
    into = into.subspan(std::size_t(got));
    offset += std::uint64_t(got);
  }
}

void TInputFile::CheckUnchanged() const {
  struct stat now = {};
  if (fstat(FDescriptor, &now) != 0 || now.st_size != FStart.st_size ||
      !SameTime(now.st_mtim, FStart.st_mtim) || !SameTime(now.st_ctim, FStart.st_ctim))
    Fail(FPath, TFileFault::Changed);
}

void OpenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor)
    if (fcntl(descriptor, F_GETFD) < 0 && errno == EBADF) {
      // The lowest free descriptor: this one.
      const int null = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != descriptor) close(null);
    }
}
