// Turning a batch of changed folders into a new snapshot: each changed folder is listed again
// and compared with its entries in the current snapshot; removed entries (with everything below
// them) are dropped, changed ones updated, new ones added (new folders walked in full). The
// entry table is then copied without the dropped entries and frozen again by Index::build.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "index/index_updater.h"
#include "index/scanner.h"

namespace quillmere {
namespace {

// Children of every entry in one flat array, built in two passes over the parent links; each child
// list keeps entry order.
struct Children {
  std::vector<std::uint32_t> start;  // children of entry p: list[start[p], start[p+1])
  std::vector<std::uint32_t> list;
  std::vector<std::uint32_t> roots;

  explicit Children(const IndexData& data) {
    const std::uint32_t n = data.count();
    start.assign(n + 1, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (data.parent[i] == kNoEntry)
        roots.push_back(i);
      else
        ++start[data.parent[i] + 1];
    }
    // Counts sit one slot after their parent, so the running sum turns start[p] into the first
    // slot of p's children. Example: parents {none, 0, 0, 1} give start {0, 2, 3, 3, 3}, so entry
    // 0 owns list[0,2) = {1, 2} and entry 1 owns list[2,3) = {3}.
    for (std::uint32_t p = 0; p < n; ++p) start[p + 1] += start[p];
    list.resize(start[n]);
    // Write cursors per parent, copied so that start itself stays intact for of().
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < n; ++i)
      if (data.parent[i] != kNoEntry) list[fill[data.parent[i]]++] = i;
  }
  std::span<const std::uint32_t> of(std::uint32_t p) const {
    return std::span<const std::uint32_t>(list).subspan(start[p], start[p + 1] - start[p]);
  }
};

// The entry whose full path is `path`, or kNoEntry.
std::uint32_t resolve(const IndexData& data, const Children& children, const std::string& path) {
  for (std::uint32_t root : children.roots) {
    std::string_view r = data.name(root);
    std::string_view rest;
    if (path == r) return root;
    // A "/" root has no separator after its name, so the rest starts right after the leading
    // slash; any other root needs a '/' right after the prefix, so "/data2" does not match root
    // "/data".
    if (r == "/") {
      rest = std::string_view(path).substr(1);
    } else if (path.size() > r.size() && path.compare(0, r.size(), r) == 0 && path[r.size()] == '/') {
      rest = std::string_view(path).substr(r.size() + 1);
    } else {
      continue;
    }
    std::uint32_t at = root;
    // One component per step, found by a linear scan of the current folder's children; a missing
    // component leaves at as kNoEntry and ends the walk.
    while (!rest.empty() && at != kNoEntry) {
      std::size_t slash = rest.find('/');
      std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      std::uint32_t next = kNoEntry;
      for (std::uint32_t c : children.of(at)) {
        if (data.name(c) == part) {
          next = c;
          break;
        }
      }
      at = next;
    }
    // The first root that prefixes the path decides the answer, even when the walk below it fails.
    return at;
  }
  return kNoEntry;
}

struct Addition {
  std::uint32_t parent;  // entry in the current snapshot
  std::string name;
  std::string path;
  EntryStat stat;
};

}  // namespace

