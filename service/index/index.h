// Index: an immutable, compact snapshot of every file and folder under the indexed roots.
//
// Layout: entry i has its name in one shared arena (names_), a parent link (full paths are
// built on demand by walking parents), size, FILETIME ticks and flags. Each root folder is an
// entry too, named by its absolute path and flagged as a root; roots are never search results.
// Five precomputed orders (permutations of the searchable entries) let a query walk the
// requested sort order and stop as soon as it has its window.
//
// Orders, all ascending; a descending query walks them backwards (exact reverse):
//   full_path: component by component (a folder comes right before its contents; siblings by
//              name as below), i.e. a depth-first walk of the tree.
//   name:      case-folded name, then the raw bytes; ties by full_path order.
//   size, modified: the number; ties by full_path order.
//   ext:       the lower-case extension ("" first); ties by full_path order.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/trigram_filter.h"

namespace quillmere {

enum class SortKey { name, full_path, size, modified, ext };
inline constexpr int kSortKeyCount = 5;
inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

// FILETIME ticks: 100 ns units since 1601-01-01 00:00 UTC.
std::int64_t filetime_from_unix(std::int64_t seconds, std::int64_t nanoseconds);

struct EntryFlags {
  static constexpr std::uint8_t folder = 1;
  static constexpr std::uint8_t root = 2;
  static constexpr std::uint8_t non_ascii = 4;  // the name has bytes >= 0x80
  static constexpr std::uint8_t han = 8;        // the name has CJK ideographs (pinyin applies)
};

// Mutable entry table that the scanner fills and Index::build freezes.
struct IndexData {
  std::string names;                        // all names, back to back
  std::vector<std::uint32_t> name_offset;   // entry i's name is names[name_offset[i], name_offset[i+1])
  std::vector<std::uint32_t> parent;        // kNoEntry for roots
  std::vector<std::int64_t> size;
  std::vector<std::int64_t> modified;       // FILETIME ticks
  std::vector<std::uint8_t> flags;

  IndexData() { name_offset.push_back(0); }
  std::uint32_t count() const { return static_cast<std::uint32_t>(parent.size()); }
  std::string_view name(std::uint32_t i) const {
    return std::string_view(names).substr(name_offset[i], name_offset[i + 1] - name_offset[i]);
  }
  // Appends an entry and returns its number. A root has parent kNoEntry and its absolute path as
  // name; every other entry's parent must already be present.
  std::uint32_t add(std::string_view name, std::uint32_t parent, std::int64_t size,
                    std::int64_t modified, bool folder);
};

struct MatchCache;

class Index {
 public:
  Index();  // empty
  ~Index();
  // Freezes data: folds names, computes the extension of every file and the five orders.
  // Entries must list every parent before its children.
  static std::shared_ptr<const Index> build(IndexData data);

  std::uint32_t entry_count() const { return data_.count(); }  // roots included
  std::uint32_t searchable_count() const { return static_cast<std::uint32_t>(orders_[0].size()); }

  std::string_view name(std::uint32_t i) const { return data_.name(i); }
  // Lower-case, diacritics removed (see text_fold.h); what case-insensitive matching sees.
  std::string_view folded_name(std::uint32_t i) const {
    return std::string_view(folded_).substr(folded_offset_[i], folded_offset_[i + 1] - folded_offset_[i]);
  }
  // Text after the last dot of a file's name, folded like folded_name() (lower case, no
  // diacritics); "" for folders, for names without a dot and for names ending in one.
  std::string_view ext(std::uint32_t i) const;
  std::uint32_t parent(std::uint32_t i) const { return data_.parent[i]; }
  std::int64_t size(std::uint32_t i) const { return data_.size[i]; }
  std::int64_t modified(std::uint32_t i) const { return data_.modified[i]; }
  std::uint8_t flags(std::uint32_t i) const { return data_.flags[i]; }
  bool is_folder(std::uint32_t i) const { return data_.flags[i] & EntryFlags::folder; }
  bool is_root(std::uint32_t i) const { return data_.flags[i] & EntryFlags::root; }

  std::string full_path(std::uint32_t i) const;
  // Appends entry i's full path to out; faster than full_path() when called for many entries
  // because the paths of all folders are cached on first use (about 14 bytes per entry).
  void append_full_path(std::uint32_t i, std::string& out) const;

  // Bit i set for every entry that is not a root.
  const std::vector<std::uint64_t>& searchable_bits() const { return searchable_; }

  std::span<const std::uint32_t> order(SortKey key) const { return orders_[static_cast<int>(key)]; }
  // Whether searchable entry a comes before b in order(key): the same comparison the orders
  // were sorted with, for putting a few entries in order without walking a whole order.
  bool precedes(SortKey key, std::uint32_t a, std::uint32_t b) const;

  // Arenas for scans over all names at once: names back to back, entry i spanning
  // [offsets[i], offsets[i+1]). A hit must be checked against the entry's end. Raw and folded.
  const std::string& names_arena() const { return data_.names; }
  const std::vector<std::uint32_t>& name_offsets() const { return data_.name_offset; }
  const std::string& folded_arena() const { return folded_; }
  const std::vector<std::uint32_t>& folded_offsets() const { return folded_offset_; }
  // Which blocks of entries may hold a given text in their folded names.
  const TrigramFilter& trigram_filter() const { return trigram_filter_; }

  const IndexData& data() const { return data_; }
  MatchCache& match_cache() const { return *cache_; }

 private:
  void build_folder_paths() const;

  IndexData data_;
  std::string folded_;
  std::vector<std::uint32_t> folded_offset_;
  std::vector<std::uint8_t> ext_length_;  // bytes of the extension at the end of the name, 0: none
  std::vector<std::uint32_t> orders_[kSortKeyCount];
  std::vector<std::uint32_t> path_rank_;  // position of every entry in a depth-first walk by name
  TrigramFilter trigram_filter_;
  std::vector<std::uint64_t> searchable_;

  mutable std::once_flag folder_paths_once_;
  mutable std::string folder_paths_;                 // full paths of folders, back to back
  mutable std::vector<std::uint32_t> folder_path_slot_;  // per entry: offset into folder_paths_
  mutable std::vector<std::uint32_t> folder_path_len_;
  std::unique_ptr<MatchCache> cache_;
};

}  // namespace quillmere
