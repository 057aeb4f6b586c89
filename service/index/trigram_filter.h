// A coarse trigram filter over the folded names: which blocks of entries may hold a text.
//
// Entries are grouped in blocks of kBlockEntries consecutive entries. For every three-byte run
// (trigram) of every folded name, the filter sets the block's bit in the row the trigram hashes
// to. A needle of three or more bytes can then only occur in a block whose bit is set in the row
// of each of its trigrams: ANDing a few rows (a few hundred bytes each) rules out almost every
// block for a rare word before any name is read. Bits are never wrong the other way, so a block
// left out never holds the needle; a block kept may not (hash collisions).
//
// Memory: kSignatureBits per block, i.e. 2 bytes per entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

class TrigramFilter {
 public:
  static constexpr std::uint32_t kBlockEntries = 512;
  static constexpr std::uint32_t kHashBits = 13;
  static constexpr std::uint32_t kSignatureBits = 1u << kHashBits;
  static constexpr std::uint32_t kSignatureWords = kSignatureBits / 64;

  TrigramFilter() = default;
  // texts holds the folded names back to back; entry i spans [offsets[i], offsets[i + 1]).
  static TrigramFilter build(const std::string& texts, const std::vector<std::uint32_t>& offsets);

  std::uint32_t block_count() const { return blocks_; }
  // Sets bit b of out (sized (block_count() + 63) / 64) for every block that may hold needle.
  // False, leaving out untouched, when the needle is too short to narrow anything.
  bool candidate_blocks(std::string_view needle, std::vector<std::uint64_t>& out) const;

  std::size_t memory_bytes() const { return signatures_.capacity() * sizeof(std::uint64_t); }

 private:
  static std::uint32_t hash(const unsigned char* p) {
    std::uint32_t t = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    return (t * 0x9E3779B1u) >> (32 - kHashBits);
  }

  std::uint32_t blocks_ = 0;
  std::vector<std::uint64_t> signatures_;  // block b: [b * kSignatureWords, (b + 1) * kSignatureWords)
};

}  // namespace quillmere
