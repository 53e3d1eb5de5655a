// Gamma correction of colour bytes through a 256-entry table.
#pragma once

#include <array>
#include <cstdint>

namespace ie {

using TGammaTable = std::array<std::uint8_t, 256>;

// Whether a gamma changes anything: 1 leaves pixels alone, and 0 or below
// (or NaN) is no correction at all.
bool GammaCorrects(double gamma);

// t[i] = 255 * (i / 255)^(1 / gamma), rounded half to even, clamped to 0..255.
TGammaTable MakeGammaTable(double gamma);

// Replaces every byte of `count` bytes through the table.
void ApplyGammaTable(const TGammaTable& table, std::uint8_t* bytes, std::int64_t count);

}  // namespace ie
