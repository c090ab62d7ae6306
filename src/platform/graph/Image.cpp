// Images in the planar layout of the EGA/VGA adapters: a header of two 16-bit words (width - 1,
// height - 1), then for every row the colour planes one after the other, each (width + 7) div 8
// bytes with the leftmost pixel in the most significant bit, then two spare bytes. Two-colour
// modes have one plane, four-colour modes pack two bits a pixel, 256-colour modes a byte.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PLOTIX_AVX2 1
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/graph/Graph.h"
#include "platform/graph/private/GraphState.h"

namespace platform {

using namespace graph_detail;

namespace {

inline int AsInt16(int v) {
  return static_cast<std::int16_t>(v);
}

struct Layout {
  int planes;
  std::size_t row_bytes;  // per plane
};

Layout LayoutFor(int colors, int w) {
  const std::size_t uw = static_cast<std::size_t>(w);
  switch (colors) {
    case 2:
      return {1, (uw + 7) / 8};
    case 4:
      return {1, (2 * uw + 7) / 8};
    case 256:
      return {1, uw};
    default:
      return {4, (uw + 7) / 8};
  }
}

constexpr std::size_t kHeader = 4, kTrailer = 2;

std::size_t FullSize(int colors, int w, int h) {
  const Layout l = LayoutFor(colors, w);
  return kHeader + l.row_bytes * static_cast<std::size_t>(l.planes) * static_cast<std::size_t>(h) + kTrailer;
}

// spread[b]: the 8 bits of b (most significant first) as 8 bytes of 0 or 1.
const std::array<std::uint64_t, 256>& Spread() {
  static const std::array<std::uint64_t, 256> table = [] {
    std::array<std::uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b >> (7 - i) & 1) t[b] |= std::uint64_t{1} << (8 * i);
    return t;
  }();
  return table;
}

// Bit p of 8 pixel bytes gathered into one byte, the first pixel in the most significant bit:
// each masked bit lands in the top byte of the product at its own place, without carries.
inline std::uint8_t Gather(std::uint64_t pixels, int p) {
  return static_cast<std::uint8_t>((((pixels >> p) & 0x0101010101010101ULL) * 0x8040201008040201ULL) >> 56);
}

inline std::uint64_t Load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

#ifdef __SSE2__
// The bits of a byte in reverse order.
const std::array<std::uint8_t, 256> kReversed = [] {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b >> i & 1) t[b] |= static_cast<std::uint8_t>(0x80 >> i);
  return t;
}();

// 16 pixels into two bytes of each of the four planes. Shifting every 16-bit lane left moves
// bit p of both its bytes to their top bits, which movemask collects (first pixel lowest).
inline void Encode16(const std::uint8_t* px, std::uint8_t* out, std::size_t stride) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
  const int m0 = _mm_movemask_epi8(_mm_slli_epi16(v, 7));
  const int m1 = _mm_movemask_epi8(_mm_slli_epi16(v, 6));
  const int m2 = _mm_movemask_epi8(_mm_slli_epi16(v, 5));
  const int m3 = _mm_movemask_epi8(_mm_slli_epi16(v, 4));
  out[0] = kReversed[m0 & 0xFF], out[1] = kReversed[m0 >> 8];
  out[stride] = kReversed[m1 & 0xFF], out[stride + 1] = kReversed[m1 >> 8];
  out[2 * stride] = kReversed[m2 & 0xFF], out[2 * stride + 1] = kReversed[m2 >> 8];
  out[3 * stride] = kReversed[m3 & 0xFF], out[3 * stride + 1] = kReversed[m3 >> 8];
}

