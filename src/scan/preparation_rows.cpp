/*
 * Provides two interchangeable sets of row loops, plain and AVX2, for enlarging, contrast,
 * sharpening and packing into pixels. The caller picks a table of function pointers and runs the
 * passes itself; the loops share no changing state. Column sums have to be made before either
 * sharpening loop, which adds three adjacent ones to get a 3x3 box. The AVX2 loops rearrange the
 * same formulas to fit 16-bit lanes, and leave what is too short for a vector to the plain code.
 */
#include "scan/preparation_rows.h"

#include <array>

#include <leptonica/allheaders.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The arithmetic stays within 16 bits: sums of eight neighbours reach 2,040, the
// smoothing numerator 6,643, the sharpening sum -4,072..8,168. The division by 26 is a
// multiplication by 10,083 and a shift by 18, exact for every numerator up to 6,643.

namespace scan {
namespace {

using Lane = PreparationRows::Lane;

// Keeps results within 0..255, the range on which the 16-bit bounds above rest.
Lane clamp_byte(int value) {
    return static_cast<Lane>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// A rounded weighted mean, 13 being half of the divisor 26. For a centre of 100 and neighbours
// summing to 800 the numerator is 2,613; times 10,083 that is 26,346,879, and the shift leaves
// 100.
int smooth_of(int centre, int neighbours) {
    return ((10 * centre + 2 * neighbours + 13) * 10083) >> 18;
}

// Reads count + 1 values and writes 3 * count bytes. The inputs are in 16ths and the weights add
// up to 16, hence the division by 256, with 128 for rounding. For 160 and 320 (10 and 20 in 16ths)
// the three bytes are 10, 13 and 16.
void enlarge_across_plain(const std::uint16_t* down, std::uint8_t* out, int count) {
    for (int x = 0; x < count; ++x) {
        const int a = down[x], b = down[x + 1];
        out[3 * x] = static_cast<std::uint8_t>((16 * a + 128) >> 8);
        out[3 * x + 1] = static_cast<std::uint8_t>((11 * a + 5 * b + 128) >> 8);
        out[3 * x + 2] = static_cast<std::uint8_t>((6 * a + 10 * b + 128) >> 8);
    }
}

std::uint64_t byte_sum_plain(const std::uint8_t* values, int count) {
    std::uint64_t sum = 0;
    for (int x = 0; x < count; ++x) {
        sum += values[x];
    }
    return sum;
}

// Moves each value half as far again from the mean. With a mean of 100, 140 becomes 160, while 20
// becomes -20 and is clamped to 0.
void contrast_plain(const std::uint8_t* in, Lane mean, Lane* out, int count) {
    for (int x = 0; x < count; ++x) {
        out[x] = clamp_byte((3 * in[x] - mean) >> 1);  // >> floors, also below 0
    }
}

void column_sums_plain(const Lane* above, const Lane* here, const Lane* below, Lane* sums,
                       int count) {
    for (int x = 0; x < count; ++x) {
        // At most 3 * 255 = 765, so the cast loses nothing.
        sums[x] = static_cast<Lane>(above[x] + here[x] + below[x]);
    }
}

// The sums are read from index 0 to count + 1, so they need one extra entry at each end; out is
// written only from 1 to count.
void sharpness_2_plain(const Lane* here, const Lane* columns, Lane* out, int count) {
    for (int x = 1; x <= count; ++x) {
        const int c = here[x];
        // The three column sums cover the whole 3x3 box, so the centre is taken out again. With c
        // = 100 and n = 720 the smoothed value is 94 and the result 106.
        const int n = columns[x - 1] + columns[x] + columns[x + 1] - c;
        out[x] = clamp_byte(2 * c - smooth_of(c, n));
    }
}

// Each channel must lie within 0..255: a higher bit would spill into the neighbouring channel.
std::uint32_t pixel_of(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return (red << L_RED_SHIFT) | (green << L_GREEN_SHIFT) | (blue << L_BLUE_SHIFT) | 0xffu;
}

void sharpen_and_pack_plain(const std::array<const Lane*, 3>& here,
                            const std::array<const Lane*, 3>& columns, std::uint32_t* out,
                            int count) {
    for (int x = 1; x <= count; ++x) {
        std::array<std::uint32_t, 3> channel{};
        for (int c = 0; c < 3; ++c) {
            const int centre = here[c][x];
            const int n = columns[c][x - 1] + columns[c][x] + columns[c][x + 1] - centre;
            // The 8 is half of 16, for rounding. A flat area stays as it is: c = 100 and n = 800
            // give 1,608 >> 4 = 100. With n = 720 the result is 110.
            channel[c] = static_cast<std::uint32_t>(clamp_byte((32 * centre - 2 * n + 8) >> 4));
        }
        out[x] = pixel_of(channel[0], channel[1], channel[2]);
    }
}

// Nothing is clamped here, so the rows must already hold 0..255.
void pack_plain(const Lane* red, const Lane* green, const Lane* blue, std::uint32_t* out,
                int count) {
    for (int x = 0; x < count; ++x) {
        out[x] = pixel_of(static_cast<std::uint32_t>(red[x]), static_cast<std::uint32_t>(green[x]),
                          static_cast<std::uint32_t>(blue[x]));
    }
}

// The entries are positional and must follow the order of the fields in PreparationRows.
constexpr PreparationRows plain{
    enlarge_across_plain, byte_sum_plain,         contrast_plain, column_sums_plain,
    sharpness_2_plain,    sharpen_and_pack_plain, pack_plain};

#if defined(__x86_64__)
// Sixteen lanes at a time. Rows shorter than that go to the plain code; in longer ones the
// last run of sixteen is moved back to end at the row's end, computing a few lanes twice
// (no loop writes what it reads), which costs far less than a plain loop over the rest.
#define GLIMMERTAP_AVX2 __attribute__((target("avx2")))

// Calls run(x) for x = first, first + 16, ... and, if lanes are left, for end - 16.
template <typename Run>
GLIMMERTAP_AVX2 void each_run(int first, int end, Run run) {
    // From 0 to 40 the runs start at 0, 16 and 24, the last one repeating eight lanes. The range
    // must span at least 16, or end - 16 would fall before its start; hence the check for short
    // rows in the callers.
    int x = first;
    for (; x + 16 <= end; x += 16) {
        run(x);
    }
    if (x < end) {
        run(end - 16);
    }
}

// Unaligned, because runs start at any x and box_at also reads one lane to either side.
GLIMMERTAP_AVX2 __m256i load(const Lane* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

GLIMMERTAP_AVX2 void store(Lane* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The comparisons are signed, so a negative intermediate becomes 0 and not 255.
GLIMMERTAP_AVX2 __m256i clamp_lanes(__m256i v) {
    return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// The sum of the 3x3 pixels around each of the 16 pixels from x on (centre included).
GLIMMERTAP_AVX2 __m256i box_at(const Lane* columns, int x) {
    // Nine values of at most 255 make 2,295, well inside a lane.
    return _mm256_add_epi16(_mm256_add_epi16(load(columns + x - 1), load(columns + x)),
                            load(columns + x + 1));
}

// Where each byte of three interleaved 16-byte vectors comes from: output vector `part`,
// byte j holds byte (16 part + j) / 3 of source (16 part + j) % 3, or nothing (0x80).
constexpr std::array<std::array<std::array<char, 16>, 3>, 3> interleave_masks() {
    std::array<std::array<std::array<char, 16>, 3>, 3> masks{};
    for (int part = 0; part < 3; ++part) {
        for (int source = 0; source < 3; ++source) {
            for (int j = 0; j < 16; ++j) {
                const int position = 16 * part + j;
                // For part 1 and j = 0 the position is 16, so the byte is number 5 of source 1.
                // The shuffle writes zero where the mask has its high bit set, so the three
                // shuffled sources can be joined with OR.
                masks[part][source][j] =
                    static_cast<char>(position % 3 == source ? position / 3 : 0x80);
            }
        }
    }
    return masks;
}

// Packing the two 128-bit halves as separate operands keeps the lanes in order; the 256-bit pack
// works within each half and would mix them.
GLIMMERTAP_AVX2 __m128i to_bytes(__m256i lanes) {
    return _mm_packus_epi16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
}

// (wa a + wb b + 128) / 256 as bytes; the sum is at most 65,408, so unsigned lanes hold it.
GLIMMERTAP_AVX2 __m128i weigh(__m256i a, __m256i b, short wa, short wb) {
    const __m256i sum =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, _mm256_set1_epi16(wa)),
                                          _mm256_mullo_epi16(b, _mm256_set1_epi16(wb))),
                         _mm256_set1_epi16(128));
    // The shift has to be the logical one: a sum above 32,767 has its top bit set and would turn
    // negative under an arithmetic shift.
    return to_bytes(_mm256_srli_epi16(sum, 8));
}

GLIMMERTAP_AVX2 __m256i widen_bytes(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

GLIMMERTAP_AVX2 void enlarge_across_avx2(const std::uint16_t* down, std::uint8_t* out, int count) {
    if (count < 16) {
        enlarge_across_plain(down, out, count);
        return;
    }
    static constexpr auto masks = interleave_masks();
    // A run reads 17 values and writes 48 bytes, so the last one ends exactly at down[count] and
    // out[3 * count - 1].
    each_run(0, count, [&](int x) GLIMMERTAP_AVX2 {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(down + x + 1));
        const __m128i sources[3] = {weigh(a, b, 16, 0), weigh(a, b, 11, 5), weigh(a, b, 6, 10)};
        for (int part = 0; part < 3; ++part) {
            __m128i bytes = _mm_setzero_si128();
            for (int source = 0; source < 3; ++source) {
                const __m128i mask =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks[part][source].data()));
                bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(sources[source], mask));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16 * part), bytes);
        }
    });
}

