#include "search/bulk_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmere {
namespace {

// First occurrence of needle in [s, s + n), or nullptr. On x86-64 it compares the needle's
// first and last bytes against 16 positions at a time (SSE2) and checks the middle only where
// both agree, which is several times faster than memmem for the short needles of name queries.
const char* find_bytes(const char* s, std::size_t n, const std::string& needle) {
  const std::size_t k = needle.size();
  if (k > n) return nullptr;
#if defined(__SSE2__)
  if (k >= 2) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[k - 1]);
    std::size_t i = 0;
    for (; i + k + 15 <= n; i += 16) {
      __m128i block_first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      __m128i block_last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + k - 1));
      unsigned mask = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, block_first), _mm_cmpeq_epi8(last, block_last))));
      while (mask) {
        unsigned bit = static_cast<unsigned>(std::countr_zero(mask));
        if (std::memcmp(s + i + bit + 1, needle.data() + 1, k - 2) == 0) return s + i + bit;
        mask &= mask - 1;
      }
    }
    return static_cast<const char*>(::memmem(s + i, n - i, needle.data(), k));
  }
#endif
  return static_cast<const char*>(::memmem(s, n, needle.data(), k));
}

// Sets the bit of every entry in [begin, end) whose text in the arena contains needle at a
// position accept() takes. Each hit is mapped to its entry by walking the offsets forward; hits
// that run over the entry's end are discarded.
void scan_range(const std::string& arena, const std::vector<std::uint32_t>& offsets, std::uint32_t begin,
                std::uint32_t end, const std::string& needle, const HitFilter& accept,
                std::vector<std::uint64_t>& bits) {
  const char* data = arena.data();
  std::size_t pos = offsets[begin];
  const std::size_t stop = offsets[end];
  std::uint32_t entry = begin;
  while (pos < stop) {
    const char* hit = find_bytes(data + pos, stop - pos, needle);
    if (!hit) break;
    std::size_t at = static_cast<std::size_t>(hit - data);
    while (offsets[entry + 1] <= at) ++entry;
    std::size_t entry_end = offsets[entry + 1];
    if (at + needle.size() <= entry_end &&
        accept(std::string_view(data + offsets[entry], entry_end - offsets[entry]), at - offsets[entry])) {
      bits[entry / 64] |= std::uint64_t{1} << (entry % 64);
      pos = entry_end;
    } else {
      pos = at + 1;
    }
  }
}

}  // namespace

void scan_arena(const std::string& arena, const std::vector<std::uint32_t>& offsets, const std::string& needle,
                const HitFilter& accept, std::vector<std::uint64_t>& bits, const TrigramFilter* filter) {
  if (offsets.size() < 2) return;
  const std::uint32_t n = static_cast<std::uint32_t>(offsets.size() - 1);
  std::vector<std::uint64_t> blocks;
  if (!filter || !filter->candidate_blocks(needle, blocks)) {
    parallel_blocks(n, [&](std::uint32_t begin, std::uint32_t end) {
      scan_range(arena, offsets, begin, end, needle, accept, bits);
    });
    return;
  }
  // Only the runs of candidate blocks are read; a pass over few of them stays on this thread.
  constexpr std::uint32_t kBlock = TrigramFilter::kBlockEntries;
  auto scan_candidates = [&](std::uint32_t begin, std::uint32_t end) {
    std::uint32_t b = begin / kBlock;
    const std::uint32_t last = (end + kBlock - 1) / kBlock;
    while (b < last) {
      if (!(blocks[b / 64] >> (b % 64) & 1)) {
        ++b;
        continue;
      }
      std::uint32_t run_end = b + 1;
      while (run_end < last && (blocks[run_end / 64] >> (run_end % 64) & 1)) ++run_end;
      scan_range(arena, offsets, std::max(begin, b * kBlock), std::min(end, run_end * kBlock), needle, accept, bits);
      b = run_end;
    }
  };
  std::uint64_t candidates = 0;
  for (std::uint64_t w : blocks) candidates += static_cast<std::uint64_t>(std::popcount(w));
  if (candidates * kBlock < 65536)
    scan_candidates(0, n);
  else
    parallel_blocks(n, scan_candidates);
}


void parallel_blocks(std::uint32_t count, const std::function<void(std::uint32_t, std::uint32_t)>& fn) {
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  if (count < 65536) threads = 1;
  std::uint32_t words = (count + 63) / 64;
  std::uint32_t per = (words + threads - 1) / threads;
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) {
    std::uint32_t begin = std::min(count, t * per * 64), end = std::min(count, (t + 1) * per * 64);
    if (begin < end) pool.emplace_back(fn, begin, end);
  }
  fn(0, std::min(count, per * 64));
  for (auto& th : pool) th.join();
}

}  // namespace quillmere