// Two bytes of each plane into 16 pixels: each byte spread over 8 lanes, tested bit by bit.
inline void Decode16(const std::uint8_t* in, std::size_t stride, std::uint8_t* px) {
  const __m128i bit = _mm_set_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
  __m128i r = _mm_setzero_si128();
  for (int p = 0; p < 4; ++p) {
    const std::uint8_t* b = in + p * stride;
    const __m128i spread = _mm_set_epi64x(static_cast<long long>(0x0101010101010101ULL * b[1]),
                                          static_cast<long long>(0x0101010101010101ULL * b[0]));
    const __m128i set = _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
    r = _mm_or_si128(r, _mm_and_si128(set, _mm_set1_epi8(static_cast<char>(1 << p))));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(px), r);
}
#endif

#ifdef PLOTIX_AVX2
// 32 pixels a step where the processor has AVX2 (chosen at run time): the bytes of every
// group of 8 pixels are put in reverse order so that movemask yields plane bytes directly.
const bool kHasAvx2 = __builtin_cpu_supports("avx2");

// Encodes groups while `bytes` remain; planes lie `row_bytes` apart.
__attribute__((target("avx2"))) std::size_t EncodeRowAvx2(const std::uint8_t* px, std::uint8_t* out,
                                                          std::size_t bytes, std::size_t row_bytes) {
  const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4,
                                           3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  std::size_t b = 0;
  for (; b + 4 <= bytes; b += 4) {
    const __m256i r =
        _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(px + 8 * b)), reverse);
    const std::uint32_t m[4] = {static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(r, 7))),
                                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(r, 6))),
                                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(r, 5))),
                                static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(r, 4)))};
    for (int p = 0; p < 4; ++p)
      std::memcpy(out + p * row_bytes + b, &m[p], 4);
  }
  return b;
}

// A 16-bit lane shift by S places to the right (to the left when S is negative).
template <int S>
__attribute__((target("avx2"), always_inline)) inline __m256i ShiftBy(__m256i v) {
  if constexpr (S > 0)
    return _mm256_srli_epi16(v, S);
  else if constexpr (S < 0)
    return _mm256_slli_epi16(v, -S);
  else
    return v;
}

// Pixel j of every group of 8 (j = 0 the leftmost) of 32 groups: bit 7 - j of each plane's
// byte moved to bit p (plane p) by a shift of 16-bit lanes, which keeps it within its byte.
template <int J>
__attribute__((target("avx2"), always_inline)) inline __m256i PixelOfGroups(const __m256i* planes) {
  const __m256i p0 = _mm256_and_si256(ShiftBy<7 - J>(planes[0]), _mm256_set1_epi8(1));
  const __m256i p1 = _mm256_and_si256(ShiftBy<6 - J>(planes[1]), _mm256_set1_epi8(2));
  const __m256i p2 = _mm256_and_si256(ShiftBy<5 - J>(planes[2]), _mm256_set1_epi8(4));
  const __m256i p3 = _mm256_and_si256(ShiftBy<4 - J>(planes[3]), _mm256_set1_epi8(8));
  return _mm256_or_si256(_mm256_or_si256(p0, p1), _mm256_or_si256(p2, p3));
}

