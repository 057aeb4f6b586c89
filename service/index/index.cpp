#include "index/index.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "index/match_cache.h"
#include "index/text_fold.h"

namespace quillmere {

std::int64_t filetime_from_unix(std::int64_t seconds, std::int64_t nanoseconds) {
  constexpr std::int64_t kUnixEpochTicks = 116444736000000000;  // 1601-01-01 to 1970-01-01
  return kUnixEpochTicks + seconds * 10000000 + nanoseconds / 100;
}

std::uint32_t IndexData::add(std::string_view entry_name, std::uint32_t parent_entry, std::int64_t entry_size,
                             std::int64_t entry_modified, bool folder) {
  std::uint32_t id = count();
  names.append(entry_name);
  name_offset.push_back(static_cast<std::uint32_t>(names.size()));
  parent.push_back(parent_entry);
  size.push_back(entry_size);
  modified.push_back(entry_modified);
  std::uint8_t f = folder ? EntryFlags::folder : 0;
  if (parent_entry == kNoEntry) f |= EntryFlags::root | EntryFlags::folder;
  if (!text::is_ascii(entry_name)) {
    f |= EntryFlags::non_ascii;
    if (text::has_han(entry_name)) f |= EntryFlags::han;
  }
  flags.push_back(f);
  return id;
}

Index::Index() : cache_(std::make_unique<MatchCache>()) {}
Index::~Index() = default;

std::string_view Index::ext(std::uint32_t i) const {
  std::string_view f = folded_name(i);
  return f.substr(f.size() - ext_length_[i]);
}

namespace {

// Runs a and b, b on a second thread.
template <typename A, typename B>
void in_parallel(A&& a, B&& b) {
  std::thread t(std::forward<B>(b));
  a();
  t.join();
}

}  // namespace

std::shared_ptr<const Index> Index::build(IndexData data) {
  auto index = std::shared_ptr<Index>(new Index());
  Index& x = *index;
  const std::uint32_t n = data.count();
  x.data_ = std::move(data);

  x.folded_.reserve(x.data_.names.size());
  x.folded_offset_.reserve(n + 1);
  x.folded_offset_.push_back(0);
  x.ext_length_.assign(n, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string_view name = x.data_.name(i);
    std::size_t begin = x.folded_.size();
    if (x.data_.flags[i] & EntryFlags::non_ascii) {
      text::fold(name, text::kLower | text::kStripMarks, x.folded_);
    } else {
      x.folded_.append(name);
      for (std::size_t k = begin; k < x.folded_.size(); ++k)
        if (x.folded_[k] >= 'A' && x.folded_[k] <= 'Z') x.folded_[k] = static_cast<char>(x.folded_[k] + 32);
    }
    x.folded_offset_.push_back(static_cast<std::uint32_t>(x.folded_.size()));
    if (!(x.data_.flags[i] & EntryFlags::folder)) {
      std::string_view f = std::string_view(x.folded_).substr(begin);
      std::size_t dot = f.rfind('.');
      if (dot != std::string_view::npos && dot + 1 < f.size() && f.size() - dot - 1 <= 255)
        x.ext_length_[i] = static_cast<std::uint8_t>(f.size() - dot - 1);
    }
  }

  auto name_less = [&x](std::uint32_t a, std::uint32_t b) {
    int c = x.folded_name(a).compare(x.folded_name(b));
    if (c != 0) return c < 0;
    c = x.name(a).compare(x.name(b));
    return c != 0 ? c < 0 : a < b;
  };
  // All entries by name; sorted in two halves on two threads, then merged.
  std::vector<std::uint32_t> by_name(n);
  for (std::uint32_t i = 0; i < n; ++i) by_name[i] = i;
  auto mid = by_name.begin() + n / 2;
  in_parallel([&] { std::sort(by_name.begin(), mid, name_less); },
              [&] { std::sort(mid, by_name.end(), name_less); });
  std::inplace_merge(by_name.begin(), mid, by_name.end(), name_less);

  // Children of each entry in name order (roots as children of a virtual node n), then a
  // depth-first walk gives the full_path order.
  std::vector<std::uint32_t> child_start(n + 2, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t p = x.data_.parent[i] == kNoEntry ? n : x.data_.parent[i];
    ++child_start[p + 1];
  }
  for (std::uint32_t p = 0; p <= n; ++p) child_start[p + 1] += child_start[p];
  std::vector<std::uint32_t> children(n);
  {
    std::vector<std::uint32_t> fill(child_start.begin(), child_start.end() - 1);
    for (std::uint32_t i : by_name) {
      std::uint32_t p = x.data_.parent[i] == kNoEntry ? n : x.data_.parent[i];
      children[fill[p]++] = i;
    }
  }
  std::vector<std::uint32_t> rank(n, 0);
  std::vector<std::uint32_t> by_path;
  by_path.reserve(n);
  {
    std::uint32_t next_rank = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;  // (parent, next child slot)
    stack.emplace_back(n, child_start[n]);
    while (!stack.empty()) {
      auto& [p, slot] = stack.back();
      if (slot == child_start[p + 1]) {
        stack.pop_back();
        continue;
      }
      std::uint32_t c = children[slot++];
      rank[c] = next_rank++;
      if (!(x.data_.flags[c] & EntryFlags::root)) by_path.push_back(c);
      if (child_start[c + 1] > child_start[c]) stack.emplace_back(c, child_start[c]);
    }
  }
  children = {};
  child_start = {};

  // Name order: ties (same name in different folders) by full path.
  std::erase_if(by_name, [&x](std::uint32_t i) { return x.data_.flags[i] & EntryFlags::root; });
  for (std::size_t a = 0; a < by_name.size();) {
    std::size_t b = a + 1;
    while (b < by_name.size() && x.name(by_name[a]) == x.name(by_name[b])) ++b;
    if (b - a > 1)
      std::sort(by_name.begin() + a, by_name.begin() + b,
                [&rank](std::uint32_t l, std::uint32_t r) { return rank[l] < rank[r]; });
    a = b;
  }

  std::vector<std::uint32_t> by_size = by_path, by_modified = by_path, by_ext = by_path;
  in_parallel(
      [&] {
        std::stable_sort(by_size.begin(), by_size.end(),
                         [&x](std::uint32_t a, std::uint32_t b) { return x.data_.size[a] < x.data_.size[b]; });
        std::stable_sort(by_ext.begin(), by_ext.end(),
                         [&x](std::uint32_t a, std::uint32_t b) { return x.ext(a) < x.ext(b); });
      },
      [&] {
        std::stable_sort(by_modified.begin(), by_modified.end(), [&x](std::uint32_t a, std::uint32_t b) {
          return x.data_.modified[a] < x.data_.modified[b];
        });
      });
  x.orders_[static_cast<int>(SortKey::name)] = std::move(by_name);
  x.orders_[static_cast<int>(SortKey::full_path)] = std::move(by_path);
  x.orders_[static_cast<int>(SortKey::size)] = std::move(by_size);
  x.orders_[static_cast<int>(SortKey::modified)] = std::move(by_modified);
  x.orders_[static_cast<int>(SortKey::ext)] = std::move(by_ext);
  return index;
}

void Index::build_folder_paths() const {
  const std::uint32_t n = data_.count();
  folder_path_slot_.assign(n, kNoEntry);
  folder_path_len_.assign(n, 0);
  std::string path;
  // Parents come before children, so each folder's parent path is already cached.
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!(data_.flags[i] & EntryFlags::folder)) continue;
    path.clear();
    std::uint32_t p = data_.parent[i];
    if (p != kNoEntry) {
      path.append(folder_paths_, folder_path_slot_[p], folder_path_len_[p]);
      if (path.empty() || path.back() != '/') path += '/';
    }
    path.append(name(i));
    folder_path_slot_[i] = static_cast<std::uint32_t>(folder_paths_.size());
    folder_path_len_[i] = static_cast<std::uint32_t>(path.size());
    folder_paths_.append(path);
  }
}

void Index::append_full_path(std::uint32_t i, std::string& out) const {
  std::call_once(folder_paths_once_, [this] { build_folder_paths(); });
  if (data_.flags[i] & EntryFlags::folder) {
    out.append(folder_paths_, folder_path_slot_[i], folder_path_len_[i]);
    return;
  }
  std::uint32_t p = data_.parent[i];
  out.append(folder_paths_, folder_path_slot_[p], folder_path_len_[p]);
  if (out.empty() || out.back() != '/') out += '/';
  out.append(name(i));
}

std::string Index::full_path(std::uint32_t i) const {
  std::string out;
  append_full_path(i, out);
  return out;
}

}  // namespace quillmere
