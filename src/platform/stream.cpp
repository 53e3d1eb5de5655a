/*
 * Implements the three streams. TStream's whole-transfer and copy helpers sit on the virtual Read,
 * Write and Seek, which TMemoryStream answers from a byte vector and THandleStream from a file
 * descriptor. The virtual methods report short transfers as counts; only ReadBuffer and
 * WriteBuffer turn them into EReadError or EWriteError.
 */
#include "platform/stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/sysutils.h"

namespace ie {

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  if (count > 0 && Read(buffer, count) != count) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Count 0 rewinds the source first, so bytes before its position are copied too.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int64_t kChunk = 1 << 20;
  // At most one 1 MiB buffer is held, however large the copy. A short read throws out of the loop
  // after the earlier chunks have been written.
  std::vector<std::uint8_t> buf(static_cast<size_t>(std::min(count, kChunk)));
  std::int64_t done = 0;
  while (done < count) {
    const std::int64_t n = std::min(count - done, kChunk);
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const std::int64_t size = Size();
  // A Seek may leave the position past the end; reading there gives 0.
  if (count <= 0 || fPos >= size) return 0;
  const std::int64_t n = std::min(count, size - fPos);
  std::memcpy(buffer, fData.data() + fPos, static_cast<size_t>(n));
  fPos += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::int64_t end = fPos + count;
  // Writing past the end grows the vector, and any gap between the old end and the position is
  // filled with zero bytes.
  if (end > Size()) fData.resize(static_cast<size_t>(end));
  std::memcpy(fData.data() + fPos, buffer, static_cast<size_t>(count));
  fPos = end;
  return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = fPos;
  if (origin == TSeekOrigin::soEnd) base = Size();
  std::int64_t pos = 0;
  // A sum beyond the int64 range saturates instead of wrapping. A negative result is then clamped
  // to 0, and a position past the end is kept.
  if (__builtin_add_overflow(base, offset, &pos)) pos = offset < 0 ? 0 : INT64_MAX;
  fPos = std::max<std::int64_t>(pos, 0);
  return fPos;
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  fData.resize(static_cast<size_t>(std::max<std::int64_t>(newSize, 0)));
  // Shrinking below the position pulls it back to the new end.
  fPos = std::min(fPos, Size());
}

THandleStream::~THandleStream() {
  if (fHandle >= 0) ::close(fHandle);
}

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  auto* p = static_cast<std::uint8_t*>(buffer);
  while (done < count) {
    // Each call asks for at most 1 GiB and EINTR retries. End of file or any other error ends the
    // loop with the bytes read so far.
    const ssize_t n = ::read(fHandle, p + done, static_cast<size_t>(std::min<std::int64_t>(count - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fHandle, p + done, static_cast<size_t>(std::min<std::int64_t>(count - done, 1 << 30)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == TSeekOrigin::soCurrent) whence = SEEK_CUR;
  if (origin == TSeekOrigin::soEnd) whence = SEEK_END;
  off_t r = ::lseek(fHandle, offset, whence);
  // lseek refuses a negative result, so a seek before the start goes to 0 instead. Any other
  // failure reports position 0.
  if (r < 0 && offset < 0) r = ::lseek(fHandle, 0, SEEK_SET);  // before the start: clamp
  return r < 0 ? 0 : static_cast<std::int64_t>(r);
}

std::int64_t THandleStream::Size() {
  struct stat st {};
  if (::fstat(fHandle, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

void THandleStream::SetSize(std::int64_t newSize) {
  if (::ftruncate(fHandle, std::max<std::int64_t>(newSize, 0)) != 0) throw EWriteError();
}

}  // namespace ie
