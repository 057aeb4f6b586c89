#pragma once

#include <string>
#include <string_view>

namespace quillmere {

// Media type for serving a file, chosen from its name. Text and source code are
// "text/plain; charset=utf-8"; HTML is served as plain text too, so a downloaded page can
// never run as a page of the service's own origin. Unknown names get
// "application/octet-stream".
std::string content_type_for(std::string_view file_name);

// The lower-case extension of a file name ("gz" for a.tar.gz), or the whole lower-case name
// when it has no dot ("makefile"); a leading dot alone does not start an extension.
std::string type_key(std::string_view file_name);

}  // namespace quillmere
