// Whole-index passes used by the matcher: substring search over all names back to back, and
// splitting a pass over entries between threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "index/trigram_filter.h"

namespace quillmere {

// Decides whether a hit at pos in an entry's text counts.
using HitFilter = std::function<bool(std::string_view text, std::size_t pos)>;

// Sets bit i of bits for every entry i whose text in the arena (texts back to back, entry i at
// [offsets[i], offsets[i+1])) contains needle at a position accept() takes. The pass is split
// between threads on 64-entry boundaries, so no two threads write the same word of bits. With a
// filter built over the same arena, only the blocks of entries it keeps for the needle are read.
void scan_arena(const std::string& arena, const std::vector<std::uint32_t>& offsets, const std::string& needle,
                const HitFilter& accept, std::vector<std::uint64_t>& bits, const TrigramFilter* filter = nullptr);

// Runs fn(begin, end) over [0, count) split into blocks of whole 64-entry words, on up to
// hardware_concurrency (at most 4) threads; small counts run on the calling thread.
void parallel_blocks(std::uint32_t count, const std::function<void(std::uint32_t, std::uint32_t)>& fn);

}  // namespace quillmere
