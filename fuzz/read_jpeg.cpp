// Fuzzes the JPEG reader on arbitrary bytes.
#include "io/picture_readers.h"

#include "read_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return ie::fuzz::ReadPicture(&ie::ReadJpegStream, data, size);
}
