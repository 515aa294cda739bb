#pragma once

#include <cstdint>

namespace wavelith
{
// Mid/side conversion of a stereo pair, in place. Encoding halves and decoding does not, so that
// decoding undoes encoding (up to rounding) and an identity curve sounds the same either way.

/** left, right -> mid = (left + right) * 0.5, side = (left - right) * 0.5 */
void encodeMidSide (double* channel0, double* channel1, std::uint32_t numSamples) noexcept;

/** mid, side -> left = mid + side, right = mid - side */
void decodeMidSide (double* channel0, double* channel1, std::uint32_t numSamples) noexcept;

} // namespace wavelith
