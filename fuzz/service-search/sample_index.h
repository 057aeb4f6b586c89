// A small in-memory index shared by the search fuzz targets: mixed ASCII, accented and Chinese
// names, folders and files, equal names in different folders.
#pragma once

#include <memory>

#include "index/index.h"

namespace quillmere::fuzzing {

inline std::shared_ptr<const Index> sample_index() {
  static std::shared_ptr<const Index> index = [] {
    IndexData data;
    std::uint32_t root = data.add("/srv/files", kNoEntry, 4096, 133000000000000000, true);
    std::uint32_t docs = data.add("docs", root, 4096, 133000000000000001, true);
    std::uint32_t cn = data.add("中文 资料", root, 4096, 133000000000000002, true);
    data.add("report.pdf", docs, 1000, 133000000000000003, false);
    data.add("Report-2024.PDF", docs, 2000, 133000000000000004, false);
    data.add("résumé.doc", docs, 50, 133000000000000005, false);
    data.add("my notes.txt", docs, 0, 133000000000000006, false);
    data.add("report.pdf", cn, 1000, 133000000000000003, false);
    data.add("文件.txt", cn, 6, 133000000000000007, false);
    data.add(".hidden", cn, 1, 133000000000000008, false);
    data.add("no_ext.", root, 2, 133000000000000009, false);
    return Index::build(std::move(data));
  }();
  return index;
}

}  // namespace quillmere::fuzzing