GLIMMERTAP_AVX2 std::uint64_t byte_sum_avx2(const std::uint8_t* values, int count) {
    __m256i sums = _mm256_setzero_si256();  // four 64-bit lanes
    int x = 0;
    for (; x + 32 <= count; x += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + x));
        // Absolute differences from zero add up eight bytes into each 64-bit lane, at most 2,040 a
        // step.
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(bytes, _mm256_setzero_si256()));
    }
    alignas(32) std::array<std::uint64_t, 4> parts{};
    _mm256_store_si256(reinterpret_cast<__m256i*>(parts.data()), sums);
    // Fewer than 32 bytes are left for the plain loop. Moving the last vector back, as each_run
    // does, would count some bytes twice.
    return parts[0] + parts[1] + parts[2] + parts[3] + byte_sum_plain(values + x, count - x);
}

GLIMMERTAP_AVX2 void contrast_avx2(const std::uint8_t* in, Lane mean, Lane* out, int count) {
    if (count < 16) {
        contrast_plain(in, mean, out, count);
        return;
    }
    const __m256i m = _mm256_set1_epi16(mean);
    each_run(0, count, [&](int x) GLIMMERTAP_AVX2 {
        const __m256i v = widen_bytes(in + x);
        // Two additions make 3 v. With a mean within 0..255, t lies in -255..765, so it stays
        // signed, and the arithmetic shift below floors as the plain code does.
        const __m256i t = _mm256_sub_epi16(_mm256_add_epi16(_mm256_add_epi16(v, v), v), m);
        store(out + x, clamp_lanes(_mm256_srai_epi16(t, 1)));
    });
}

