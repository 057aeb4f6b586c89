#include "util/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace quillmere {

LogFn stdout_log() {
  return [](std::string_view message) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

Clock steady_clock_now() {
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace quillmere
