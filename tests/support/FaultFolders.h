// Folders where saving fails, for the fault-injection tests: a full disk, a read-only folder and
// a folder that has become unwritable while a file in it still is. The first two are a small
// tmpfs mounted for the test, which needs root (CI runs as root); where the system does not
// allow it, SkipReason() says why and the test skips. Root may write into any folder whatever
// its mode, so for the unwritable folder this thread gives up that power while the fault
// lasts, and a child process gives it up with ChildWithoutRootPowers.
#pragma once

#include <memory>
#include <string>

#include <QStringList>
#include <QTemporaryDir>

enum class TFault { FullDisk, ReadOnlyFolder, UnwritableFolder };

// The fault as a test name may carry it: "FullDisk".
const char* FaultName(TFault fault);

class TFaultFolder {
public:
  // The folder holds one file, Existing(), with `contents`; then the fault sets in.
  TFaultFolder(TFault fault, const std::string& contents);
  ~TFaultFolder();
  TFaultFolder(const TFaultFolder&) = delete;
  TFaultFolder& operator=(const TFaultFolder&) = delete;

  // Empty when the fault is in place.
  const std::string& SkipReason() const { return FSkipReason; }

  std::string Existing() const { return FFolder + "/existing.bmp"; }
  std::string NewFile() const { return FFolder + "/new.bmp"; }
  std::string ExistingContents() const;
  // Every name in the folder, hidden ones too: a failed save leaves only Existing().
  QStringList Entries() const;

  // For QProcess::setChildProcessModifier: the program it runs gets no root powers (as root,
  // exec would give them back), so folder and file modes bind it as they bind any user.
  static void ChildWithoutRootPowers();

private:
  bool Mount(const std::string& options);

  TFault FFault;
  QTemporaryDir FRoot;
  std::string FMountPoint;  // empty when nothing is mounted
  std::string FFolder;
  std::string FSkipReason;
};
