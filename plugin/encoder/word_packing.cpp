/*
 * Packs 32-bit values into big-endian 16-bit words by the widest route the processor offers. Each
 * vector routine handles whole blocks and passes its remainder to the next narrower one, ending in
 * the scalar loop, so any count works. packWords picks the last entry of packingPaths once and
 * keeps it.
 */
#include "plugin/encoder/word_packing.h"

#if defined(__x86_64__) || defined(_M_X64)
#define CGMTARGET_X86_64 1
#include <immintrin.h>
#endif

namespace cgm {

void packWordsScalar(uint8_t* out, const int32_t* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Unsigned, so that negative values shift without sign bits: -2 becomes FF FE, and 65537
        // keeps only 00 01.
        const auto bits = static_cast<uint32_t>(values[i]);
        out[2 * i] = static_cast<uint8_t>(bits >> 8);
        out[2 * i + 1] = static_cast<uint8_t>(bits);
    }
}

#if CGMTARGET_X86_64

namespace {

// madd against 16-bit lanes (1, 0) gives each 32-bit lane its low half,
// sign-extended; the result is always within int16, so the saturating pack
// that follows is exact.
__m128i lowHalves(const int32_t* values, __m128i keepLow) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
    // For 0x00018002 this yields -32766, which packs to 0x8002; packed directly, the value would
    // saturate to 0x7FFF.
    return _mm_madd_epi16(lanes, keepLow);
}

// The store is little-endian, so 0x8002 has to become 0x0280 in the register to reach memory as 80
// 02.
__m128i swapBytes(__m128i words) { return _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8)); }

void packWordsSse2(uint8_t* out, const int32_t* values, size_t count) {
    constexpr size_t kStep = 16;
    const __m128i keepLow = _mm_set1_epi32(1);
    size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
        const __m128i first = _mm_packs_epi32(lowHalves(values + i, keepLow), lowHalves(values + i + 4, keepLow));
        const __m128i second = _mm_packs_epi32(lowHalves(values + i + 8, keepLow), lowHalves(values + i + 12, keepLow));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), swapBytes(first));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), swapBytes(second));
    }
    packWordsScalar(out + 2 * i, values + i, count - i);
}

// Enables AVX2 for the marked functions alone; they may run only after hasAvx2 has returned true.
#define CGMTARGET_AVX2 __attribute__((target("avx2")))

CGMTARGET_AVX2 __m256i lowHalves(const int32_t* values, __m256i keepLow) {
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    return _mm256_madd_epi16(lanes, keepLow);
}

CGMTARGET_AVX2 __m256i swapBytes(__m256i words) {
    return _mm256_or_si256(_mm256_slli_epi16(words, 8), _mm256_srli_epi16(words, 8));
}

// The 256-bit pack works within each 128-bit half, which leaves the four
// groups of four words in the order 0, 2, 1, 3; the permute restores it.
CGMTARGET_AVX2 void packWordsAvx2(uint8_t* out, const int32_t* values, size_t count) {
    constexpr size_t kStep = 32;
    const __m256i keepLow = _mm256_set1_epi32(1);
    size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
        const __m256i first = _mm256_packs_epi32(lowHalves(values + i, keepLow), lowHalves(values + i + 8, keepLow));
        const __m256i second =
            _mm256_packs_epi32(lowHalves(values + i + 16, keepLow), lowHalves(values + i + 24, keepLow));
        // 0xD8 selects groups 0, 2, 1, 3, exchanging the middle two, which undoes the same
        // exchange made by the pack.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), swapBytes(_mm256_permute4x64_epi64(first, 0xD8)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32),
                            swapBytes(_mm256_permute4x64_epi64(second, 0xD8)));
    }
    // A count of 50 takes one step of 32 here, one of 16 in SSE2 and 2 values in the scalar loop.
    packWordsSse2(out + 2 * i, values + i, count - i);
}

bool hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

}  // namespace

std::span<const PackingPath> packingPaths() {
    // Ordered slowest to fastest: packWords takes the last entry, and the count below hides AVX2
    // by cutting the end off. The array is static because the returned span points into it.
    static const PackingPath kPaths[] = {{"scalar", packWordsScalar}, {"sse2", packWordsSse2}, {"avx2", packWordsAvx2}};
    static const size_t available = hasAvx2() ? 3 : 2;
    return {kPaths, available};
}

#else

std::span<const PackingPath> packingPaths() {
    static const PackingPath kPaths[] = {{"scalar", packWordsScalar}};
    return kPaths;
}

#endif

PackWordsFn packWords() {
    static const PackWordsFn fastest = packingPaths().back().pack;
    return fastest;
}

}  // namespace cgm
