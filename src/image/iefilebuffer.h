// The file location of the image container: pixel bytes in a temporary file,
// handed out as buffers that are read on Map and written back on UnMap.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/ietypes.h"
#include "platform/stream.h"
#include "platform/temp_files.h"

namespace ie {

// A temporary file created afresh (never an existing name, never through a
// link), readable by its owner only, deleted when the stream goes. It is
// locked (flock) for as long as it is open, so that a file left behind by a
// process that was killed can be told from one in use.
class TIETemporaryFileStream : public THandleStream {
 public:
  // Creates "<folder>/<Descriptor>-XXXXXXXX.tmp" with eight random upper-case
  // hexadecimal digits, drawing a new name while one exists. Raises
  // EFCreateError when no file can be created. `numbers` draws the numbers
  // (0 .. 2147483646); by default a random source.
  TIETemporaryFileStream(const std::string& folder, const std::string& Descriptor,
                         const std::function<std::uint32_t()>& numbers = {});
  ~TIETemporaryFileStream() override;

  const std::string& FileName() const { return fFileName; }

  // Whole transfers at a position, without moving the stream position.
  // A read past the end gives zeros. Raise EReadError / EWriteError.
  void ReadAt(std::int64_t pos, void* buffer, std::int64_t count);
  void WriteAt(std::int64_t pos, const void* buffer, std::int64_t count);

 private:
  std::string fFileName;
};

class TIEFileBuffer {
 public:
  TIEFileBuffer() = default;
  ~TIEFileBuffer();
  TIEFileBuffer(const TIEFileBuffer&) = delete;
  TIEFileBuffer& operator=(const TIEFileBuffer&) = delete;

  // A fresh store of InSize bytes: a temporary file in IETempFolder() when
  // UseDisk, else memory. False, with nothing allocated, on any failure.
  bool AllocateFile(std::int64_t InSize, const std::string& Descriptor, bool UseDisk);
  // A buffer of InSize bytes; with iedRead it holds the stored bytes at InPos
  // (zeros beyond the end of the store). Raises EReadError when the file
  // cannot be read.
  //
  // A file whose blocks could be reserved is mapped into memory, and a
  // writable range inside it is handed out as the mapped bytes themselves:
  // no copy and no system call per row, and what is written there is in the
  // file at once. Every other buffer is a private copy that reaches the file
  // at UnMap, and only when mapped with iedWrite.
  std::uint8_t* Map(std::int64_t InPos, std::int64_t InSize, TIEDataAccess DataAccess);
  // Writes the buffer back when it is a private copy mapped with iedWrite,
  // then releases it. An unknown buffer is ignored. Raises EWriteError when
  // the write fails (the buffer is released all the same).
  void UnMap(std::uint8_t* buffer);
  // UnMap of every buffer, the most recent first.
  void UnMapAll();
  bool IsAllocated() const { return fStream != nullptr; }
  // Releases the buffers without writing them back and deletes the file.
  void DeAllocate() noexcept;
  // Copies InSize bytes at InPos into Dest at the same position.
  void CopyTo(TIEFileBuffer& Dest, std::int64_t InPos, std::int64_t InSize);

  // False keeps every buffer a private copy, as on file systems that cannot
  // reserve blocks; applies from the next AllocateFile.
  bool MapIntoMemory = true;
  bool IsMapped() const { return fView != nullptr; }

  // Full path of the temporary file; empty when in memory or not allocated.
  const std::string& FileName() const { return fFileName; }
  std::int64_t Size() const { return fSize; }
  std::size_t MappedCount() const { return fMapped.size(); }

 private:
  struct TMapping {
    std::int64_t pos = 0, size = 0;
    std::uint8_t* address = nullptr;           // what Map returned
    std::unique_ptr<std::uint8_t[]> buffer;  // the private copy, if any
    TIEDataAccess access = 0;
  };
  void UnMapView() noexcept;
  void ReadAt(std::int64_t pos, void* buffer, std::int64_t count);
  void WriteAt(std::int64_t pos, const void* buffer, std::int64_t count);

  std::unique_ptr<TStream> fStream;
  TIETemporaryFileStream* fFile = nullptr;  // fStream when it is on disk
  std::string fFileName;
  std::int64_t fSize = 0;
  std::uint8_t* fView = nullptr;  // the whole file mapped, when it could be
  std::vector<TMapping> fMapped;
};

}  // namespace ie