// Decodes the 256 pixels of bytes b..b+31 of every plane: the 8 pixels of 32 groups by pixel
// (PixelOfGroups), then put in order by unpacking bytes, words and double words (each 128-bit
// lane on its own) and storing the lanes in turn.
__attribute__((target("avx2"), always_inline)) inline void Decode256(const std::uint8_t* in, std::uint8_t* px,
                                                                     std::size_t row_bytes, std::size_t b) {
  __m256i planes[4];
  for (int p = 0; p < 4; ++p)
    planes[p] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + p * row_bytes + b));
  const __m256i v0 = PixelOfGroups<0>(planes), v1 = PixelOfGroups<1>(planes);
  const __m256i v2 = PixelOfGroups<2>(planes), v3 = PixelOfGroups<3>(planes);
  const __m256i v4 = PixelOfGroups<4>(planes), v5 = PixelOfGroups<5>(planes);
  const __m256i v6 = PixelOfGroups<6>(planes), v7 = PixelOfGroups<7>(planes);
  // Pixels 0-1, 2-3, 4-5, 6-7 of groups 0..7 (lo) and 8..15 (hi) of each lane.
  const __m256i a01l = _mm256_unpacklo_epi8(v0, v1), a01h = _mm256_unpackhi_epi8(v0, v1);
  const __m256i a23l = _mm256_unpacklo_epi8(v2, v3), a23h = _mm256_unpackhi_epi8(v2, v3);
  const __m256i a45l = _mm256_unpacklo_epi8(v4, v5), a45h = _mm256_unpackhi_epi8(v4, v5);
  const __m256i a67l = _mm256_unpacklo_epi8(v6, v7), a67h = _mm256_unpackhi_epi8(v6, v7);
  // Pixels 0-3 and 4-7 of groups 0-3, 4-7, 8-11, 12-15.
  const __m256i b0 = _mm256_unpacklo_epi16(a01l, a23l), b1 = _mm256_unpackhi_epi16(a01l, a23l);
  const __m256i b2 = _mm256_unpacklo_epi16(a01h, a23h), b3 = _mm256_unpackhi_epi16(a01h, a23h);
  const __m256i c0 = _mm256_unpacklo_epi16(a45l, a67l), c1 = _mm256_unpackhi_epi16(a45l, a67l);
  const __m256i c2 = _mm256_unpacklo_epi16(a45h, a67h), c3 = _mm256_unpackhi_epi16(a45h, a67h);
  // The 8 pixels of groups 0-1, 2-3, ..., 14-15 of each lane.
  const __m256i r[8] = {_mm256_unpacklo_epi32(b0, c0), _mm256_unpackhi_epi32(b0, c0),
                        _mm256_unpacklo_epi32(b1, c1), _mm256_unpackhi_epi32(b1, c1),
                        _mm256_unpacklo_epi32(b2, c2), _mm256_unpackhi_epi32(b2, c2),
                        _mm256_unpacklo_epi32(b3, c3), _mm256_unpackhi_epi32(b3, c3)};
  std::uint8_t* o = px + 8 * b;
  for (int k = 0; k < 8; k += 2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16 * k), _mm256_permute2x128_si256(r[k], r[k + 1], 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 128 + 16 * k), _mm256_permute2x128_si256(r[k], r[k + 1], 0x31));
  }
}

// Decodes 256 pixels a step while at least `limit` bytes of every plane remain; a rest of a
// row of at least 256 pixels is done by a last step that overlaps the one before (its pixels
// come out the same again). Answers the bytes per plane done.
__attribute__((target("avx2"))) std::size_t DecodeRowAvx2Wide(const std::uint8_t* in, std::uint8_t* px,
                                                              std::size_t row_bytes, std::size_t limit) {
  if (limit < 32) return 0;
  std::size_t b = 0;
  for (; b + 32 <= limit; b += 32)
    Decode256(in, px, row_bytes, b);
  if (b < limit) Decode256(in, px, row_bytes, limit - 32);
  return limit;
}

