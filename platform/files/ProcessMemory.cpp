#include "platform/files/ProcessMemory.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include <unistd.h>

namespace {

constexpr std::int64_t Unlimited = std::numeric_limits<std::int64_t>::max();

// The number that follows `key` on a line of `path` ("MemAvailable:", "VmSize:", ...), in
// `unit`s; nothing when the file or the key is missing, Unlimited for "unlimited" or "max".
std::optional<std::int64_t> Field(const std::string& path, std::string_view key,
                                  std::int64_t unit = 1) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(key)) continue;
    std::istringstream rest(line.substr(key.size()));
    std::string value;
    rest >> value;
    if (value == "unlimited" || value == "max") return Unlimited;
    try {
      return std::stoll(value) * unit;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// A file that holds one number, or "max".
std::optional<std::int64_t> Number(const std::string& path) { return Field(path, ""); }

// What a cgroup folder's memory files leave: limit less use, less dropped page cache.
std::optional<std::int64_t> CgroupRoom(const std::string& folder, const char* limitFile,
                                       const char* usageFile, std::string_view inactiveKey) {
  const std::optional<std::int64_t> limit = Number(folder + "/" + limitFile);
  const std::optional<std::int64_t> usage = Number(folder + "/" + usageFile);
  if (!limit || !usage || *limit == Unlimited) return std::nullopt;
  const std::int64_t inactive = Field(folder + "/memory.stat", inactiveKey).value_or(0);
  return std::max<std::int64_t>(0, *limit - std::max<std::int64_t>(0, *usage - inactive));
}

// The least room of the cgroup at `path` under `mount` and of every cgroup above it.
std::int64_t HierarchyRoom(const std::string& mount, std::string path, bool unified) {
  std::int64_t room = Unlimited;
  for (;;) {
    const std::string folder = mount + path;
    const std::optional<std::int64_t> here =
        unified ? CgroupRoom(folder, "memory.max", "memory.current", "inactive_file ")
                : CgroupRoom(folder, "memory.limit_in_bytes", "memory.usage_in_bytes",
                             "total_inactive_file ");
    if (here) room = std::min(room, *here);
    if (path.empty() || path == "/") return room;
    path.resize(path.rfind('/'));
  }
}

}  // namespace

std::int64_t MemoryTheProcessMayTake(const std::string& root) {
  std::int64_t room =
      Field(root + "/proc/meminfo", "MemAvailable:", 1024)
          .value_or(std::int64_t(sysconf(_SC_AVPHYS_PAGES)) * sysconf(_SC_PAGESIZE));
  // Lines of /proc/self/cgroup: "4:memory:/path" (v1) and "0::/path" (v2).
  std::ifstream cgroups(root + "/proc/self/cgroup");
  for (std::string line; std::getline(cgroups, line);) {
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (line.starts_with("0::"))
      room = std::min(room, HierarchyRoom(root + "/sys/fs/cgroup", path, true));
    else if (("," + controllers + ",").find(",memory,") != std::string::npos)
      room = std::min(room, HierarchyRoom(root + "/sys/fs/cgroup/memory", path, false));
  }
  const std::optional<std::int64_t> addressLimit =
      Field(root + "/proc/self/limits", "Max address space");
  const std::optional<std::int64_t> addressUsed =
      Field(root + "/proc/self/status", "VmSize:", 1024);
  if (addressLimit && addressUsed && *addressLimit != Unlimited)
    room = std::min(room, std::max<std::int64_t>(0, *addressLimit - *addressUsed));
  return room;
}
