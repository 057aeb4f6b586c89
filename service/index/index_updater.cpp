/*
 * Runs the index's background thread: one full walk of the deduplicated roots, then a poll loop
 * that gathers inotify events into a set of dirty folder paths and turns each batch into a new
 * snapshot through apply_changes. It rebuilds from scratch instead when events were lost or, once
 * watches ran out, on a timer. Snapshots are swapped under mutex_, and wd_path_ maps each watch
 * descriptor to its folder's current path, filled by add_watch during scans.
 */
#include "index/index_updater.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <map>

#include "index/scanner.h"

namespace quillmere {
namespace {

using Clock = std::chrono::steady_clock;

// IN_ONLYDIR and IN_DONT_FOLLOW watch only real folders, not symlinks, and IN_EXCL_UNLINK ignores
// events on children already unlinked.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                     IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW |
                                     IN_EXCL_UNLINK;
constexpr std::uint32_t kProgressEvery = 100000;

// Example: "/a/b" gives "/a", while "/a" or a path without a slash gives "/".
std::string parent_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Roots normalised, with duplicates and roots inside other roots dropped (they would be indexed
// twice).
std::vector<std::string> distinct_roots(const std::vector<std::string>& roots,
                                        const std::function<void(std::string_view)>& log) {
  std::vector<std::string> out;
  for (const auto& r : roots) {
    std::string n = normalize_root(r);
    if (n.empty()) {
      log("index root is not an absolute path, skipped: " + r);
      continue;
    }
    out.push_back(n);
  }
  // Sorting puts each path before any path it prefixes, so one pass against the kept list catches
  // duplicates and nested roots: {"/home/me", "/home"} keeps only "/home", and a "/" root swallows
  // every other.
  std::sort(out.begin(), out.end());
  std::vector<std::string> kept;
  for (const auto& r : out) {
    bool inside = std::any_of(kept.begin(), kept.end(), [&r](const std::string& k) {
      return r == k || k == "/" || (r.size() > k.size() && r.compare(0, k.size(), k) == 0 && r[k.size()] == '/');
    });
    if (inside)
      log("index root lies inside another root, skipped: " + r);
    else
      kept.push_back(r);
  }
  return kept;
}

}  // namespace

IndexUpdater::IndexUpdater(std::vector<std::string> roots, std::function<void(std::string_view)> log)
    : log_(log ? std::move(log) : [](std::string_view) {}), current_(std::make_shared<const Index>()) {
  roots_ = distinct_roots(roots, log_);
}

IndexUpdater::~IndexUpdater() { stop(); }

void IndexUpdater::start() {
  std::lock_guard lock(mutex_);
  // A second start() does nothing; the eventfd exists before the thread starts, so run() can poll
  // it at once.
  if (started_) return;
  started_ = true;
  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this] { run(); });
}

void IndexUpdater::stop() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
  }
  std::uint64_t one = 1;
  // Returning early above makes repeated calls harmless; this write wakes run() out of poll, and
  // the descriptors are closed only after join, once the thread no longer uses them.
  if (::write(stop_fd_, &one, sizeof one) < 0) log_("index: could not signal the updater to stop");
  thread_.join();
  ::close(stop_fd_);
  stop_fd_ = -1;
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  inotify_fd_ = -1;
  // Callers blocked in wait_until_ready() must not wait for a build that will never come.
  std::lock_guard lock(mutex_);
  ready_ = true;
  ready_cv_.notify_all();
}

void IndexUpdater::wait_until_ready() {
  std::unique_lock lock(mutex_);
  ready_cv_.wait(lock, [this] { return ready_; });
}

std::shared_ptr<const Index> IndexUpdater::snapshot() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void IndexUpdater::publish(std::shared_ptr<const Index> index) {
  std::shared_ptr<const Index> old;
  {
    std::lock_guard lock(mutex_);
    // The old snapshot is moved out under the lock but released after it, so freeing a large index
    // does not hold up snapshot() callers.
    old = std::move(current_);
    current_ = std::move(index);
  }
  // Searches still holding the old snapshot keep it alive; otherwise it goes here, outside the lock.
  old.reset();
  // Building leaves large freed blocks in the walk threads' malloc arenas; hand them back.
  ::malloc_trim(0);
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
  }
  ready_cv_.notify_all();
}

void IndexUpdater::reset_watches() {
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  // A new inotify instance drops every earlier watch at once, so wd_path_ is cleared with it;
  // without an instance, watches count as exhausted and run() falls back to timed rescans.
  inotify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd_ < 0) log_("index: inotify is unavailable; changes are seen by periodic rescans");
  wd_path_.clear();
  watches_exhausted_ = inotify_fd_ < 0;
}

void IndexUpdater::add_watch(const std::string& path) {
  if (inotify_fd_ < 0) return;
  // The first walk runs on several threads: the kernel call needs no lock of ours, the table does.
  int wd = ::inotify_add_watch(inotify_fd_, path.c_str(), kWatchMask);
  const int error = wd < 0 ? errno : 0;
  std::lock_guard lock(watch_mutex_);
  if (wd < 0) {
    // Only running out of watches (ENOSPC) is logged, and only once; other failures leave the
    // folder unwatched silently.
    if (error == ENOSPC && !watches_exhausted_) {
      watches_exhausted_ = true;
      log_("index: the inotify watch limit (fs.inotify.max_user_watches) is reached; folders without a watch "
           "are refreshed by a full rescan every 5 minutes");
    }
    return;
  }
  wd_path_[wd] = path;  // the same folder may come back under a new path (renamed)
}