// Decodes groups of 32 pixels while at least `limit` bytes of every plane remain.
__attribute__((target("avx2"))) std::size_t DecodeRowAvx2(const std::uint8_t* in, std::uint8_t* px,
                                                          std::size_t row_bytes, std::size_t limit) {
  const __m256i pick = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2,
                                        2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bit = _mm256_setr_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1, -128, 64,
                                       32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  std::size_t b = 0;
  for (; b + 4 <= limit; b += 4) {
    __m256i r = _mm256_setzero_si256();
    for (int p = 0; p < 4; ++p) {
      std::int32_t four;
      std::memcpy(&four, in + p * row_bytes + b, 4);
      const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(four), pick);
      const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
      r = _mm256_or_si256(r, _mm256_and_si256(set, _mm256_set1_epi8(static_cast<char>(1 << p))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(px + 8 * b), r);
  }
  return b;
}

// 128 pixels a step where the processor has GFNI: an 8x8 bit matrix transposition is one affine
// instruction. Encoding: the 8 pixel bytes of a group are the matrix, and the selector bytes
// 1, 2, 4, 8 pick out plane 0..3; decoding: the four plane bytes of a group (plane 0 in the top
// byte) are the matrix, and selector byte j (0x80 >> j) gathers pixel j.
const bool kHasGfni = __builtin_cpu_supports("gfni") && __builtin_cpu_supports("ssse3");

__attribute__((target("gfni,ssse3"))) std::size_t EncodeRowGfni(const std::uint8_t* px, std::uint8_t* out,
                                                                 std::size_t row_bytes) {
  const __m128i select = _mm_set1_epi32(0x08040201);
  // Plane p of both groups of a vector into 16-bit word p.
  const __m128i pair = _mm_setr_epi8(0, 8, 1, 9, 2, 10, 3, 11, -1, -1, -1, -1, -1, -1, -1, -1);
  std::size_t b = 0;
  for (; b + 16 <= row_bytes; b += 16) {
    __m128i v[8];
    for (int k = 0; k < 8; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 8 * b + 16 * k));
      v[k] = _mm_shuffle_epi8(_mm_gf2p8affine_epi64_epi8(select, x, 0), pair);
    }
    const __m128i t0 = _mm_unpacklo_epi16(v[0], v[1]), t1 = _mm_unpacklo_epi16(v[2], v[3]);
    const __m128i t2 = _mm_unpacklo_epi16(v[4], v[5]), t3 = _mm_unpacklo_epi16(v[6], v[7]);
    const __m128i u0 = _mm_unpacklo_epi32(t0, t1), u1 = _mm_unpackhi_epi32(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi32(t2, t3), u3 = _mm_unpackhi_epi32(t2, t3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + b), _mm_unpacklo_epi64(u0, u2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + row_bytes + b), _mm_unpackhi_epi64(u0, u2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * row_bytes + b), _mm_unpacklo_epi64(u1, u3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * row_bytes + b), _mm_unpackhi_epi64(u1, u3));
  }
  return b;
}

// Decodes groups of 128 pixels while at least `limit` bytes of every plane remain.
__attribute__((target("gfni,ssse3"))) std::size_t DecodeRowGfni(const std::uint8_t* in, std::uint8_t* px,
                                                                 std::size_t row_bytes, std::size_t limit) {
  const __m128i select = _mm_set1_epi64x(0x0102040810204080LL);
  const __m128i zero = _mm_setzero_si128();
  std::size_t b = 0;
  for (; b + 16 <= limit; b += 16) {
    auto plane = [&](int p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + p * row_bytes + b)); };
    const __m128i p0 = plane(0), p1 = plane(1), p2 = plane(2), p3 = plane(3);
    const __m128i a_lo = _mm_unpacklo_epi8(p1, p0), a_hi = _mm_unpackhi_epi8(p1, p0);
    const __m128i b_lo = _mm_unpacklo_epi8(p3, p2), b_hi = _mm_unpackhi_epi8(p3, p2);
    // Bytes 3, 2, 1, 0 of plane 0..3 per group of 8 pixels, 4 groups a vector.
    const __m128i d[4] = {_mm_unpacklo_epi16(b_lo, a_lo), _mm_unpackhi_epi16(b_lo, a_lo),
                          _mm_unpacklo_epi16(b_hi, a_hi), _mm_unpackhi_epi16(b_hi, a_hi)};
    std::uint8_t* o = px + 8 * b;
    for (int k = 0; k < 4; ++k, o += 32) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                       _mm_gf2p8affine_epi64_epi8(select, _mm_unpacklo_epi32(zero, d[k]), 0));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16),
                       _mm_gf2p8affine_epi64_epi8(select, _mm_unpackhi_epi32(zero, d[k]), 0));
    }
  }
  return b;
}
#endif

