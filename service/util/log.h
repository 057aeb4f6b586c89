#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quillmere {

// One call per event; the text is one line without its line feed.
using LogFn = std::function<void(std::string_view)>;

// Writes each message as one line to standard output and flushes it, so a parent process
// reading the pipe sees the line at once. Safe to call from several threads.
LogFn stdout_log();

// `text` with control characters (line feeds in file names, escape sequences) written as
// \xNN, so that one event stays one line and cannot fake another.
std::string printable(std::string_view text);

// The service's notion of "now" for token lifetimes and sign-in lock-outs; tests pass a
// clock they move by hand.
using Clock = std::function<std::chrono::steady_clock::time_point()>;
Clock steady_clock_now();

}  // namespace quillmere
