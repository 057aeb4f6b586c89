/*
 * Decides which absolute paths the service may touch. It resolves every link with canonical() and
 * compares the result, component by component through contains(), with a list of resolved roots
 * built once by the constructor, so a link inside a root that points outside is judged by its
 * target.
 */
#include "files/access.h"

#include <algorithm>
#include <system_error>

namespace quillmere {
namespace fs = std::filesystem;

RootSet::RootSet(const std::vector<std::string>& roots, const LogFn& log) {
  for (const auto& root : roots) {
    fs::path path(root);
    std::error_code ec;
    fs::path resolved = path.is_absolute() ? fs::canonical(path, ec) : fs::path();
    if (!path.is_absolute() || ec || !fs::is_directory(resolved, ec)) {
      log("skipping root " + root + ": not an existing absolute folder");
      continue;
    }
    // Two spellings of one folder, or a link to a root, canonicalise to the same path and are kept
    // only once.
    if (std::find(roots_.begin(), roots_.end(), resolved) == roots_.end())
      roots_.push_back(std::move(resolved));
  }
}

bool RootSet::contains(const fs::path& resolved) const {
  return std::any_of(roots_.begin(), roots_.end(), [&](const fs::path& root) {
    // Walks both paths component by component: /data/a against /data/ab stops at a versus ab, so
    // root_end is not root.end() and the path is outside.
    auto [root_end, path_it] = std::mismatch(root.begin(), root.end(), resolved.begin(),
                                             resolved.end());
    // A trailing empty component (root "/") never occurs after canonical().
    return root_end == root.end();
  });
}

RootSet::Resolved RootSet::resolve(std::string_view text) const {
  if (text.empty() || text.find('\0') != std::string_view::npos) return {Verdict::invalid, {}};
  fs::path path{std::string(text)};
  if (!path.is_absolute()) return {Verdict::not_absolute, {}};
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (!ec) {
    if (!contains(resolved)) return {Verdict::outside, {}};
    return {Verdict::allowed, std::move(resolved)};
  }
  // Missing (or unreadable): judge where it would be with the existing part's links resolved.
  fs::path would_be = fs::weakly_canonical(path, ec);
  if (ec || !contains(would_be)) return {Verdict::outside, {}};
  return {Verdict::missing, {}};
}

}  // namespace quillmere
