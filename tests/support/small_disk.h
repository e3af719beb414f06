// A small file system of the test's own: a tmpfs of a given size mounted on a folder in the test's
// temporary folder and unmounted at the end, to fill for real. Mounting needs root; a test that cannot
// mount says why and skips.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace varno::test {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// A tmpfs of `size` bytes mounted on a folder of its own, unmounted at the end.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, std::uint64_t size) : at_(at) {
    std::filesystem::create_directories(at_);
    std::string options = "size=" + std::to_string(size) + ",mode=0700";
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0)
      mounted_ = true;
    else
      why_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::filesystem::path& path() const { return at_; }
  std::uint64_t available() const { return std::filesystem::space(at_).available; }

  // Leaves `free_bytes` free, give or take a page, with a file of the owner's that takes the rest.
  void leave_free(std::uint64_t free_bytes) {
    std::filesystem::remove(filler());
    const std::uint64_t now = available();
    ASSERT_GT(now, free_bytes) << "the disk is smaller than the case needs";
    int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::posix_fallocate(fd, 0, static_cast<off_t>(now - free_bytes)), 0);
    ::close(fd);
  }
  // Takes every byte that is left.
  void fill_up() {
    leave_free(64 * 1024);
    int fd = ::open(filler().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const std::string byte(1, 'x');
    while (::write(fd, byte.data(), 1) > 0) {
    }
    ::close(fd);
  }
  void make_room() { std::filesystem::remove(filler()); }
  std::filesystem::path filler() const { return at_ / "owners-video.mkv"; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace varno::test
