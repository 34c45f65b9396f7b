// The memory the process may take, from /proc and /sys files laid out in a folder of the
// test's own: the system's available memory, the memory cgroups (v1 and v2, nested) and the
// address-space limit, whichever leaves least.
#include <algorithm>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/files/ProcessMemory.h"
#include "tests/platform/files/TestFiles.h"

namespace {

constexpr std::int64_t MiB = 1 << 20;

struct TFile {
  std::string Path, Text;
};

// 8 GiB available, 2 GiB of address space used, no limit.
std::vector<TFile> Machine(std::vector<TFile> more) {
  std::vector<TFile> files = {
      {"proc/meminfo", "MemTotal:       16777216 kB\nMemAvailable:    8388608 kB\n"},
      {"proc/self/status", "Name:\tdipdesk-cli\nVmPeak:\t 3000000 kB\nVmSize:\t 2097152 kB\n"},
      {"proc/self/limits",
       "Limit                     Soft Limit           Hard Limit           Units\n"
       "Max address space         unlimited            unlimited            bytes\n"},
      {"proc/self/cgroup", ""}};
  for (TFile& file : more) {
    const auto same = std::find_if(files.begin(), files.end(),
                                   [&](const TFile& f) { return f.Path == file.Path; });
    if (same != files.end())
      *same = file;
    else
      files.push_back(file);
  }
  return files;
}

TEST(ProcessMemory, TakesTheLeastOfSystemCgroupsAndAddressSpace) {
  const std::string v1 = "sys/fs/cgroup/memory/jobs/42/";
  const std::string v2 = "sys/fs/cgroup/user.slice/job.scope/";
  const struct {
    const char* Name;
    std::vector<TFile> Files;
    std::int64_t Room;
  } cases[] = {
      {"no limits", Machine({}), 8192 * MiB},
      // cgroup v1: 200 MiB, 150 used of which 30 page cache that can go: 80 left.
      {"cgroup v1",
       Machine(
           {{"proc/self/cgroup", "5:cpu,cpuacct:/jobs/42\n4:memory:/jobs/42\n1:name=systemd:/\n"},
            {v1 + "memory.limit_in_bytes", "209715200\n"},
            {v1 + "memory.usage_in_bytes", "157286400\n"},
            {v1 + "memory.stat", "cache 40000000\ninactive_file 1\ntotal_inactive_file 31457280\n"},
            {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
            {"sys/fs/cgroup/memory/memory.usage_in_bytes", "4000000000\n"}}),
       80 * MiB},
      // cgroup v1: the limit of the cgroup above counts too.
      {"cgroup v1 parent",
       Machine({{"proc/self/cgroup", "4:memory:/jobs/42\n"},
                {v1 + "memory.limit_in_bytes", "9223372036854771712\n"},
                {v1 + "memory.usage_in_bytes", "10485760\n"},
                {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "524288000\n"},
                {"sys/fs/cgroup/memory/jobs/memory.usage_in_bytes", "104857600\n"}}),
       400 * MiB},
      // cgroup v2: "max" here, 300 MiB above with 100 used, 20 of it inactive files.
      {"cgroup v2",
       Machine({{"proc/self/cgroup", "0::/user.slice/job.scope\n"},
                {v2 + "memory.max", "max\n"},
                {v2 + "memory.current", "52428800\n"},
                {"sys/fs/cgroup/user.slice/memory.max", "314572800\n"},
                {"sys/fs/cgroup/user.slice/memory.current", "104857600\n"},
                {"sys/fs/cgroup/user.slice/memory.stat", "anon 1\ninactive_file 20971520\n"}}),
       220 * MiB},
      // ulimit -v 2.5 GiB with 2 GiB in use.
      {"address space",
       Machine({{"proc/self/limits",
                 "Max address space         2684354560           unlimited            bytes\n"}}),
       512 * MiB},
      {"over the limit",
       Machine({{"proc/self/limits",
                 "Max address space         1073741824           unlimited            bytes\n"}}),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir root;
    for (const TFile& file : c.Files) {
      const QString path = root.filePath(QString::fromStdString(file.Path));
      ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
      WriteFileBytes(path.toStdString(), TBytes(file.Text.begin(), file.Text.end()));
    }
    EXPECT_EQ(MemoryTheProcessMayTake(root.path().toStdString()), c.Room);
  }
}

// This process's own: more than nothing, and within what the system has.
TEST(ProcessMemory, ReadsThisSystem) {
  const std::int64_t room = MemoryTheProcessMayTake();
  EXPECT_GT(room, 0);
  EXPECT_LE(room, std::int64_t(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE));
}

}  // namespace
