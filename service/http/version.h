/*
 * Version string answered by /api/ver.
 */
#pragma once

namespace quillmere {
inline constexpr const char* kServiceVersion = "0.1.0";
}
