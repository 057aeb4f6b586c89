#include "index/scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <vector>

namespace quillmere {
namespace {

struct Pending {
  std::uint32_t entry;
  std::string path;
  dev_t device;
  bool is_root = false;  // a configured root may itself be a symbolic link; nothing below it is followed
};

void walk(IndexData& data, std::vector<Pending> stack, const ScanHooks& hooks) {
  std::vector<std::pair<std::string, EntryStat>> listing;
  while (!stack.empty()) {
    Pending folder = std::move(stack.back());
    stack.pop_back();
    if (hooks.on_folder) hooks.on_folder(folder.path);
    int fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.is_root ? 0 : O_NOFOLLOW));
    if (fd < 0) continue;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      continue;
    }
    listing.clear();
    while (dirent* e = ::readdir(dir)) {
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      EntryStat st = stat_at(fd, name);
      if (st.ok) listing.emplace_back(name, st);
    }
    for (auto& [name, st] : listing) {
      bool descend = st.folder;
      if (descend && st.device != folder.device) {
        int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        descend = child >= 0 && !is_pseudo_file_system(child);
        if (child >= 0) ::close(child);
        if (!descend) continue;  // a pseudo file system is left out altogether
      }
      std::uint32_t id = data.add(name, folder.entry, st.size, st.modified, st.folder);
      if (hooks.on_entry) hooks.on_entry(data.count());
      if (descend) {
        std::string path = folder.path;
        if (path.back() != '/') path += '/';
        path += name;
        stack.push_back({id, std::move(path), st.device});
      }
    }
    ::closedir(dir);
  }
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

bool scan_root(IndexData& data, const std::string& root, const ScanHooks& hooks) {
  std::string path = normalize_root(root);
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  std::uint32_t id = data.add(path, kNoEntry, st.st_size, filetime_from_unix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec),
                              /*folder=*/true);
  walk(data, {{id, path, st.st_dev, /*is_root=*/true}}, hooks);
  return true;
}

void scan_folder(IndexData& data, std::uint32_t folder, const std::string& path, const ScanHooks& hooks) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  walk(data, {{folder, path, st.st_dev}}, hooks);
}

}  // namespace quillmere
