#include "index/index.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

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

Index::Index() : folded_offset_{0}, cache_(std::make_unique<MatchCache>()) {}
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

// The entries of `in` stably sorted by key_of(entry): a least-significant-digit radix sort in
// 16-bit digits, skipping the digits all keys share (the high digits of sizes and times).
template <typename KeyOf>
std::vector<std::uint32_t> stable_sorted_by_key(const std::vector<std::uint32_t>& in, KeyOf key_of) {
  const std::size_t n = in.size();
  std::vector<std::uint64_t> keys(n), keys_out(n);
  std::vector<std::uint32_t> entries(in), entries_out(n);
  for (std::size_t k = 0; k < n; ++k) keys[k] = key_of(in[k]);
  std::vector<std::uint32_t> count(1 << 16);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    for (std::uint64_t key : keys) ++count[(key >> shift) & 0xFFFF];
    if (n == 0 || count[(keys[0] >> shift) & 0xFFFF] == n) continue;  // every key has this digit
    std::uint32_t sum = 0;
    for (auto& c : count) sum += std::exchange(c, sum);
    for (std::size_t k = 0; k < n; ++k) {
      std::uint32_t slot = count[(keys[k] >> shift) & 0xFFFF]++;
      keys_out[slot] = keys[k];
      entries_out[slot] = entries[k];
    }
    keys.swap(keys_out);
    entries.swap(entries_out);
  }
  return entries;
}

// The first 8 bytes of s from `from` as a big-endian number, zero-padded: comparing keys compares
// those bytes as unsigned characters, as string comparison does.
std::uint64_t prefix_key(std::string_view s, std::size_t from = 0) {
  std::uint64_t key = 0;
  for (std::size_t k = from; k < from + 8; ++k) key = (key << 8) | (k < s.size() ? static_cast<unsigned char>(s[k]) : 0u);
  return key;
}

}  // namespace

