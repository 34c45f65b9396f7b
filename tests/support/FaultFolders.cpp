#include "tests/support/FaultFolders.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include <QDir>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
  static const bool done =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return done;
}

// Lets this thread (capabilities are a thread's own) override file modes or not, as root.
bool OverrideFileModes(bool override) {
  __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const std::uint32_t bit = 1u << CAP_DAC_OVERRIDE;
  data[0].effective = override ? data[0].effective | bit : data[0].effective & ~bit;
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

const char* FaultName(TFault fault) {
  switch (fault) {
    case TFault::FullDisk: return "FullDisk";
    case TFault::ReadOnlyFolder: return "ReadOnlyFolder";
    case TFault::UnwritableFolder: return "UnwritableFolder";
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
      if (chmod(FFolder.c_str(), 0555) != 0 || (geteuid() == 0 && !OverrideFileModes(false)))
        FSkipReason = Errno("cannot make the folder unwritable");
      break;
  }
}

TFaultFolder::~TFaultFolder() {
  if (FFault == TFault::UnwritableFolder) {
    if (geteuid() == 0) OverrideFileModes(true);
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

void TFaultFolder::ChildWithoutRootPowers() {
  // Without it the test could not tell a refused save from an allowed one: give up.
  if (geteuid() == 0 && prctl(PR_SET_SECUREBITS, SECBIT_NOROOT) != 0) _exit(125);
}

std::string TFaultFolder::ExistingContents() const {
  std::ifstream file(Existing(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

QStringList TFaultFolder::Entries() const {
  return QDir(QString::fromStdString(FFolder))
      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
