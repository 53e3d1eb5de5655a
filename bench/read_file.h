// A whole file read with plain system calls, for the benchmarks: to warm
// the page cache, and as part of the floors.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ie::bench {

// Into `buf`, whose memory is kept when the size does not change, so that a
// loop of reads does not count the allocation's page faults.
inline void ReadInto(const std::string& path, std::vector<std::uint8_t>& buf) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    buf.clear();
    return;
  }
  buf.resize(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)));
  ::lseek(fd, 0, SEEK_SET);
  std::size_t done = 0;
  while (done < buf.size()) {
    const ssize_t n = ::read(fd, buf.data() + done, buf.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buf.resize(done);
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> buf;
  ReadInto(path, buf);
  return buf;
}

}  // namespace ie::bench
