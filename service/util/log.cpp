/*
 * Provides a line logger for standard output, an escaping helper that keeps log text on one line,
 * and a factory for the steady-clock source.
 */
#include "util/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace quillmere {

LogFn stdout_log() {
  return [](std::string_view message) {
    // Every closure returned here has the same type, so all of them share this one mutex.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(message.data(), 1, message.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
}

std::string printable(std::string_view text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // The backslash is escaped too, so a literal "\x0a" in a name cannot pass for an escape;
    // "a\nb" becomes "a\x0ab".
    if (c < 0x20 || c == 0x7f || c == '\\') {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      // Bytes from 0x80 upward, such as UTF-8 sequences, pass through unchanged.
      out += static_cast<char>(c);
    }
  }
  return out;
}

Clock steady_clock_now() {
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace quillmere
