// The per-language word lists the word table is filled from.
#pragma once

#include <cstdint>
#include <span>

namespace ie::words {

struct TWordText {
  std::uint8_t Id;
  const char* Text;  // UTF-8
};

using TWordList = std::span<const TWordText>;

TWordList English();
TWordList Italian();
TWordList German();
TWordList Spanish();
TWordList French();
TWordList Portuguese();
TWordList Greek();
TWordList Russian();
TWordList Dutch();
TWordList Swedish();
TWordList Polish();
TWordList Japanese();
TWordList Czech();
TWordList Finnish();
TWordList Farsi();
TWordList Chinese();
TWordList ChineseTraditional();
TWordList Danish();
TWordList Turkish();
TWordList Korean();
TWordList Hungarian();

}  // namespace ie::words
