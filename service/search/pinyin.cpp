/*
 * Builds a table from Han code points to toneless lower-case Mandarin spellings, read from the
 * compressed Unihan readings file, and rewrites names with it. decompress_file loads libbz2 at run
 * time through dlopen and inflates each concatenated bzip2 stream in turn. load_readings parses
 * the kMandarin lines into Reading records sorted by code point. readings() builds that table once
 * under std::call_once, so threads that ask first together share one load. append_pinyin
 * binary-searches the table for each code point, so a failed load just leaves every character as
 * it is.
 */
#include "search/pinyin.h"

#include <bzlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "index/text_fold.h"

namespace quillmere {
namespace {

constexpr const char* kReadingsFile = "/usr/share/unicode/Unihan_Readings.txt.bz2";

struct Reading {
  char32_t cp;
  char spelling[8];  // toneless, lower case; the longest reading ("zhuang", "chuang") has 6 letters
};

// libbz2 is loaded when the readings are first needed, so the service carries no link-time
// dependency for a file only the pinyin plugins read.
struct Bz2 {
  // Resolved symbols stay null until the constructor finds them; ok() needs all three.
  void* handle = nullptr;
  decltype(&BZ2_bzDecompressInit) init = nullptr;
  decltype(&BZ2_bzDecompress) decompress = nullptr;
  decltype(&BZ2_bzDecompressEnd) end = nullptr;

  Bz2() {
    // The names are tried in order and the first that opens is kept.
    for (const char* name : {"libbz2.so.1.0", "libbz2.so.1", "libbz2.so"}) {
      handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (handle) break;
    }
    // Without a handle every pointer stays null, ok() is false and decompress_file returns "".
    if (!handle) return;
    init = reinterpret_cast<decltype(init)>(::dlsym(handle, "BZ2_bzDecompressInit"));
    decompress = reinterpret_cast<decltype(decompress)>(::dlsym(handle, "BZ2_bzDecompress"));
    end = reinterpret_cast<decltype(end)>(::dlsym(handle, "BZ2_bzDecompressEnd"));
  }
  bool ok() const { return init && decompress && end; }
};

// Whole decompressed file, or "" on any failure. Concatenated bzip2 streams are read in turn.
std::string decompress_file(const char* path) {
  // A function-local static, so dlopen runs only on the first call; the handle is never closed.
  static Bz2 bz2;
  if (!bz2.ok()) return {};
  FILE* f = std::fopen(path, "rb");
  if (!f) return {};
  std::string compressed;
  // This 64 KiB buffer serves first for reading the file, then as the output window for each
  // decompression step.
  char buf[1 << 16];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) compressed.append(buf, got);
  std::fclose(f);

  std::string out;
  std::size_t offset = 0;
  while (offset < compressed.size()) {
    bz_stream stream{};
    if (bz2.init(&stream, 0, 0) != BZ_OK) return {};
    stream.next_in = compressed.data() + offset;
    stream.avail_in = static_cast<unsigned>(compressed.size() - offset);
    int rc = BZ_OK;
    // BZ_OK means more output may follow; BZ_STREAM_END ends one stream and any other code is an
    // error.
    while (rc == BZ_OK) {
      stream.next_out = buf;
      stream.avail_out = sizeof buf;
      rc = bz2.decompress(&stream);
      out.append(buf, sizeof buf - stream.avail_out);
    }
    // Moves offset past the bytes this stream consumed, so the next pass starts at the next
    // concatenated stream.
    offset = compressed.size() - stream.avail_in;
    bz2.end(&stream);
    // Any stream that fails discards everything, so a partial table is never built from a damaged
    // file.
    if (rc != BZ_STREAM_END) return {};
  }
  return out;
}

std::vector<Reading> load_readings() {
  std::vector<Reading> table;
  std::string text = decompress_file(kReadingsFile);
  std::string_view all(text);
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t eol = all.find('\n', pos);
    // A last line without a line feed still becomes a line, and pos then jumps to the end.
    std::string_view line = all.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? all.size() : eol + 1;
    // U+4E2D<TAB>kMandarin<TAB>zhōng zhòng
    if (!line.starts_with("U+")) continue;
    std::size_t tab1 = line.find('\t');
    // Only kMandarin fields are kept; every other field of the database is skipped.
    if (tab1 == std::string_view::npos || line.compare(tab1 + 1, 10, "kMandarin\t") != 0) continue;
    char32_t cp = 0;
    // Parses the hex digits between "U+" and the tab; c | 0x20 lower-cases A to F. For "4E2D": 4,
    // 0x4E, 0x4E2, 0x4E2D.
    for (char c : line.substr(2, tab1 - 2)) cp = cp * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    // tab1 + 11 skips the tab plus the 10 characters of "kMandarin\t".
    std::string_view value = line.substr(tab1 + 11);
    // Only the first of several space-separated readings is kept.
    value = value.substr(0, value.find(' '));
    // Folding drops the tone marks and lower-cases the reading, e.g. "zhōng" becomes "zhong".
    std::string spelling = text::folded(value, text::kLower | text::kStripMarks);
    // At most 7 letters fit, so the zero-filled array keeps a terminating zero after the copy.
    if (spelling.empty() || spelling.size() >= sizeof(Reading::spelling)) continue;
    Reading r{cp, {}};
    std::copy(spelling.begin(), spelling.end(), r.spelling);
    table.push_back(r);
  }
  // Sorted by code point so append_pinyin can use lower_bound.
  std::sort(table.begin(), table.end(), [](const Reading& a, const Reading& b) { return a.cp < b.cp; });
  return table;
}

const std::vector<Reading>& readings() {
  static std::once_flag once;
  static std::vector<Reading> table;
  // If the load fails the table stays empty and call_once never retries it.
  std::call_once(once, [] { table = load_readings(); });
  return table;
}

}  // namespace

void append_pinyin(std::string_view name, bool initials, std::string& out) {
  const auto& table = readings();
  std::size_t i = 0;
  while (i < name.size()) {
    std::size_t begin = i;
    // next_code_point advances i past one code point; begin keeps its start so unmatched bytes are
    // copied unchanged.
    char32_t cp = text::next_code_point(name, i);
    if (text::is_han(cp)) {
      auto it = std::lower_bound(table.begin(), table.end(), cp, [](const Reading& r, char32_t v) { return r.cp < v; });
      if (it != table.end() && it->cp == cp) {
        if (initials)
          out += it->spelling[0];
        else
          out += it->spelling;
        // Skips copying the original bytes of a character that was replaced.
        continue;
      }
    }
    out.append(name, begin, i - begin);
  }
}

// Calling this triggers the one-time load if it has not happened yet.
std::size_t pinyin_table_size() { return readings().size(); }

}  // namespace quillmere
