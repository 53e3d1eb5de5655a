/*
 * Builds a Little CMS transform from an embedded ICC profile to sRGB, or to grey on sRGB's tone
 * curve, for 8-bit BGR, CMYK, 16-bit RGB and 8- or 16-bit grey input. Create opens the profile,
 * checks its colour space against the kind of input, builds the transform and discards it when
 * test colours pass through unchanged. Apply converts rows with it, spreading the result over
 * three bytes for GreyAsBgr. Library error text is caught by a handler installed once and kept per
 * thread for the failure reason.
 */
#include "io/icc_to_srgb.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace ie {

namespace {

// Little CMS reports through one process-wide handler; keep its last words
// for the reason instead of letting them reach the terminal.
thread_local std::string tLastMessage;

// Keeps only the latest message; Create clears it first so an old one is never reported.
void LogError(cmsContext, cmsUInt32Number, const char* text) { tLastMessage = text != nullptr ? text : ""; }

void RouteMessages() {
  static std::once_flag once;
  // call_once installs the handler a single time even when several threads call Create at once.
  std::call_once(once, [] { cmsSetLogErrorHandler(&LogError); });
}

// Grey on sRGB's tone curve with a D50 white: what sRGB's grey levels are.
cmsHPROFILE SrgbGreyProfile() {
  // Parametric type 4 with exponent 2.4 and a linear part below 0.04045.
  const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
  if (curve == nullptr) return nullptr;
  cmsHPROFILE p = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return p;
}

}  // namespace

std::unique_ptr<TIccToSrgb> TIccToSrgb::Create(std::span<const std::uint8_t> profile, TInput input,
                                               std::string& reason) {
  RouteMessages();
  tLastMessage.clear();
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  if (in == nullptr) {
    reason = "unreadable colour profile" + (tLastMessage.empty() ? std::string() : ": " + tLastMessage);
    return nullptr;
  }
  // As a number: a damaged profile may name a space the enumeration lacks.
  const std::uint32_t space = cmsGetColorSpace(in);
  // Three of the inputs are grey; Cmyk wants a CMYK profile and the rest an RGB one.
  const bool grey = input == TInput::Grey || input == TInput::Grey16 || input == TInput::GreyAsBgr;
  const bool fits = grey                    ? space == cmsSigGrayData
                    : input == TInput::Cmyk ? space == cmsSigCmykData
                                            : space == cmsSigRgbData;
  cmsHTRANSFORM t = nullptr;
  if (fits) {
    cmsHPROFILE out = grey ? SrgbGreyProfile() : cmsCreate_sRGBProfile();
    // Grey and GreyAsBgr both read 8-bit grey; for GreyAsBgr, Apply narrows each pixel to one byte
    // first.
    const cmsUInt32Number inFormat = input == TInput::Bgr     ? TYPE_BGR_8
                                     : input == TInput::Cmyk  ? TYPE_CMYK_8_REV
                                     : input == TInput::Rgb16 ? TYPE_RGB_16
                                     : input == TInput::Grey16 ? TYPE_GRAY_16
                                                               : TYPE_GRAY_8;
    if (out != nullptr)
      t = cmsCreateTransform(in, inFormat, out, grey ? TYPE_GRAY_8 : TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
    // The output profile is closed once the transform is built; the input profile likewise below.
    if (out != nullptr) cmsCloseProfile(out);
  }
  cmsCloseProfile(in);
  if (t == nullptr) {
    reason = fits ? "colour profile not usable" + (tLastMessage.empty() ? std::string() : ": " + tLastMessage)
                  : "colour profile for another colour space";
    return nullptr;
  }
  auto out = std::make_unique<TIccToSrgb>(t, input);
  // Null here leaves reason unwritten: the profile needs no conversion.
  if (out->IsIdentity()) return nullptr;  // sRGB under another name: nothing to do
  return out;
}

bool TIccToSrgb::IsIdentity() const {
  // Many cameras embed sRGB itself. A grid of colours through the
  // transform tells, and spares every pixel of such a picture the work.
  if (fInput == TInput::Grey || fInput == TInput::GreyAsBgr) return IsGreyIdentity();
  // 16-bit and CMYK inputs are not tested, so they always convert.
  if (fInput != TInput::Bgr) return false;
  constexpr int kSteps = 6;
  std::uint8_t in[kSteps * kSteps * kSteps * 3], out[sizeof in];
  for (std::size_t i = 0; i < sizeof in; ++i) {
    const std::size_t pixel = i / 3, channel = i % 3;
    // Channel 0 changes fastest: pixel 7 has levels 1, 1, 0, that is bytes 51, 51, 0.
    const std::size_t level = channel == 0 ? pixel % kSteps : channel == 1 ? pixel / kSteps % kSteps : pixel / (kSteps * kSteps);
    in[i] = static_cast<std::uint8_t>(level * 255 / (kSteps - 1));
  }
  Apply(in, out, static_cast<std::int32_t>(sizeof in / 3));
  for (std::size_t i = 0; i < sizeof in; ++i)
    if (std::abs(int{in[i]} - int{out[i]}) > 1) return false;
  return true;
}

bool TIccToSrgb::IsGreyIdentity() const {
  std::uint8_t in[256], out[256];
  for (int i = 0; i < 256; ++i) in[i] = static_cast<std::uint8_t>(i);
  // Transform, not Apply, since this test row holds one byte per pixel.
  Transform(in, out, 256);
  for (int i = 0; i < 256; ++i)
    if (std::abs(int{in[i]} - int{out[i]}) > 1) return false;
  return true;
}

TIccToSrgb::~TIccToSrgb() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(fTransform)); }

void TIccToSrgb::Transform(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(fTransform), in, out, static_cast<cmsUInt32Number>(pixels));
}

void TIccToSrgb::Apply(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels) const {
  if (fInput != TInput::GreyAsBgr) return Transform(in, out, pixels);
  // The grey of each pixel through the profile, a piece at a time.
  constexpr std::int32_t kPiece = 256;
  std::uint8_t grey[kPiece];
  for (std::int32_t at = 0; at < pixels; at += kPiece) {
    // 600 pixels go as 256, 256 and 88.
    const std::int32_t n = std::min(kPiece, pixels - at);
    const std::uint8_t* src = in + 3 * static_cast<std::size_t>(at);
    std::uint8_t* dst = out + 3 * static_cast<std::size_t>(at);
    // Only the first byte of each pixel is read; the other two are taken to match it.
    for (std::int32_t i = 0; i < n; ++i) grey[i] = src[3 * i];
    Transform(grey, grey, n);
    for (std::int32_t i = 0; i < n; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = grey[i];
  }
}

void CmykToBgr(const std::uint8_t* in, std::uint8_t* out, std::int32_t pixels) {
  for (std::int32_t i = 0; i < pixels; ++i, in += 4, out += 3) {
    // Each of the first three bytes is scaled by the fourth, in reverse order: 200, 100, 50, 128
    // gives 25, 50, 100.
    const unsigned k = in[3];
    out[0] = static_cast<std::uint8_t>(in[2] * k / 255);
    out[1] = static_cast<std::uint8_t>(in[1] * k / 255);
    out[2] = static_cast<std::uint8_t>(in[0] * k / 255);
  }
}

}  // namespace ie