GLIMMERTAP_AVX2 void column_sums_avx2(const Lane* above, const Lane* here, const Lane* below,
                                      Lane* sums, int count) {
    if (count < 16) {
        column_sums_plain(above, here, below, sums, count);
        return;
    }
    each_run(0, count, [&](int x) GLIMMERTAP_AVX2 {
        store(sums + x,
              _mm256_add_epi16(_mm256_add_epi16(load(above + x), load(here + x)), load(below + x)));
    });
}

GLIMMERTAP_AVX2 void sharpness_2_avx2(const Lane* here, const Lane* columns, Lane* out, int count) {
    if (count < 16) {
        sharpness_2_plain(here, columns, out, count);
        return;
    }
    // Starts at 1 because lane 0 is only a neighbour. The end is exclusive, so the last run stops
    // at lane count, and its box reads columns[count + 1].
    each_run(1, count + 1, [&](int x) GLIMMERTAP_AVX2 {
        // 10 c + 2 n + 13 = 8 c + 2 box + 13
        const __m256i c = load(here + x);
        // The box includes the centre once, so doubling it supplies 2 c of the 10 c, and only 8 c
        // has to be added.
        const __m256i box = box_at(columns, x);
        const __m256i numerator =
            _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(c, 3), _mm256_add_epi16(box, box)),
                             _mm256_set1_epi16(13));
        // The high half of the 32-bit product is already a shift by 16; two more make the 18 of
        // smooth_of.
        const __m256i smooth =
            _mm256_srli_epi16(_mm256_mulhi_epu16(numerator, _mm256_set1_epi16(10083)), 2);
        store(out + x, clamp_lanes(_mm256_sub_epi16(_mm256_add_epi16(c, c), smooth)));
    });
}

