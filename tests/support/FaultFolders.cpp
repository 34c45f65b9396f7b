#include "FaultFolders.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QDir>
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary);
  file << bytes;
  return bool(file.flush());
}

// Mounts made by the tests stay inside this process's own mount namespace (where the system
// allows one), so a test that dies leaves no mount behind.
bool PrivateMounts() {
  static const bool done = unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return done;
}

// Sets or clears the immutable attribute: in an immutable folder nobody, root included, may
// create, remove or rename a file, while the files in it stay writable.
bool SetImmutable(const std::string& path, bool immutable) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

}  // namespace

const char* FaultName(TFault fault) {
  switch (fault) {
    case TFault::FullDisk: return "full disk";
    case TFault::ReadOnlyFolder: return "read-only folder";
    case TFault::UnwritableFolder: return "unwritable folder";
  }
  return "";
}

TFaultFolder::TFaultFolder(TFault fault, const std::string& contents) : FFault(fault) {
  const std::string root = FRoot.path().toStdString();
  FFolder = root + "/pictures";
  if (fault == TFault::FullDisk || fault == TFault::ReadOnlyFolder) {
    if (!Mount("size=256k")) return;
    FFolder = FMountPoint + "/pictures";
  }
  if (mkdir(FFolder.c_str(), 0755) != 0 || !WriteFile(Existing(), contents)) {
    FSkipReason = Errno("cannot prepare the folder");
    return;
  }

  switch (fault) {
    case TFault::FullDisk: {
      // Fill every block that is left; the file system then refuses any write with ENOSPC.
      std::ofstream filler(FMountPoint + "/filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
      }
      break;
    }
    case TFault::ReadOnlyFolder:
      if (mount(nullptr, FMountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        FSkipReason = Errno("cannot remount the tmpfs read-only");
      break;
    case TFault::UnwritableFolder:
      // Root may write into any folder whatever its mode; the immutable attribute stops root too.
      if (geteuid() == 0 ? !SetImmutable(FFolder, true) : chmod(FFolder.c_str(), 0555) != 0)
        FSkipReason = Errno("cannot make the folder unwritable");
      break;
  }
}

TFaultFolder::~TFaultFolder() {
  if (FFault == TFault::UnwritableFolder) {
    if (geteuid() == 0)
      SetImmutable(FFolder, false);
    else
      chmod(FFolder.c_str(), 0755);
  }
  if (!FMountPoint.empty()) umount2(FMountPoint.c_str(), MNT_DETACH);
}

bool TFaultFolder::Mount(const std::string& options) {
  const std::string point = FRoot.path().toStdString() + "/mount";
  if (geteuid() != 0) {
    FSkipReason = "mounting a small tmpfs needs root";
    return false;
  }
  if (!PrivateMounts() || mkdir(point.c_str(), 0755) != 0 ||
      mount("tmpfs", point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    FSkipReason = Errno("cannot mount a small tmpfs");
    return false;
  }
  FMountPoint = point;
  return true;
}

std::string TFaultFolder::ExistingContents() const {
  std::ifstream file(Existing(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

QStringList TFaultFolder::Entries() const {
  return QDir(QString::fromStdString(FFolder))
      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
