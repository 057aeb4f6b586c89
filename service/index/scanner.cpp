#include "index/scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

// Folders nested deeper than this are walked later from their path, so the walk never holds
// more than this many folder descriptors open at once.
constexpr int kMaxOpenDepth = 128;
// Marks the parent of a top folder in a part walked on another thread (see scan_root).
constexpr std::uint32_t kPartRoot = kNoEntry - 1;

struct Deferred {
  std::uint32_t entry;
  std::string path;
};

struct Walker {
  IndexData& data;
  const ScanHooks& hooks;
  std::vector<Deferred> deferred;

  // Adds the contents of the open folder fd (entry `entry`, full path `path`) and, depth first,
  // of its subfolders. Takes ownership of fd.
  void walk(int fd, std::uint32_t entry, std::string& path, dev_t device, int depth) {
    if (hooks.on_folder) hooks.on_folder(path);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    // Files are added as they are read; subfolders are walked once the listing is done.
    std::vector<std::pair<std::string, EntryStat>> folders;
    while (dirent* e = ::readdir(dir)) {
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      EntryStat st = stat_at(fd, name);
      if (!st.ok) continue;
      if (st.folder) {
        folders.emplace_back(name, st);
      } else {
        data.add(name, entry, st.size, st.modified, false);
        if (hooks.on_entry) hooks.on_entry(data.count());
      }
    }
    for (auto& [name, st] : folders) {
      int child = -1;
      if (st.device != device || depth < kMaxOpenDepth) {
        child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0 && st.device != device && is_pseudo_file_system(child)) {
          ::close(child);
          continue;  // a pseudo file system is left out altogether
        }
      }
      std::uint32_t id = data.add(name, entry, st.size, st.modified, true);
      if (hooks.on_entry) hooks.on_entry(data.count());
      std::size_t length = path.size();
      if (path.back() != '/') path += '/';
      path += name;
      if (depth < kMaxOpenDepth) {
        if (child >= 0) walk(child, id, path, st.device, depth + 1);
      } else {
        if (child >= 0) ::close(child);
        deferred.push_back({id, path});
      }
      path.resize(length);
    }
    ::closedir(dir);
  }

  void walk_path(std::uint32_t entry, std::string path, bool follow) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    struct stat st;
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return;
    }
    walk(fd, entry, path, st.st_dev, 0);
    while (!deferred.empty()) {
      Deferred d = std::move(deferred.back());
      deferred.pop_back();
      walk_path(d.entry, std::move(d.path), /*follow=*/false);
    }
  }
};

// Appends a part walked on its own (entry numbers from 0, its top folders' parent kPartRoot) to
// data, whose entry root_id is the parent of those top folders.
void append_part(IndexData& data, const IndexData& part, std::uint32_t root_id) {
  const std::uint32_t offset = data.count();
  const std::uint32_t name_base = static_cast<std::uint32_t>(data.names.size());
  data.names.append(part.names);
  for (std::uint32_t j = 1; j < part.name_offset.size(); ++j) data.name_offset.push_back(name_base + part.name_offset[j]);
  for (std::uint32_t p : part.parent) data.parent.push_back(p == kPartRoot ? root_id : p + offset);
  data.size.insert(data.size.end(), part.size.begin(), part.size.end());
  data.modified.insert(data.modified.end(), part.modified.begin(), part.modified.end());
  data.flags.insert(data.flags.end(), part.flags.begin(), part.flags.end());
}

}  // namespace

std::string normalize_root(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  std::string out = path;
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

EntryStat stat_at(int dir_fd, const char* name) {
  EntryStat out;
  struct stat st;
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return out;
  out.ok = true;
  out.folder = S_ISDIR(st.st_mode);
  out.size = st.st_size;
  out.modified = filetime_from_unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  out.device = st.st_dev;
  return out;
}

bool is_pseudo_file_system(int dir_fd) {
  struct statfs fs;
  if (::fstatfs(dir_fd, &fs) != 0) return true;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x1cd1:      // devpts
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x6165676c:  // pstorefs
    case 0xcafe4a11:  // bpf
    case 0x62656570:  // configfs
    case 0x65735543:  // fusectl
    case 0x19800202:  // mqueue
    case 0x42494e4d:  // binfmt_misc
    case 0xde5e81e4:  // efivarfs
    case 0xf97cff8c:  // selinuxfs
    case 0x6e736673:  // nsfs
    case 0x0187:      // autofs
      return true;
    default:
      return false;
  }
}

// The root's own entries are listed here; its subfolders are then walked on up to
// hardware_concurrency threads, each into a part of its own (the stat calls dominate and run in
// parallel), and the parts are appended to data in turn, so parents still precede children.
bool scan_root(IndexData& data, const std::string& root, const ScanHooks& hooks) {
  std::string path = normalize_root(root);
  if (path.empty()) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  if (fd < 0) return false;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  if (hooks.on_folder) hooks.on_folder(path);
  std::uint32_t root_id =
      data.add(path, kNoEntry, st.st_size, filetime_from_unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec), /*folder=*/true);
  std::vector<std::pair<std::string, EntryStat>> folders;
  if (DIR* dir = ::fdopendir(fd)) {
    while (dirent* e = ::readdir(dir)) {
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      EntryStat child = stat_at(fd, name);
      if (!child.ok) continue;
      if (child.folder) {
        folders.emplace_back(name, child);
      } else {
        data.add(name, root_id, child.size, child.modified, false);
        if (hooks.on_entry) hooks.on_entry(data.count());
      }
    }
    ::closedir(dir);
  } else {
    ::close(fd);
  }

  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<IndexData> parts(std::min(threads, std::max<std::size_t>(folders.size(), 1)));
  std::atomic<std::uint32_t> running{data.count()};
  std::atomic<std::size_t> next{0};
  ScanHooks part_hooks;
  part_hooks.on_folder = hooks.on_folder;
  if (hooks.on_entry) part_hooks.on_entry = [&](std::uint32_t) { hooks.on_entry(++running); };
  auto work = [&](IndexData& part) {
    Walker walker{part, part_hooks, {}};
    for (std::size_t k; (k = next++) < folders.size();) {
      const auto& [name, child] = folders[k];
      std::string child_path = path == "/" ? "/" + name : path + "/" + name;
      int child_fd = ::open(child_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child_fd < 0) continue;
      if (child.device != st.st_dev && is_pseudo_file_system(child_fd)) {
        ::close(child_fd);
        continue;
      }
      std::uint32_t id = part.add(name, kPartRoot, child.size, child.modified, true);
      if (part_hooks.on_entry) part_hooks.on_entry(part.count());
      walker.walk(child_fd, id, child_path, child.device, 1);
      while (!walker.deferred.empty()) {
        Deferred d = std::move(walker.deferred.back());
        walker.deferred.pop_back();
        walker.walk_path(d.entry, std::move(d.path), /*follow=*/false);
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < parts.size(); ++t) pool.emplace_back(work, std::ref(parts[t]));
  work(parts[0]);
  for (auto& t : pool) t.join();

  for (IndexData& part : parts) {
    append_part(data, part, root_id);
    part = IndexData();
  }
  return true;
}

void scan_folder(IndexData& data, std::uint32_t folder, const std::string& path, const ScanHooks& hooks) {
  Walker walker{data, hooks, {}};
  walker.walk_path(folder, path, /*follow=*/false);
}

}  // namespace quillmere
