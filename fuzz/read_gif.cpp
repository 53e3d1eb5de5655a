// Fuzzes the GIF reader on arbitrary bytes.
#include "io/gif_reader.h"

#include "read_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return ie::fuzz::ReadPicture(&ie::ReadGifStream, data, size);
}
