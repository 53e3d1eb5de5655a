// The progress record a load hands to a decoder: whom to tell, and the flag
// by which the decoder reports failure and learns that the user cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/object.h"

namespace ie {

// Progress in percent, sender first.
using TIEProgressEvent = std::function<void(TObject* Sender, std::int32_t per)>;

struct TProgressRec {
  TIEProgressEvent fOnProgress;
  TObject* Sender = nullptr;
  // Working values of a decoder.
  std::int32_t val = 0, tot = 0;
  double per1 = 0, per2 = 0;
  // The caller's abort flag; a decoder sets it on failure and reads it to
  // learn of a cancellation. None means the caller does not listen.
  bool* Aborting = nullptr;
  // Why a reader ended the load, in the words of the library behind it
  // (empty when none was given).
  std::string Reason;
};

}  // namespace ie
