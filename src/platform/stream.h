// Byte streams: the abstract stream the decoder, the settings record and the
// file buffer read and write through, a memory stream, and a stream over an
// open file descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ie {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; returns the new position. A position before the
  // start is clamped to 0.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int64_t Size() = 0;
  virtual void SetSize(std::int64_t newSize) = 0;

  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

  // Whole reads and writes: a short transfer raises EReadError / EWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  // Copies count bytes from source at its position; count 0 copies all of it.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> data) : fData(std::move(data)) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(fData.size()); }
  void SetSize(std::int64_t newSize) override;

  const std::vector<std::uint8_t>& Data() const { return fData; }
  std::uint8_t* Memory() { return fData.data(); }

 private:
  std::vector<std::uint8_t> fData;
  std::int64_t fPos = 0;
};

// A stream over a file descriptor that it owns and closes.
class THandleStream : public TStream {
 public:
  explicit THandleStream(int fd) : fHandle(fd) {}
  ~THandleStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override;
  void SetSize(std::int64_t newSize) override;

  int Handle() const { return fHandle; }

 protected:
  THandleStream() = default;
  int fHandle = -1;
};

}  // namespace ie
