// IndexStore owns the live file index of the service: it walks the configured roots in the
// background, publishes an immutable Index snapshot, and keeps it fresh from inotify events
// (falling back to periodic rescans where the kernel's watch limit runs out).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/index.h"

namespace quillmere {

class IndexUpdater;

class IndexStore {
 public:
  // roots: absolute directories (missing ones are logged and skipped). log: one line per message;
  // it is called from the store's background thread.
  IndexStore(std::vector<std::string> roots, std::function<void(std::string_view)> log);
  ~IndexStore();  // stops the background thread
  IndexStore(const IndexStore&) = delete;
  IndexStore& operator=(const IndexStore&) = delete;

  void start();                 // builds in the background, then keeps the index fresh
  void wait_until_ready();      // blocks until the first full build is published (tests)
  // Never half-built: each snapshot is complete and immutable. Empty before the first build.
  std::shared_ptr<const Index> snapshot() const;
  void stop();                  // idempotent; the last snapshot stays readable

 private:
  std::unique_ptr<IndexUpdater> updater_;
};

}  // namespace quillmere
