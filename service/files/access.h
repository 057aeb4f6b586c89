#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/log.h"

namespace quillmere {

// The folders the service may serve and act on: the configured roots after resolving links.
// A path is allowed when, with every link resolved, it is a root or lies below one
// (compared by whole path components, so /data/ab is not inside /data/a).
class RootSet {
 public:
  // Roots that do not exist or are not absolute are logged and skipped.
  RootSet(const std::vector<std::string>& roots, const LogFn& log);

  enum class Verdict { allowed, not_absolute, outside, missing, invalid };
  struct Resolved {
    Verdict verdict;
    std::filesystem::path path;  // the resolved path when allowed
  };

  // Resolves `path` (absolute, no NUL) against the file system. A path that does not exist
  // is reported `missing` only when it would lie inside a root; otherwise `outside`, so that
  // answers do not reveal what exists elsewhere.
  Resolved resolve(std::string_view path) const;

  const std::vector<std::filesystem::path>& roots() const { return roots_; }

 private:
  bool contains(const std::filesystem::path& resolved) const;

  std::vector<std::filesystem::path> roots_;
};

}  // namespace quillmere