std::shared_ptr<const Index> Index::build(IndexData data) {
  auto index = std::shared_ptr<Index>(new Index());
  Index& x = *index;
  const std::uint32_t n = data.count();
  x.data_ = std::move(data);
  // The walk grew these by doubling; a snapshot lives long, so give the slack back.
  x.data_.names.shrink_to_fit();
  x.data_.name_offset.shrink_to_fit();
  x.data_.parent.shrink_to_fit();
  x.data_.size.shrink_to_fit();
  x.data_.modified.shrink_to_fit();
  x.data_.flags.shrink_to_fit();

  x.folded_.reserve(x.data_.names.size());
  x.folded_offset_.reserve(n + 1);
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

  // Sorting works on (8-byte key, entry) pairs: the key is the first bytes of the text in
  // big-endian order, so most comparisons never touch the arena.
  struct Keyed {
    std::uint64_t key, key2;  // bytes 0-7 and 8-15 of the folded name
    std::uint32_t entry;
  };
  std::vector<Keyed> keyed(n);
  for (std::uint32_t i = 0; i < n; ++i) keyed[i] = {prefix_key(x.folded_name(i)), prefix_key(x.folded_name(i), 8), i};
  x.folded_.shrink_to_fit();
  x.trigram_filter_ = TrigramFilter::build(x.folded_, x.folded_offset_);

  auto name_less = [&x](const Keyed& a, const Keyed& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.key2 != b.key2) return a.key2 < b.key2;
    int c = x.folded_name(a.entry).compare(x.folded_name(b.entry));
    if (c != 0) return c < 0;
    c = x.name(a.entry).compare(x.name(b.entry));
    return c != 0 ? c < 0 : a.entry < b.entry;
  };
  // All entries by name; sorted in two halves on two threads, then merged.
  auto mid = keyed.begin() + n / 2;
  in_parallel([&] { std::sort(keyed.begin(), mid, name_less); }, [&] { std::sort(mid, keyed.end(), name_less); });
  std::inplace_merge(keyed.begin(), mid, keyed.end(), name_less);
  std::vector<std::uint32_t> by_name(n);
  for (std::uint32_t k = 0; k < n; ++k) by_name[k] = keyed[k].entry;
  keyed = {};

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

  // Size, modified and extension: sorted by (value, full path rank). A stable sort of by_path
  // (already in rank order) by the value alone gives exactly that.
  std::vector<std::uint32_t> by_size, by_modified, by_ext;
  auto signed_key = [](std::int64_t v) { return static_cast<std::uint64_t>(v) ^ 0x8000000000000000ull; };
  in_parallel(
      [&] {
        by_size = stable_sorted_by_key(by_path, [&](std::uint32_t i) { return signed_key(x.data_.size[i]); });
        // Extensions: the first 8 bytes decide; a run of equal keys with a longer extension in it
        // is put in full order, stably.
        auto ext_key = [&](std::uint32_t i) { return prefix_key(x.ext(i)); };
        by_ext = stable_sorted_by_key(by_path, ext_key);
        for (std::size_t a = 0; a < by_ext.size();) {
          std::size_t b = a + 1;
          const std::uint64_t key = ext_key(by_ext[a]);
          bool longer = x.ext(by_ext[a]).size() > 8;
          while (b < by_ext.size() && ext_key(by_ext[b]) == key) longer |= x.ext(by_ext[b++]).size() > 8;
          if (longer)
            std::stable_sort(by_ext.begin() + a, by_ext.begin() + b,
                             [&x](std::uint32_t l, std::uint32_t r) { return x.ext(l) < x.ext(r); });
          a = b;
        }
      },
      [&] {
        by_modified = stable_sorted_by_key(by_path, [&](std::uint32_t i) { return signed_key(x.data_.modified[i]); });
      });
  x.searchable_.assign((n + 63) / 64, 0);
  for (std::uint32_t i = 0; i < n; ++i)
    if (!(x.data_.flags[i] & EntryFlags::root)) x.searchable_[i / 64] |= std::uint64_t{1} << (i % 64);
  x.orders_[static_cast<int>(SortKey::name)] = std::move(by_name);
  x.orders_[static_cast<int>(SortKey::full_path)] = std::move(by_path);
  x.orders_[static_cast<int>(SortKey::size)] = std::move(by_size);
  x.orders_[static_cast<int>(SortKey::modified)] = std::move(by_modified);
  x.orders_[static_cast<int>(SortKey::ext)] = std::move(by_ext);
  x.path_rank_ = std::move(rank);
  return index;
}

bool Index::precedes(SortKey key, std::uint32_t a, std::uint32_t b) const {
  auto by_rank = [this](std::uint32_t l, std::uint32_t r) { return path_rank_[l] < path_rank_[r]; };
  switch (key) {
    case SortKey::name: {
      if (int c = folded_name(a).compare(folded_name(b))) return c < 0;
      if (int c = name(a).compare(name(b))) return c < 0;
      return by_rank(a, b);
    }
    case SortKey::full_path:
      return by_rank(a, b);
    case SortKey::size:
      return size(a) != size(b) ? size(a) < size(b) : by_rank(a, b);
    case SortKey::modified:
      return modified(a) != modified(b) ? modified(a) < modified(b) : by_rank(a, b);
    case SortKey::ext: {
      if (int c = ext(a).compare(ext(b))) return c < 0;
      return by_rank(a, b);
    }
  }
  return false;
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
  // Walks the parents rather than using the folder path cache, so answering a page of rows
  // does not build the cache (only matching against full paths needs it).
  std::uint32_t chain[512];
  std::size_t depth = 0;
  for (std::uint32_t at = i; at != kNoEntry && depth < std::size(chain); at = data_.parent[at]) chain[depth++] = at;
  if (depth == std::size(chain)) {
    std::string out;
    append_full_path(i, out);
    return out;
  }
  std::string out(name(chain[depth - 1]));
  for (std::size_t k = depth - 1; k-- > 0;) {
    if (out.empty() || out.back() != '/') out += '/';
    out.append(name(chain[k]));
  }
  return out;
}

}  // namespace quillmere
