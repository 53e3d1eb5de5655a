/*
 * Stores image pixel bytes either in an in-memory stream or in a temporary file readable only by
 * its owner, which is unlinked when the stream is destroyed. Callers Map a byte range, receive a
 * pointer, and UnMap it when done. When the file's blocks could be reserved, the whole file is
 * mmap'ed, and writable in-range requests get pointers straight into that view. Every other
 * request gets a heap copy, filled through ReadAt and, if mapped for writing, written back through
 * WriteAt at UnMap. fMapped records the outstanding buffers; DeAllocate drops them without
 * write-back, and CopyTo flushes both sides first.
 */
#include "image/iefilebuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "image/iesettings.h"
#include "platform/sysutils.h"

namespace ie {

TIETemporaryFileStream::TIETemporaryFileStream(const std::string& folder, const std::string& Descriptor,
                                               const std::function<std::uint32_t()>& numbers) {
  // The name is kept so that the destructor can unlink the file; an empty name means there is
  // nothing to unlink.
  const TLockedFile file = CreateLockedFile(folder, Descriptor, 0600, numbers);
  fHandle = file.Handle;
  fFileName = file.FileName;
}

TIETemporaryFileStream::~TIETemporaryFileStream() {
  if (!fFileName.empty()) ::unlink(fFileName.c_str());
}

void TIETemporaryFileStream::ReadAt(std::int64_t pos, void* buffer, std::int64_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    // Each call moves at most 1 << 30 bytes, and a short read resumes at pos + done, so any count
    // is served in pieces.
    const ssize_t n = ::pread(fHandle, p + done, static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30)),
                              static_cast<off_t>(pos + done));
    // A call interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError();
    if (n == 0) break;
    done += n;
  }
  if (done < count) std::memset(p + done, 0, static_cast<std::size_t>(count - done));
}

void TIETemporaryFileStream::WriteAt(std::int64_t pos, const void* buffer, std::int64_t count) {
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fHandle, p + done, static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1 << 30)),
                               static_cast<off_t>(pos + done));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write also counts as failure; otherwise the loop would spin forever.
    if (n <= 0) throw EWriteError();
    done += n;
  }
}

TIEFileBuffer::~TIEFileBuffer() { DeAllocate(); }

bool TIEFileBuffer::AllocateFile(std::int64_t InSize, const std::string& Descriptor, bool UseDisk) {
  // The old store is released first, so any later failure leaves nothing allocated.
  DeAllocate();
  if (InSize < 0) return false;
  try {
    if (UseDisk) {
      auto file = std::make_unique<TIETemporaryFileStream>(IETempFolder(), Descriptor);
      // Reserve the blocks now, so that a full disk sends the image elsewhere
      // at allocation instead of failing a row write later. Where the file
      // system cannot reserve, a sparse size has to do.
      bool reserved = false;
      if (InSize > 0) {
        // fallocate, not posix_fallocate: no slow emulation where the file
        // system cannot reserve.
        const int err = ::fallocate(file->Handle(), 0, 0, static_cast<off_t>(InSize)) == 0 ? 0 : errno;
        // Only "unsupported" errors fall back to a sparse size, and they leave reserved false. Any
        // other error, such as a full disk, fails the allocation, and the unique_ptr deletes the
        // file.
        if (err == EOPNOTSUPP || err == ENOSYS)
          file->SetSize(InSize);
        else if (err != 0)
          return false;
        reserved = err == 0;
      }
      // Only reserved blocks are mapped: a write into a mapped hole on a
      // full disk would kill the process instead of failing a call.
      if (MapIntoMemory && reserved && static_cast<std::uint64_t>(InSize) <= SIZE_MAX) {
        void* view = ::mmap(nullptr, static_cast<std::size_t>(InSize), PROT_READ | PROT_WRITE, MAP_SHARED,
                            file->Handle(), 0);
        // A failed mmap is not an error: the buffer simply hands out copies.
        if (view != MAP_FAILED) fView = static_cast<std::uint8_t*>(view);
      }
      // fFile is a non-owning alias of the stream; the name is read before the move empties file.
      fFile = file.get();
      fFileName = file->FileName();
      fStream = std::move(file);
    } else {
      auto mem = std::make_unique<TMemoryStream>();
      mem->SetSize(InSize);
      fStream = std::move(mem);
    }
    fSize = InSize;
    return true;
  } catch (...) {
    // fSize is set briefly so that UnMapView unmaps a view with the length it was created with,
    // then reset to 0.
    fSize = InSize;
    UnMapView();
    fStream.reset();
    fFile = nullptr;
    fFileName.clear();
    fSize = 0;
    return false;
  }
}

