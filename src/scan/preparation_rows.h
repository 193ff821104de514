#pragma once

#include <array>
#include <cstdint>

namespace scan {

// The row loops of the region preparation with the program's own factors, on rows of
// 16-bit lanes holding 0..255. One set is plain code; the other uses the processor's
// 256-bit vector instructions (AVX2). Both give the same values.
struct PreparationRows {
    using Lane = std::int16_t;
    // Three output pixels for each of `count` values interpolated down (in 16ths; one
    // more value follows them): weights 16/0, 11/5 and 6/10 with the next value, /256.
    void (*enlarge_across)(const std::uint16_t* down, std::uint8_t* out, int count);
    // The sum of `count` bytes.
    std::uint64_t (*byte_sum)(const std::uint8_t* values, int count);
    // out = (3 in - mean) >> 1, clamped to 0..255: the contrast raised by 1.5.
    void (*contrast)(const std::uint8_t* in, Lane mean, Lane* out, int count);
    // sums = above + here + below.
    void (*column_sums)(const Lane* above, const Lane* here, const Lane* below, Lane* sums,
                        int count);
    // For x in 1..count, with n the sum of the eight neighbours (from the column sums):
    // out = 2 c - (10 c + 2 n + 13) / 26, clamped: the sharpness raised by 2.0.
    void (*sharpness_2)(const Lane* here, const Lane* columns, Lane* out, int count);
    // For x in 1..count, for each channel: (32 c - 2 n + 8) >> 4, clamped: the sharpening
    // filter; then the three channels packed into Leptonica's RGB pixels.
    void (*sharpen_and_pack)(const std::array<const Lane*, 3>& here,
                             const std::array<const Lane*, 3>& columns, std::uint32_t* out,
                             int count);
    // Leptonica's RGB pixels from three channel rows.
    void (*pack)(const Lane* red, const Lane* green, const Lane* blue, std::uint32_t* out,
                 int count);
};

// The fastest set this processor can run.
const PreparationRows& preparation_rows();
// The plain set.
const PreparationRows& plain_preparation_rows();

}  // namespace scan
