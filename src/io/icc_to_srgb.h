// An embedded colour profile turned into sRGB, which the print path assumes,
// with Little CMS.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace ie {

class TIccToSrgb {
 public:
  enum class TInput { Bgr, Cmyk };  // Cmyk: as Adobe writes it, 0 = full ink
  // Nothing, with the library's reason, when the profile cannot be read
  // or does not describe `input`'s colour space; nothing and no reason when
  // it is sRGB's own (the pixels need no change).
  static std::unique_ptr<TIccToSrgb> Create(std::span<const std::uint8_t> profile, TInput input,
                                            std::string& reason);
  // Takes a transform of Little CMS to own.
  TIccToSrgb(void* transform, TInput input) : fTransform(transform), fInput(input) {}
  ~TIccToSrgb();
  TIccToSrgb(const TIccToSrgb&) = delete;
  TIccToSrgb& operator=(const TIccToSrgb&) = delete;

  // `pixels` pixels from `in` (3 or 4 bytes each) to blue, green, red at
  // `out`; in and out may be the same for Bgr.
  void Apply(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels) const;

 private:
  bool IsIdentity() const;
  void* fTransform;
  TInput fInput;
};

// CMYK as Adobe writes it (0 = full ink) to blue, green, red without a
// profile.
void CmykToBgr(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels);

}  // namespace ie