void TIEFileBuffer::ReadAt(std::int64_t pos, void* buffer, std::int64_t count) {
  if (fView != nullptr) {
    // Example: with fSize 1000, pos 950 and count 100, n is 50 and 50 bytes are zeroed; with pos
    // past the end, n is 0 and everything is zeroed.
    const std::int64_t n = std::clamp<std::int64_t>(fSize - pos, 0, count);
    if (n > 0) std::memcpy(buffer, fView + pos, static_cast<std::size_t>(n));
    if (n < count) std::memset(static_cast<std::uint8_t*>(buffer) + n, 0, static_cast<std::size_t>(count - n));
    return;
  }
  if (fFile != nullptr) {
    fFile->ReadAt(pos, buffer, count);
    return;
  }
  fStream->SetPosition(pos);
  const std::int64_t n = fStream->Read(buffer, count);
  if (n < count) std::memset(static_cast<std::uint8_t*>(buffer) + n, 0, static_cast<std::size_t>(count - n));
}

void TIEFileBuffer::WriteAt(std::int64_t pos, const void* buffer, std::int64_t count) {
  // Only writes that lie wholly inside the view use it. A write crossing the end falls through to
  // pwrite, since fFile is set whenever fView is.
  if (fView != nullptr && count <= fSize - pos) {
    std::memcpy(fView + pos, buffer, static_cast<std::size_t>(count));
    return;
  }
  if (fFile != nullptr) {
    fFile->WriteAt(pos, buffer, count);
    return;
  }
  fStream->SetPosition(pos);
  fStream->WriteBuffer(buffer, count);
}

std::uint8_t* TIEFileBuffer::Map(std::int64_t InPos, std::int64_t InSize, TIEDataAccess DataAccess) {
  if (InPos < 0 || InSize < 0) throw EReadError();
  TMapping m;
  m.pos = InPos;
  m.size = InSize;
  m.access = DataAccess;
  // Read-only or empty requests never get the view itself, only a copy.
  if (fView != nullptr && (DataAccess & iedWrite) && InSize > 0 && InSize <= fSize - InPos) {
    m.address = fView + InPos;
  } else {
    // At least one byte is allocated, so even a size-0 request gets a distinct non-null address.
    // The memory starts uninitialised, hence the read or the memset below.
    m.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(std::max<std::int64_t>(InSize, 1)));
    if ((DataAccess & iedRead) && fStream)
      ReadAt(InPos, m.buffer.get(), InSize);
    else
      std::memset(m.buffer.get(), 0, static_cast<std::size_t>(InSize));
    m.address = m.buffer.get();
  }
  std::uint8_t* p = m.address;
  fMapped.push_back(std::move(m));
  return p;
}

void TIEFileBuffer::UnMap(std::uint8_t* buffer) {
  // The search runs newest first: two view mappings at the same InPos share an address, and the
  // latest one is released.
  for (auto it = fMapped.rbegin(); it != fMapped.rend(); ++it) {
    if (it->address != buffer) continue;
    TMapping m = std::move(*it);
    // std::next(it).base() is the forward iterator for the same element.
    fMapped.erase(std::next(it).base());
    // The mapping is moved out before writing, so its buffer is freed when m leaves scope even if
    // WriteAt throws; view mappings have no buffer to write.
    if (m.buffer && (m.access & iedWrite) && fStream) WriteAt(m.pos, m.buffer.get(), m.size);
    return;
  }
}

void TIEFileBuffer::UnMapAll() {
  while (!fMapped.empty()) UnMap(fMapped.back().address);
}

void TIEFileBuffer::DeAllocate() noexcept {
  // The file goes away with the stream, so mapped rows need no write-back.
  fMapped.clear();
  // This must run before fSize is zeroed, because UnMapView passes fSize to munmap.
  UnMapView();
  fStream.reset();
  fFile = nullptr;
  fFileName.clear();
  fSize = 0;
}

void TIEFileBuffer::UnMapView() noexcept {
  // fSize is not changed while a view exists, so this length equals the one given to mmap.
  if (fView != nullptr) ::munmap(fView, static_cast<std::size_t>(fSize));
  fView = nullptr;
}

void TIEFileBuffer::CopyTo(TIEFileBuffer& Dest, std::int64_t InPos, std::int64_t InSize) {
  if (!IsAllocated() || !Dest.IsAllocated() || InPos < 0 || InSize <= 0) return;
  // Pending copies are flushed on both sides, so reads see the latest bytes and a later UnMap on
  // Dest cannot overwrite what was copied.
  UnMapAll();
  Dest.UnMapAll();
  // The copy moves 1 MiB at a time: 3.5 MiB takes three full chunks and one half chunk.
  constexpr std::int64_t kChunk = 1048576;
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(InSize, kChunk)));
  for (std::int64_t done = 0; done < InSize;) {
    const std::int64_t n = std::min(InSize - done, kChunk);
    ReadAt(InPos + done, chunk.data(), n);
    Dest.WriteAt(InPos + done, chunk.data(), n);
    done += n;
  }
}

}  // namespace ie
