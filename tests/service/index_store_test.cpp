// IndexStore on real folders: the first build, what it leaves out, and changes on disk showing
// up in later snapshots while earlier snapshots stay as they were.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/index_store.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// mkdtemp creates a uniquely named folder, and the destructor removes the whole tree, so each
// test's files disappear with it.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/quillmere-index-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // Creates the missing parent folders and fills the file with `size` 'x' bytes; size 0 leaves it
  // empty.
  fs::path file(const std::string& relative, std::size_t size = 0) const {
    fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << std::string(size, 'x');
    return p;
  }

 private:
  fs::path path_;
};

// The store may call the sink from its own thread, so the mutex guards lines for both the sink and
// has().
struct Log {
  std::mutex mutex;
  std::vector<std::string> lines;
  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }
  bool has(const std::string& text) {
    std::lock_guard lock(mutex);
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// Paths below root of every searchable entry, folders marked with a trailing '/'.
std::set<std::string> listing(const Index& index, const fs::path& root) {
  // Paths under another root come out relative to `root` with "../", as with b's file in the first
  // test.
  std::set<std::string> out;
  for (std::uint32_t i : index.order(SortKey::full_path)) {
    std::string path = index.full_path(i);
    out.insert(fs::path(path).lexically_relative(root).string() + (index.is_folder(i) ? "/" : ""));
  }
  return out;
}

// Returns -1 when no entry has that full path.
std::int64_t size_of(const Index& index, const std::string& full_path) {
  for (std::uint32_t i : index.order(SortKey::full_path))
    if (index.full_path(i) == full_path) return index.size(i);
  return -1;
}

// Polls until the condition holds for the current snapshot, up to a generous bound.
bool eventually(const IndexStore& store, const std::function<bool(const Index&)>& condition) {
  // Checks every 20 ms for up to 20 s, then checks one last time after the deadline.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition(*store.snapshot())) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition(*store.snapshot());
}

TEST(IndexStoreTest, FirstBuildHoldsEverythingUnderTheRoots) {
  TempDir a, b, outside;
  a.file("docs/one.txt", 3);
  a.file("docs/deep/two.md", 5);
  b.file("three", 1);
  outside.file("secret.txt");
  // One link points to a folder outside every root and one points back to a, so following either
  // would either leak secret.txt or loop.
  fs::create_directory_symlink(outside.path(), a.path() / "link");
  fs::create_directory_symlink(a.path(), a.path() / "docs" / "loop");
  Log log;
  // a has a trailing slash, and a/docs must still count as lying inside it and be skipped; the
  // missing folder is skipped too.
  IndexStore store({a.path().string() + "/", b.path().string(), (a.path() / "docs").string(), "/no/such/folder"},
                   log.sink());
  // Before start() the snapshot exists but is empty.
  EXPECT_EQ(store.snapshot()->searchable_count(), 0u);
  store.start();
  store.wait_until_ready();
  auto index = store.snapshot();
  // Symbolic links are entries of their own and are not followed.
  EXPECT_EQ(listing(*index, a.path()),
            (std::set<std::string>{"docs/", "docs/one.txt", "docs/deep/", "docs/deep/two.md", "docs/loop", "link",
                                   b.path().lexically_relative(a.path()).string() + "/three"}));
  EXPECT_EQ(size_of(*index, (a.path() / "docs/deep/two.md").string()), 5);
  EXPECT_TRUE(log.has("index root not found, skipped: /no/such/folder"));
  EXPECT_TRUE(log.has("index root lies inside another root, skipped: " + (a.path() / "docs").string()));
  // 7 entries: docs, one.txt, deep, two.md, loop, link and three; the links count but are not
  // followed, and the roots themselves are not counted.
  EXPECT_TRUE(log.has("index ready: 7 entries in "));
}

TEST(IndexStoreTest, ProgressIsLoggedWhileBuilding) {
  TempDir root;
  // creat makes 100000 empty files quickly; the count is large enough for the store to log a
  // progress line while building.
  for (int i = 0; i < 100000; ++i) ::close(::creat((root.path() / std::to_string(i)).c_str(), 0644));
  Log log;
  IndexStore store({root.path().string()}, log.sink());
  store.start();
  store.wait_until_ready();
  EXPECT_TRUE(log.has("indexing: 100000 entries"));
  EXPECT_TRUE(log.has("index ready: 100000 entries in "));
}

// After `act`, every path in present must show up and every path in absent must disappear.
struct Change {
  const char* what;
  std::function<void(const TempDir&)> act;
  std::set<std::string> present;
  std::set<std::string> absent;
};

TEST(IndexStoreTest, ChangesOnDiskReachLaterSnapshots) {
  TempDir root, outside;
  root.file("keep.txt");
  IndexStore store({root.path().string()}, nullptr);
  store.start();
  store.wait_until_ready();
  // The changes run in order, each one building on the state the earlier ones left; for example,
  // the rename step needs new.txt from the first step.
  const std::vector<Change> changes = {
      {"create a file", [](const TempDir& d) { d.file("new.txt"); }, {"new.txt"}, {}},
      {"create a folder and a file inside it at once", [](const TempDir& d) { d.file("dir/sub/inner.txt"); },
       {"dir/", "dir/sub/", "dir/sub/inner.txt"}, {}},
      {"rename a file", [](const TempDir& d) { fs::rename(d.path() / "new.txt", d.path() / "renamed.txt"); },
       {"renamed.txt"}, {"new.txt"}},
      {"rename a folder", [](const TempDir& d) { fs::rename(d.path() / "dir", d.path() / "moved"); },
       {"moved/", "moved/sub/inner.txt"}, {"dir/", "dir/sub/inner.txt"}},
      {"create inside the renamed folder", [](const TempDir& d) { d.file("moved/sub/later.txt"); },
       {"moved/sub/later.txt"}, {}},
      {"move a folder in from outside",
       [&outside](const TempDir& d) {
         // The tree is built outside the root and arrives by a single rename, so its contents
         // never show up as separate creations inside the root.
         outside.file("bring/along.txt");
         fs::rename(outside.path() / "bring", d.path() / "brought");
       },
       {"brought/", "brought/along.txt"}, {}},
      {"create inside the folder moved in", [](const TempDir& d) { d.file("brought/after.txt"); },
       {"brought/after.txt"}, {}},
      {"move a folder out", [&outside](const TempDir& d) { fs::rename(d.path() / "brought", outside.path() / "gone"); },
       {}, {"brought/", "brought/along.txt", "brought/after.txt"}},
      {"delete a folder tree", [](const TempDir& d) { fs::remove_all(d.path() / "moved"); }, {},
       {"moved/", "moved/sub/", "moved/sub/inner.txt", "moved/sub/later.txt"}},
      {"delete a file", [](const TempDir& d) { fs::remove(d.path() / "renamed.txt"); }, {"keep.txt"},
       {"renamed.txt"}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.act(root);
    EXPECT_TRUE(eventually(store, [&](const Index& index) {
      std::set<std::string> now = listing(index, root.path());
      for (const auto& p : change.present)
        if (!now.count(p)) return false;
      for (const auto& p : change.absent)
        if (now.count(p)) return false;
      return true;
    }));
  }
}

TEST(IndexStoreTest, NewSizeIsSeenAndEarlierSnapshotsStayAsTheyWere) {
  TempDir root;
  fs::path file = root.file("grow.log", 10);
  IndexStore store({root.path().string()}, nullptr);
  store.start();
  store.wait_until_ready();
  // This snapshot is kept while the folder changes, to check that it is not altered afterwards.
  auto before = store.snapshot();
  // 10 bytes plus 4990 appended gives the 5000 awaited below.
  std::ofstream(file, std::ios::app) << std::string(4990, 'y');
  EXPECT_TRUE(eventually(store, [&](const Index& index) { return size_of(index, file.string()) == 5000; }));
  root.file("other.txt");
  EXPECT_TRUE(eventually(store, [&](const Index& index) { return listing(index, root.path()).count("other.txt"); }));
  // The earlier snapshot still shows the old size and lacks other.txt.
  EXPECT_EQ(size_of(*before, file.string()), 10);
  EXPECT_EQ(listing(*before, root.path()), (std::set<std::string>{"grow.log"}));
}

TEST(IndexStoreTest, StopReleasesWaitersAndKeepsTheLastSnapshot) {
  TempDir root;
  root.file("a.txt");
  IndexStore store({root.path().string()}, nullptr);
  store.start();
  store.wait_until_ready();
  // Calling stop twice must be harmless, and wait_until_ready afterwards must return instead of
  // blocking.
  store.stop();
  store.stop();
  store.wait_until_ready();
  EXPECT_EQ(listing(*store.snapshot(), root.path()), (std::set<std::string>{"a.txt"}));
}

}  // namespace
}  // namespace quillmere
