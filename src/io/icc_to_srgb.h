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
  // Bgr: 8-bit blue, green, red; Cmyk: 8-bit, as Adobe writes it, 0 = full
  // ink; Rgb16: red, green, blue in 16-bit words of this machine's order;
  // Grey, Grey16: one sample; GreyAsBgr: grey held as colour (three equal
  // bytes), through a grey profile. Colour goes to 8-bit blue, green, red;
  // grey stays grey, one byte on sRGB's curve, as the print path takes grey
  // (held as colour, as it came).
  enum class TInput { Bgr, Cmyk, Rgb16, Grey, Grey16, GreyAsBgr };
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

  // `pixels` pixels from `in` (laid out as the input says) to `out`; in and
  // out may be the same for Bgr, Grey and GreyAsBgr.
  void Apply(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels) const;

 private:
  // Little CMS's transform, on the samples as it takes them.
  void Transform(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels) const;
  bool IsIdentity() const;
  bool IsGreyIdentity() const;
  void* fTransform;
  TInput fInput;
};

// CMYK as Adobe writes it (0 = full ink) to blue, green, red without a
// profile.
void CmykToBgr(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels);

}  // namespace ie
