// Pinyin spellings of Chinese names, for the "pinyin" and "pinyin_first_letter" content plugins.
// Readings are the first kMandarin value of each character in the Unicode Han database
// (/usr/share/unicode/Unihan_Readings.txt.bz2), without tone marks: 中 -> "zhong", 文 -> "wen".
// The table is read once, on first use; when the file or libbz2 is missing, no character has a
// reading and names are matched as they are.
#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Appends name with every Chinese character that has a reading replaced by its reading
// ("pinyin") or by the reading's first letter ("initials"); other characters are kept.
void append_pinyin(std::string_view name, bool initials, std::string& out);

// Number of characters with a reading (0 when the table could not be read).
std::size_t pinyin_table_size();

}  // namespace quillmere
