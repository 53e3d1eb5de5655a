#include "platform/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ie {

namespace {

TVectorLevel Detected() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (__builtin_cpu_supports("avx2")) return TVectorLevel::Avx2;
  if (__builtin_cpu_supports("ssse3")) return TVectorLevel::Ssse3;
#endif
  return TVectorLevel::Base;
}

// IE_VECTOR_LEVEL=base in the environment starts the program capped, to
// compare the two forms or to rule one out.
TVectorLevel InitialCap() {
  const char* v = std::getenv("IE_VECTOR_LEVEL");
  return v && std::strcmp(v, "base") == 0 ? TVectorLevel::Base : TVectorLevel::Avx2;
}

std::atomic<TVectorLevel> gCap{InitialCap()};

}  // namespace

TVectorLevel VectorLevel() {
  static const TVectorLevel detected = Detected();
  const TVectorLevel cap = gCap.load(std::memory_order_relaxed);
  return static_cast<int>(cap) < static_cast<int>(detected) ? cap : detected;
}

void LimitVectorLevel(TVectorLevel cap) { gCap.store(cap, std::memory_order_relaxed); }

}  // namespace ie
