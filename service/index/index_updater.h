// The background side of IndexStore: the first full walk, inotify watches, batching of change
// events into new snapshots, and full rescans when events were lost or watches ran out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "index/index.h"

namespace quillmere {

class IndexUpdater {
 public:
  IndexUpdater(std::vector<std::string> roots, std::function<void(std::string_view)> log);
  ~IndexUpdater();

  void start();
  void stop();
  void wait_until_ready();
  std::shared_ptr<const Index> snapshot() const;

  // Events are collected until none arrived for kQuietTime, or for at most kMaxDelay after the
  // first, then published as one new snapshot.
  static constexpr std::chrono::milliseconds kQuietTime{100};
  static constexpr std::chrono::milliseconds kMaxDelay{1000};
  static constexpr int kRebuildSpacing = 4;
  // Folders without a watch (the kernel's fs.inotify.max_user_watches ran out) are only seen by
  // a full rescan, repeated at this interval.
  static constexpr std::chrono::minutes kRescanInterval{5};

 private:
  void run();
  std::shared_ptr<const Index> full_build();
  std::shared_ptr<const Index> apply_changes(const Index& current, const std::set<std::string>& dirty);
  void publish(std::shared_ptr<const Index> index);
  void reset_watches();
  void add_watch(const std::string& path);
  // Removes the watches of the given folders (one pass over all watches).
  void drop_watches(const std::set<std::string>& paths);
  void read_events(std::set<std::string>& dirty, bool& overflow);

  std::vector<std::string> roots_;
  std::function<void(std::string_view)> log_;
  std::thread thread_;
  int stop_fd_ = -1;     // eventfd that wakes the thread to stop
  int inotify_fd_ = -1;
  std::mutex watch_mutex_;
  bool watches_exhausted_ = false;
  std::unordered_map<int, std::string> wd_path_;  // watch descriptor -> folder path

  mutable std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  bool started_ = false;
  std::shared_ptr<const Index> current_;
};

}  // namespace quillmere
