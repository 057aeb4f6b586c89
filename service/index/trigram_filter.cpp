/*
 * Builds one bit signature per block of entries from the hashes of every trigram in its folded
 * names, splitting the blocks among up to four threads for large inputs. Each block owns its own
 * slice of kSignatureWords words, so the threads write disjoint memory without a lock.
 * candidate_blocks keeps only the blocks whose signature has the bit of every distinct trigram of
 * the needle.
 */
#include "index/trigram_filter.h"

#include <algorithm>
#include <thread>

namespace quillmere {

TrigramFilter TrigramFilter::build(const std::string& texts, const std::vector<std::uint32_t>& offsets) {
  TrigramFilter f;
  // offsets has one more element than there are entries. 1000 entries give blocks_ = (1000 + 511)
  // / 512 = 2.
  const std::uint32_t n = offsets.empty() ? 0 : static_cast<std::uint32_t>(offsets.size() - 1);
  f.blocks_ = (n + kBlockEntries - 1) / kBlockEntries;
  f.signatures_.assign(std::size_t{f.blocks_} * kSignatureWords, 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(texts.data());
  auto fill = [&](std::uint32_t first_block, std::uint32_t end_block) {
    for (std::uint32_t b = first_block; b < end_block; ++b) {
      std::uint64_t* signature = f.signatures_.data() + std::size_t{b} * kSignatureWords;
      const std::uint32_t end = std::min(n, (b + 1) * kBlockEntries);
      for (std::uint32_t i = b * kBlockEntries; i < end; ++i) {
        // Only trigrams wholly inside one name are hashed, so a name shorter than three bytes sets
        // no bit.
        for (std::uint32_t k = offsets[i]; k + 3 <= offsets[i + 1]; ++k) {
          std::uint32_t h = hash(bytes + k);
          signature[h / 64] |= std::uint64_t{1} << (h % 64);
        }
      }
    }
  };
  // Fewer than 65536 entries use one thread. Otherwise per = ceil(blocks / threads): 300 blocks on
  // 4 threads gives per = 75, and thread t fills [75t, 75t + 75). A thread whose start is past
  // blocks_ is not started.
  const std::uint32_t threads = n < (1u << 16) ? 1 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const std::uint32_t per = (f.blocks_ + threads - 1) / threads;
  std::vector<std::thread> pool;
  for (std::uint32_t t = 1; t < threads; ++t)
    if (t * per < f.blocks_) pool.emplace_back(fill, t * per, std::min(f.blocks_, (t + 1) * per));
  fill(0, std::min(f.blocks_, per));
  for (auto& t : pool) t.join();
  return f;
}

bool TrigramFilter::candidate_blocks(std::string_view needle, std::vector<std::uint64_t>& out) const {
  if (needle.size() < 3 || blocks_ == 0) return false;
  std::vector<std::uint32_t> hashes;
  const auto* bytes = reinterpret_cast<const unsigned char*>(needle.data());
  // Duplicate hashes are removed so each distinct bit is tested once. "aaaa" gives two equal
  // trigrams.
  for (std::size_t k = 0; k + 3 <= needle.size(); ++k) hashes.push_back(hash(bytes + k));
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  // out is resized and zeroed. Block b's bit is then set only if its signature holds every hash.
  out.assign((blocks_ + 63) / 64, 0);
  for (std::uint32_t b = 0; b < blocks_; ++b) {
    const std::uint64_t* signature = signatures_.data() + std::size_t{b} * kSignatureWords;
    bool all = std::all_of(hashes.begin(), hashes.end(),
                           [signature](std::uint32_t h) { return signature[h / 64] >> (h % 64) & 1; });
    if (all) out[b / 64] |= std::uint64_t{1} << (b % 64);
  }
  return true;
}

}  // namespace quillmere
