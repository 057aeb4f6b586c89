// Walks folders into an IndexData. Symbolic links are recorded as entries but never followed,
// and the walk does not enter pseudo file systems (proc, sysfs, devpts, cgroup, ...) that a
// root of "/" would otherwise reach.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "index/index.h"

namespace quillmere {

// scan_root calls the hooks from several threads at once.
struct ScanHooks {
  // Called for every folder entered, before its contents are read (the watcher adds its watch
  // here so that nothing created during the read is missed).
  std::function<void(const std::string& path)> on_folder;
  // Called after every added entry with the running count of entries walked so far.
  std::function<void(std::uint32_t count)> on_entry;
};

// "/a/b/" -> "/a/b"; "/" stays "/". Empty for a relative or empty path.
std::string normalize_root(const std::string& path);

// Adds root (its absolute path as the name) and everything under it. False when the root is
// not a readable folder; nothing is added then.
bool scan_root(IndexData& data, const std::string& root, const ScanHooks& hooks);

// Adds everything under the folder entry `folder` whose full path is `path`.
void scan_folder(IndexData& data, std::uint32_t folder, const std::string& path, const ScanHooks& hooks);

struct EntryStat {
  bool ok = false;
  bool folder = false;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // FILETIME ticks
  dev_t device = 0;
};

// lstat of `name` inside the open folder `dir_fd`.
EntryStat stat_at(int dir_fd, const char* name);

// True for file systems the walk must not enter (proc, sysfs, devpts, ...).
bool is_pseudo_file_system(int dir_fd);

}  // namespace quillmere