// The fastest decoding the processor has, of the groups of 8 pixels while at least `limit`
// bytes of every plane remain; answers the bytes per plane done.
std::size_t DecodeRowFast(const std::uint8_t* in, std::uint8_t* px, std::size_t row_bytes, std::size_t limit) {
  std::size_t b = 0;
#ifdef PLOTIX_AVX2
  if (kHasGfni) b = DecodeRowGfni(in, px, row_bytes, limit);
  if (kHasAvx2) {
    b += DecodeRowAvx2Wide(in + b, px + 8 * b, row_bytes, limit - b);
    b += DecodeRowAvx2(in + b, px + 8 * b, row_bytes, limit - b);
  }
#else
  (void)in, (void)px, (void)row_bytes, (void)limit;
#endif
  return b;
}

// One row of pixels (width rounded up to 8 readable bytes; the image's spare bits are cleared
// by the caller) into the image's row.
void EncodeRow(const std::uint8_t* px, int w, int colors, const Layout& l, std::uint8_t* out) {
  switch (colors) {
    case 256:
      std::memcpy(out, px, static_cast<std::size_t>(w));
      return;
    case 4:
      for (std::size_t b = 0; b < l.row_bytes; ++b)
        out[b] = static_cast<std::uint8_t>((px[4 * b] & 3) << 6 | (px[4 * b + 1] & 3) << 4 |
                                           (px[4 * b + 2] & 3) << 2 | (px[4 * b + 3] & 3));
      return;
    default: {
      std::size_t b = 0;
#ifdef PLOTIX_AVX2
      if (l.planes == 4 && kHasGfni) b = EncodeRowGfni(px, out, l.row_bytes);
      if (l.planes == 4 && kHasAvx2) b += EncodeRowAvx2(px + 8 * b, out + b, l.row_bytes - b, l.row_bytes);
#endif
#ifdef __SSE2__
      if (l.planes == 4)
        for (; b + 2 <= l.row_bytes; b += 2)
          Encode16(px + 8 * b, out + b, l.row_bytes);
#endif
      for (; b < l.row_bytes; ++b) {
        const std::uint64_t v = Load8(px + 8 * b);
        for (int p = 0; p < l.planes; ++p)
          out[p * l.row_bytes + b] = Gather(v, p);
      }
    }
  }
}

void DecodeRow(const std::uint8_t* in, int w, int colors, const Layout& l, std::uint8_t* px) {
  switch (colors) {
    case 256:
      std::memcpy(px, in, static_cast<std::size_t>(w));
      return;
    case 4:
      for (std::size_t b = 0; b < l.row_bytes; ++b)
        for (int i = 0; i < 4; ++i)
          px[4 * b + i] = static_cast<std::uint8_t>(in[b] >> (6 - 2 * i) & 3);
      return;
    default: {
      const auto& spread = Spread();
      std::size_t b = 0;
      if (l.planes == 4) b = DecodeRowFast(in, px, l.row_bytes, l.row_bytes);
#ifdef __SSE2__
      if (l.planes == 4)
        for (; b + 2 <= l.row_bytes; b += 2)
          Decode16(in + b, l.row_bytes, px + 8 * b);
#endif
      for (; b < l.row_bytes; ++b) {
        std::uint64_t v = spread[in[b]];
        for (int p = 1; p < l.planes; ++p)
          v |= spread[in[p * l.row_bytes + b]] << p;
        std::memcpy(px + 8 * b, &v, 8);
      }
    }
  }
}

// The bits past the width in the last byte of each plane of a row.
void ClearSpareBits(std::uint8_t* row, int w, int colors, const Layout& l) {
  const int used = colors == 256 ? 0 : colors == 4 ? (2 * w) % 8 : w % 8;
  if (used == 0) return;
  const std::uint8_t keep = static_cast<std::uint8_t>(0xFF00 >> used);
  for (int p = 0; p < l.planes; ++p)
    row[p * l.row_bytes + l.row_bytes - 1] &= keep;
}