// 16 sharpened values of one channel at x: (32 c - 2 n + 8) >> 4 = 2 c - ((n + 3) >> 3),
// n being at least 0.
GLIMMERTAP_AVX2 __m256i sharpened_at(const Lane* here, const Lane* columns, int x) {
    const __m256i c = load(here + x);
    const __m256i n = _mm256_sub_epi16(box_at(columns, x), c);
    // For c = 100 and n = 720 this is 723 >> 3 = 90, and 200 - 90 = 110, as in the plain code.
    const __m256i t = _mm256_srli_epi16(_mm256_add_epi16(n, _mm256_set1_epi16(3)), 3);
    return clamp_lanes(_mm256_sub_epi16(_mm256_add_epi16(c, c), t));
}

// 16 of Leptonica's RGB pixels from 16 values of each channel.
GLIMMERTAP_AVX2 void pack_at(__m256i red, __m256i green, __m256i blue, std::uint32_t* out) {
    // The halves below are laid out for exactly these shifts: red and green in the upper 16 bits
    // of a pixel, blue and 0xff in the lower. Low comes first when interleaving because the
    // processor is little-endian.
    static_assert(L_RED_SHIFT == 24 && L_GREEN_SHIFT == 16 && L_BLUE_SHIFT == 8);
    const __m256i high = _mm256_or_si256(_mm256_slli_epi16(red, 8), green);
    const __m256i low = _mm256_or_si256(_mm256_slli_epi16(blue, 8), _mm256_set1_epi16(0xff));
    // Unpacking works within each 128-bit half: pixels 0-3 and 8-11, then 4-7 and 12-15.
    const __m256i first = _mm256_unpacklo_epi16(low, high);
    const __m256i second = _mm256_unpackhi_epi16(low, high);
    // 0x20 joins the lower halves of both vectors, pixels 0-7; 0x31 joins the upper ones, pixels
    // 8-15.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8),
                        _mm256_permute2x128_si256(first, second, 0x31));
}

GLIMMERTAP_AVX2 void sharpen_and_pack_avx2(const std::array<const Lane*, 3>& here,
                                           const std::array<const Lane*, 3>& columns,
                                           std::uint32_t* out, int count) {
    if (count < 16) {
        sharpen_and_pack_plain(here, columns, out, count);
        return;
    }
    // Sharpening and packing happen in one pass, so no sharpened rows are stored in between.
    // out[0] is left unwritten, as in the plain code.
    each_run(1, count + 1, [&](int x) GLIMMERTAP_AVX2 {
        pack_at(sharpened_at(here[0], columns[0], x), sharpened_at(here[1], columns[1], x),
                sharpened_at(here[2], columns[2], x), out + x);
    });
}

GLIMMERTAP_AVX2 void pack_avx2(const Lane* red, const Lane* green, const Lane* blue,
                               std::uint32_t* out, int count) {
    if (count < 16) {
        pack_plain(red, green, blue, out, count);
        return;
    }
    each_run(0, count, [&](int x) GLIMMERTAP_AVX2 {
        pack_at(load(red + x), load(green + x), load(blue + x), out + x);
    });
}

// To be handed out only after the processor check below: without AVX2 these functions would stop
// on an illegal instruction.
constexpr PreparationRows avx2{
    enlarge_across_avx2, byte_sum_avx2,         contrast_avx2, column_sums_avx2,
    sharpness_2_avx2,    sharpen_and_pack_avx2, pack_avx2};
#endif

}  // namespace

const PreparationRows& preparation_rows() {
#if defined(__x86_64__)
    // Asked once, on the first call; C++ makes the initialisation of a local static safe between
    // threads.
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2) {
        return avx2;
    }
#endif
    // Reached on other architectures and on x86-64 processors without AVX2.
    return plain;
}

const PreparationRows& plain_preparation_rows() {
    return plain;
}

}  // namespace scan