// Every dirty folder is listed again and diffed against its children in the old table, collecting
// drops, stat updates and additions; only then is a new table written, so the current snapshot is
// never modified.
std::shared_ptr<const Index> IndexUpdater::apply_changes(const Index& current, const std::set<std::string>& dirty) {
  const IndexData& old = current.data();
  const std::uint32_t n = old.count();
  Children children(old);
  std::vector<bool> dropped(n, false);
  std::map<std::uint32_t, EntryStat> updated;
  std::vector<Addition> additions;
  std::set<std::string> dropped_folders;

  // Marks top and all its descendants dropped without recursion; each dropped folder's full path
  // is kept so its watch can be removed.
  auto drop_subtree = [&](std::uint32_t top) {
    std::vector<std::uint32_t> stack{top};
    while (!stack.empty()) {
      std::uint32_t e = stack.back();
      stack.pop_back();
      dropped[e] = true;
      if (old.flags[e] & EntryFlags::folder) {
        dropped_folders.insert(current.full_path(e));
        for (std::uint32_t c : children.of(e)) stack.push_back(c);
      }
    }
  };

  for (const std::string& path : dirty) {
    std::uint32_t folder = resolve(old, children, path);
    // Skips paths not in the index, files, and folders already dropped earlier in this batch.
    if (folder == kNoEntry || dropped[folder] || !(old.flags[folder] & EntryFlags::folder)) continue;
    bool is_root = old.parent[folder] == kNoEntry;
    // O_NOFOLLOW keeps a symlink that replaced an indexed folder from being listed through the
    // link; a root is opened even when it is reached through a symlink.
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (is_root ? 0 : O_NOFOLLOW));
    if (fd < 0) continue;  // gone: the event in its parent folder removes it
    struct stat self;
    if (::fstat(fd, &self) == 0) {
      updated[folder] = EntryStat{true, true, self.st_size,
                                  filetime_from_unix(self.st_mtim.tv_sec, self.st_mtim.tv_nsec), self.st_dev};
    }
    // On success fdopendir takes over fd, so only the failure path closes it here.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      continue;
    }
    // std::less<> lets find() take the old entry's string_view name without building a
    // std::string.
    std::map<std::string, EntryStat, std::less<>> listing;
    while (dirent* e = ::readdir(dir)) {
      const char* name = e->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      EntryStat st = stat_at(fd, name);
      if (!st.ok) continue;
      // A folder on another device is kept unless it cannot be opened or is a pseudo file system.
      if (st.folder && st.device != self.st_dev) {
        int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool pseudo = child < 0 || is_pseudo_file_system(child);
        if (child >= 0) ::close(child);
        if (pseudo) continue;
      }
      listing.emplace(name, st);
    }
    ::closedir(dir);
    for (std::uint32_t c : children.of(folder)) {
      if (dropped[c]) continue;
      auto it = listing.find(old.name(c));
      bool was_folder = old.flags[c] & EntryFlags::folder;
      // A vanished name or a file/folder swap drops the old subtree; a swapped name stays in
      // listing and is added again below as new.
      if (it == listing.end() || it->second.folder != was_folder) {
        drop_subtree(c);
        continue;
      }
      // Only size or modification time changes are recorded; matched names are erased, so listing
      // ends up holding just the new names.
      if (it->second.size != old.size[c] || it->second.modified != old.modified[c]) updated[c] = it->second;
      listing.erase(it);
    }
    for (auto& [name, st] : listing) {
      // Avoids a double slash when the dirty folder is the "/" root.
      std::string child_path = path == "/" ? "/" + name : path + "/" + name;
      additions.push_back({folder, name, std::move(child_path), st});
    }
  }

  // Before any new watch: a folder renamed within the roots keeps its watch descriptor, which
  // add_watch below then records under the new path.
  drop_watches(dropped_folders);

  IndexData next;
  std::vector<std::uint32_t> remap(n, kNoEntry);
  // Kept entries are copied in their old order, so each kept parent is already in next; a kept
  // entry's parent is never dropped because drops take whole subtrees.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (dropped[i]) continue;
    std::uint32_t p = old.parent[i] == kNoEntry ? kNoEntry : remap[old.parent[i]];
    auto up = updated.find(i);
    std::int64_t size = up != updated.end() ? up->second.size : old.size[i];
    std::int64_t modified = up != updated.end() ? up->second.modified : old.modified[i];
    // Only the folder bit of the old flags is passed on to add.
    remap[i] = next.add(old.name(i), p, size, modified, old.flags[i] & EntryFlags::folder);
  }
  ScanHooks hooks;
  hooks.on_folder = [this](const std::string& folder_path) { add_watch(folder_path); };
  // New entries go after all copied ones, under their parent's new number; each new folder's whole
  // subtree is scanned into next and watched through the hooks.
  for (const Addition& a : additions) {
    std::uint32_t id = next.add(a.name, remap[a.parent], a.stat.size, a.stat.modified, a.stat.folder);
    if (a.stat.folder) scan_folder(next, id, a.path, hooks);
  }
  return Index::build(std::move(next));
}

}  // namespace quillmere