// The combination of a row of image pixels with the screen.
void Combine(std::uint8_t* dst, const std::uint8_t* src, std::size_t n, int op, std::uint8_t mask) {
  if (op == CopyPut) {
    std::memcpy(dst, src, n);
    return;
  }
  const std::uint64_t m64 = 0x0101010101010101ULL * mask;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t d = Load8(dst + i);
    const std::uint64_t s = Load8(src + i);
    switch (op) {
      case XORPut:
        d ^= s;
        break;
      case OrPut:
        d |= s;
        break;
      case AndPut:
        d &= s;
        break;
      default:
        d = ~s & m64;
        break;
    }
    std::memcpy(dst + i, &d, 8);
  }
  for (; i < n; ++i) {
    switch (op) {
      case XORPut:
        dst[i] ^= src[i];
        break;
      case OrPut:
        dst[i] |= src[i];
        break;
      case AndPut:
        dst[i] &= src[i];
        break;
      default:
        dst[i] = static_cast<std::uint8_t>(~src[i] & mask);
        break;
    }
  }
}

}  // namespace

std::uint16_t ImageSize(int x1, int y1, int x2, int y2) {
  const int w = std::abs(static_cast<std::int16_t>(x2) - static_cast<std::int16_t>(x1)) + 1;
  const int h = std::abs(static_cast<std::int16_t>(y2) - static_cast<std::int16_t>(y1)) + 1;
  const std::size_t size = FullSize(Video().colors, w, h);
  return size > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(size);
}

void GetImage(int x1, int y1, int x2, int y2, void* bitmap) {
  GraphState& g = RasterState();
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  x1 = g.view.x1 + static_cast<std::int16_t>(x1), y1 = g.view.y1 + static_cast<std::int16_t>(y1);
  x2 = g.view.x1 + static_cast<std::int16_t>(x2), y2 = g.view.y1 + static_cast<std::int16_t>(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  const int colors = Video().colors;
  // An image that ImageSize cannot describe has no buffer big enough for it.
  if (FullSize(colors, w, h) > 0xFFFF) {
    g.result = grError;
    return;
  }
  auto* out = static_cast<std::uint8_t*>(bitmap);
  out[0] = static_cast<std::uint8_t>((w - 1) & 0xFF), out[1] = static_cast<std::uint8_t>((w - 1) >> 8);
  out[2] = static_cast<std::uint8_t>((h - 1) & 0xFF), out[3] = static_cast<std::uint8_t>((h - 1) >> 8);
  const Layout l = LayoutFor(colors, w);
  const std::size_t row_size = l.row_bytes * static_cast<std::size_t>(l.planes);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w + 8), 0);
  const int a = std::max(x1, 0), b = std::min(x2, g.width - 1);
  std::uint8_t* dst = out + kHeader;
  for (int y = y1; y <= y2; ++y, dst += row_size) {
    // Pixels beyond the screen read as 0.
    if (y >= 0 && y < g.height && x1 >= 0 && x2 < g.width &&
        (y < g.height - 1 || x1 + 8 * static_cast<int>(l.row_bytes) <= g.width)) {
      // The row lies on the screen and its rounded-up width can be read in place.
      EncodeRow(g.page + y * g.width + x1, w, colors, l, dst);
      ClearSpareBits(dst, w, colors, l);
      continue;
    }
    if (y < 0 || y >= g.height || a > b) {
      std::fill(row.begin(), row.end(), 0);
    } else {
      std::fill(row.begin(), row.begin() + (a - x1), 0);
      std::memcpy(row.data() + (a - x1), g.page + y * g.width + a, static_cast<std::size_t>(b - a + 1));
      std::fill(row.begin() + (b - x1 + 1), row.end(), 0);
    }
    EncodeRow(row.data(), w, colors, l, dst);
  }
  dst[0] = dst[1] = 0;
}