void IndexUpdater::drop_watches(const std::set<std::string>& paths) {
  if (paths.empty()) return;
  // Linear pass over all watches matched by exact path; each match is removed from the kernel and
  // the table.
  for (auto it = wd_path_.begin(); it != wd_path_.end();) {
    if (paths.count(it->second)) {
      ::inotify_rm_watch(inotify_fd_, it->first);
      it = wd_path_.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<const Index> IndexUpdater::full_build() {
  auto began = Clock::now();
  // Watches are reset before the walk so every folder found gets a fresh descriptor in the new
  // table.
  reset_watches();
  IndexData data;
  ScanHooks hooks;
  hooks.on_folder = [this](const std::string& path) { add_watch(path); };
  hooks.on_entry = [this](std::uint32_t count) {
    if (count % kProgressEvery == 0) log_("indexing: " + std::to_string(count) + " entries");
  };
  for (const auto& root : roots_) {
    if (!scan_root(data, root, hooks)) log_("index root not found, skipped: " + root);
  }
  auto index = Index::build(std::move(data));
  double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  char line[160];
  std::snprintf(line, sizeof line, "index ready: %u entries in %.2f s", index->searchable_count(), seconds);
  log_(line);
  return index;
}

void IndexUpdater::read_events(std::set<std::string>& dirty, bool& overflow) {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    // The descriptor is non-blocking, so reads repeat until one returns nothing or fails, draining
    // the queue.
    ssize_t n = ::read(inotify_fd_, buffer, sizeof buffer);
    if (n <= 0) return;
    for (char* p = buffer; p < buffer + n;) {
      auto* event = reinterpret_cast<inotify_event*>(p);
      // Each record is the fixed header plus len bytes of name, so the cursor skips both.
      p += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) {
        overflow = true;
        continue;
      }
      auto it = wd_path_.find(event->wd);
      if (it == wd_path_.end()) continue;
      if (event->mask & IN_IGNORED) {  // the folder is gone; its parent reports the removal
        wd_path_.erase(it);
        continue;
      }
      // A watched folder that was itself deleted or moved is rescanned through its parent; any
      // other event marks the watched folder itself.
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
        dirty.insert(parent_path(it->second));
      else
        dirty.insert(it->second);
    }
  }
}

void IndexUpdater::run() {
  publish(full_build());
  std::set<std::string> dirty;
  bool overflow = false;
  Clock::time_point first_event{}, last_event{};
  Clock::time_point next_rescan = Clock::now() + kRescanInterval;
  // A new snapshot costs time in proportion to the index; under a steady stream of changes the
  // next one waits kRebuildSpacing times as long as the last one took, which bounds the share of
  // a core that keeping fresh can take.
  Clock::time_point last_publish{};
  Clock::duration last_rebuild{};
  for (;;) {
    int timeout = -1;
    auto now = Clock::now();
    if (!dirty.empty() || overflow) {
      // Due time of the pending batch: kQuietTime after the last event or kMaxDelay after the
      // first, whichever is earlier, but never before the spacing since the last publish; the
      // extra millisecond keeps rounding down from waking just before it.
      auto due = std::max(std::min(last_event + kQuietTime, first_event + kMaxDelay),
                          last_publish + last_rebuild * kRebuildSpacing);
      timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1));
    } else if (watches_exhausted_) {
      timeout = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(next_rescan - now).count()));
    }
    pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
    int ready = ::poll(fds, inotify_fd_ >= 0 ? 2 : 1, timeout);
    if (ready < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) return;
    now = Clock::now();
    if (inotify_fd_ >= 0 && (fds[1].revents & POLLIN)) {
      bool was_idle = dirty.empty() && !overflow;
      read_events(dirty, overflow);
      // first_event marks the start of a batch and stays put through later events until the batch
      // is handled.
      if (was_idle) first_event = now;
      last_event = now;
    }
    bool batch_due = (!dirty.empty() || overflow) &&
                     (now >= last_event + kQuietTime || now >= first_event + kMaxDelay) &&
                     now >= last_publish + last_rebuild * kRebuildSpacing;
    bool rescan_due = watches_exhausted_ && now >= next_rescan;
    // A full rebuild covers every pending dirty path, so the set is cleared and the rescan timer
    // restarts.
    if (overflow || rescan_due) {
      if (overflow) log_("index: change events were lost; rescanning everything");
      publish(full_build());
      dirty.clear();
      overflow = false;
      next_rescan = Clock::now() + kRescanInterval;
    } else if (batch_due) {
      auto began = Clock::now();
      auto current = snapshot();
      publish(apply_changes(*current, dirty));
      dirty.clear();
      last_publish = Clock::now();
      // The time this batch took sets the spacing before the next one: a 2 s rebuild holds the
      // next batch until 2 s times kRebuildSpacing after this publish.
      last_rebuild = last_publish - began;
    }
  }
}

}  // namespace quillmere
