// A temporary directory for one test, removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillmere::testing {

class Sandbox {
 public:
  Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-host-XXXXXX").string();
    // mkdtemp fills in the six trailing X characters of pattern in place and creates that
    // directory. That is why pattern is a named, mutable std::string and not a temporary.
    root_ = ::mkdtemp(pattern.data());
  }
  ~Sandbox() {
    // The error_code overload of remove_all keeps any failure from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  // Copying is deleted, so only one object owns the directory and removes it.
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // Writes `content` to root/relative, creating the folders on the way.
  std::filesystem::path write(const std::string& relative, const std::string& content) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    // Binary mode writes the bytes unchanged. The temporary ofstream is destroyed at the end of
    // this statement, which flushes and closes the file before write returns its path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::filesystem::path mkdir(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
    return root_ / relative;
  }

 private:
  std::filesystem::path root_;
};

}  // namespace quillmere::testing