void PutImage(int x, int y, const void* bitmap, int op) {
  GraphState& g = RasterState();
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  if (op < CopyPut || op > NotPut) op = CopyPut;
  const auto* in = static_cast<const std::uint8_t*>(bitmap);
  const int w = (in[0] | in[1] << 8) + 1, h = (in[2] | in[3] << 8) + 1;
  x = g.view.x1 + static_cast<std::int16_t>(x);
  y = g.view.y1 + static_cast<std::int16_t>(y);
  const int colors = Video().colors;
  const Layout l = LayoutFor(colors, w);
  const std::size_t row_size = l.row_bytes * static_cast<std::size_t>(l.planes);
  // Clipped at the screen.
  const int a = std::max(x, 0), b = std::min(x + w - 1, g.width - 1);
  const int top = std::max(y, 0), bottom = std::min(y + h - 1, g.height - 1);
  if (a > b || top > bottom) return;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w + 8));
  const std::uint8_t* src = in + kHeader + static_cast<std::size_t>(top - y) * row_size;
#ifdef PLOTIX_AVX2
  // Copying whole rows: the groups of 8 pixels that lie wholly inside the image go straight
  // to the screen, the rest through the row buffer.
  const bool direct = op == CopyPut && colors == 16 && (kHasAvx2 || kHasGfni) && a == x && b == x + w - 1;
#endif
  for (int yy = top; yy <= bottom; ++yy, src += row_size) {
#ifdef PLOTIX_AVX2
    if (direct) {
      std::uint8_t* d = g.page + yy * g.width + x;
      const std::size_t done = DecodeRowFast(src, d, l.row_bytes, static_cast<std::size_t>(w / 8));
      if (static_cast<int>(8 * done) < w) {
        DecodeRow(src, w, colors, l, row.data());
        std::memcpy(d + 8 * done, row.data() + 8 * done, static_cast<std::size_t>(w) - 8 * done);
      }
      continue;
    }
#endif
    DecodeRow(src, w, colors, l, row.data());
    Combine(g.page + yy * g.width + a, row.data() + (a - x), static_cast<std::size_t>(b - a + 1), op,
            static_cast<std::uint8_t>(g.max_color));
  }
  Touch();
}

void CopyArea(int x1, int y1, int x2, int y2, int x, int y) {
  GraphState& g = RasterState();
  if (!g.active) {
    g.result = grNoInitGraph;
    return;
  }
  const Clip c = CurrentClip();
  const int dx = AsInt16(x) - AsInt16(x1), dy = AsInt16(y) - AsInt16(y1);
  // The source in screen coordinates, cut to where source and destination are both inside.
  int sx1 = g.view.x1 + AsInt16(x1), sy1 = g.view.y1 + AsInt16(y1);
  int sx2 = g.view.x1 + AsInt16(x2), sy2 = g.view.y1 + AsInt16(y2);
  sx1 = std::max({sx1, c.x1, c.x1 - dx}), sy1 = std::max({sy1, c.y1, c.y1 - dy});
  sx2 = std::min({sx2, c.x2, c.x2 - dx}), sy2 = std::min({sy2, c.y2, c.y2 - dy});
  if (sx1 > sx2 || sy1 > sy2) return;
  const std::size_t n = static_cast<std::size_t>(sx2 - sx1 + 1);
  // Rows in the order that reads every source row before it is overwritten.
  auto row = [&](int sy) {
    std::memmove(g.page + (sy + dy) * g.width + sx1 + dx, g.page + sy * g.width + sx1, n);
  };
  if (dy <= 0)
    for (int sy = sy1; sy <= sy2; ++sy) row(sy);
  else
    for (int sy = sy2; sy >= sy1; --sy) row(sy);
  Touch();
}

}  // namespace platform
