#include "platform/cpu_features.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace ie {

namespace {

TVectorLevel Detected() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();  // in case the first caller runs before the runtime's own set-up
  if (__builtin_cpu_supports("avx2")) return TVectorLevel::Avx2;
  if (__builtin_cpu_supports("ssse3")) return TVectorLevel::Ssse3;
#endif
  return TVectorLevel::Base;
}

// IE_VECTOR_LEVEL=base in the environment starts the program capped, to
// compare the forms or to rule one out.
std::atomic<TVectorLevel>& Cap() {
  static std::atomic<TVectorLevel> cap{[] {
    const char* v = std::getenv("IE_VECTOR_LEVEL");
    return v && std::strcmp(v, "base") == 0 ? TVectorLevel::Base : TVectorLevel::Avx2;
  }()};
  return cap;
}

}  // namespace

TVectorLevel VectorLevel() {
  static const TVectorLevel detected = Detected();
  const TVectorLevel cap = Cap().load(std::memory_order_relaxed);
  return static_cast<int>(cap) < static_cast<int>(detected) ? cap : detected;
}

void LimitVectorLevel(TVectorLevel cap) { Cap().store(cap, std::memory_order_relaxed); }

}  // namespace ie
