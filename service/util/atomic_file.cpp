/*
 * Writes a file by replacing it whole, using a temporary file beside the target. Fd closes a
 * descriptor on scope exit unless it was released, and Cleanup unlinks the temporary file unless
 * the rename succeeded. The steps run in a fixed order: read the old mode, create the temporary
 * file, write everything, set the mode, fsync, close, rename, then a best-effort fsync of the
 * directory.
 */
#include "util/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace quillmere {
namespace {

// Reads errno at the moment of the throw, so nothing may run between the failing call and this
// one.
[[noreturn]] void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over so the destructor does not close it a second time after an explicit
  // close.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view contents) {
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : ".";
  // A hidden name in the same directory keeps the rename within one file system.
  std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();

  mode_t mode = 0600;
  struct stat st {};
  // & 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits; if
  // stat fails, 0600 stays.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  // mkostemp overwrites the XXXXXX in temp in place, so Cleanup unlinks the actual name created.
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) throw_errno("cannot create a temporary file next to " + path.string());
  bool done = false;
  struct Cleanup {
    const std::string& name;
    const bool& done;
    ~Cleanup() {
      if (!done) ::unlink(name.c_str());
    }
  } cleanup{temp, done};

  const char* data = contents.data();
  size_t left = contents.size();
  // Short writes are continued and EINTR is retried; any other error throws.
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno("cannot write " + temp);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fchmod(fd.get(), mode) != 0) throw_errno("cannot set the mode of " + temp);
  if (::fsync(fd.get()) != 0) throw_errno("cannot flush " + temp);
  if (::close(fd.release()) != 0) throw_errno("cannot close " + temp);
  if (::rename(temp.c_str(), path.c_str()) != 0) throw_errno("cannot replace " + path.string());
  // Set only after the rename, since the temporary name no longer exists once it has succeeded.
  done = true;

  Fd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failure to open or sync the directory is ignored.
  if (dir_fd.get() >= 0) ::fsync(dir_fd.get());
}

}  // namespace quillmere
