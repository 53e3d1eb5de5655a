// Which vector instructions the fast paths may use. Each fast path keeps a
// baseline form that gives the same bytes, so a cap only changes speed; tests
// lower it to run both forms on one machine.
#pragma once

namespace ie {

// Each level includes those before it; Base is the build's own baseline
// (SSE2 on x86-64).
enum class TVectorLevel { Base, Ssse3, Avx2 };

// The best level this processor offers, lowered by LimitVectorLevel (and
// from the start by IE_VECTOR_LEVEL=base in the environment).
TVectorLevel VectorLevel();

// Caps VectorLevel (Avx2 lifts the cap again). Takes effect for work
// started afterwards.
void LimitVectorLevel(TVectorLevel cap);

}  // namespace ie
