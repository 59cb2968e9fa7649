// Shrinking one picture plane: tent filter, fixed point, 16-byte vector instructions.
#include "viewer/media/PlaneDownscaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_X86 1
#endif

namespace VidarinCore {

namespace {
struct Tap {
  int index;
  double weight;
};

// The taps of output `i` when `from` samples shrink to `to`: a tent as wide as one output sample
// (so every source sample counts, as in area averaging), centred where the output sample lies, the
// edges repeating the outermost sample. Empty when more than `most` taps would be needed.
std::vector<Tap> tent(int i, int from, int to, int most) {
  const double ratio = double(from) / to;
  const double half = std::max(ratio, 1.0);
  const double centre = (i + 0.5) * ratio - 0.5;
  std::vector<Tap> taps;
  double sum = 0;
  for (int k = int(std::floor(centre - half)) + 1; k < centre + half; ++k) {
    const double w = 1.0 - std::abs(k - centre) / half;
    if (w <= 0) continue;
    taps.push_back({std::clamp(k, 0, from - 1), w});
    sum += w;
  }
  if (taps.empty() || int(taps.size()) > most) return {};
  for (Tap& t : taps) t.weight /= sum;
  return taps;
}

// Weights in units of 1/`one` that add up to exactly `one` (the largest takes the rounding).
std::vector<int> quantised(const std::vector<Tap>& taps, int one) {
  std::vector<int> q;
  int sum = 0;
  std::size_t largest = 0;
  for (std::size_t k = 0; k < taps.size(); ++k) {
    q.push_back(int(std::lround(taps[k].weight * one)));
    sum += q.back();
    if (q[k] > q[largest]) largest = k;
  }
  q[largest] += one - sum;
  return q;
}

bool vectorsPresent() {
#ifdef KELVO_X86
  static const bool present = __builtin_cpu_supports("ssse3");
  return present;
#else
  return false;
#endif
}

// 32-byte vectors do two groups across, or 16 outputs down, at once.
bool wideVectorsPresent() {
#ifdef KELVO_X86
  static const bool present = __builtin_cpu_supports("avx2");
  return present;
#else
  return false;
#endif
}

#ifdef KELVO_X86
using Group = PlaneDownscaler::Group;

// The group's 16 source bytes; at the row's right end a copy padded with zeros (no tap reads them).
inline const std::uint8_t* groupBytes(const Group& g, const std::uint8_t* row, int width, std::uint8_t* pad) {
  if (g.inside) return row + g.base;
  std::memset(pad, 0, 16);
  std::memcpy(pad, row + g.base, std::size_t(width - g.base));
  return pad;
}

__attribute__((target("ssse3"))) void rowAcross(const Group* groups, std::size_t n, const std::uint8_t* row,
                                                int width, std::int16_t* out) {
  alignas(16) std::uint8_t pad[16];
  for (std::size_t i = 0; i < n; ++i, out += PlaneDownscaler::kGroup) {
    const Group& g = groups[i];
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(groupBytes(g, row, width, pad)));
    const __m128i a = _mm_shuffle_epi8(s, _mm_load_si128(reinterpret_cast<const __m128i*>(g.index[0])));
    const __m128i b = _mm_shuffle_epi8(s, _mm_load_si128(reinterpret_cast<const __m128i*>(g.index[1])));
    const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(a, _mm_load_si128(reinterpret_cast<const __m128i*>(g.weight[0]))),
                                      _mm_maddubs_epi16(b, _mm_load_si128(reinterpret_cast<const __m128i*>(g.weight[1]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sum);
  }
}

// Two groups at once, one in each half of the 32-byte vectors.
__attribute__((target("avx2"))) void rowAcrossWide(const Group* groups, std::size_t n, const std::uint8_t* row,
                                                   int width, std::int16_t* out) {
#define KELVO_BOTH(lo, hi) \
  _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(hi), reinterpret_cast<const __m128i*>(lo))
  std::size_t i = 0;
  for (; i + 1 < n && groups[i + 1].inside; i += 2, out += 2 * PlaneDownscaler::kGroup) {
    const Group& g = groups[i];
    const Group& h = groups[i + 1];
    const __m256i s = KELVO_BOTH(row + g.base, row + h.base);
    const __m256i a = _mm256_shuffle_epi8(s, KELVO_BOTH(g.index[0], h.index[0]));
    const __m256i b = _mm256_shuffle_epi8(s, KELVO_BOTH(g.index[1], h.index[1]));
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(a, KELVO_BOTH(g.weight[0], h.weight[0])),
                                         _mm256_maddubs_epi16(b, KELVO_BOTH(g.weight[1], h.weight[1])));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), sum);
  }
#undef KELVO_BOTH
  rowAcross(groups + i, n - i, row, width, out);
}

// Rows down, 16 outputs at a time; returns how many outputs it did.
__attribute__((target("avx2"))) int down16(const std::uint16_t* const* r, const std::uint16_t* w, std::uint8_t* out,
                                           int width) {
  const __m256i w0 = _mm256_set1_epi16(short(w[0])), w1 = _mm256_set1_epi16(short(w[1]));
  const __m256i w2 = _mm256_set1_epi16(short(w[2])), w3 = _mm256_set1_epi16(short(w[3]));
  const __m256i half = _mm256_set1_epi16(64);
  int x = 0;
  for (; x + 16 <= width; x += 16) {
#define KELVO_ROW(k) _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r[k] + x))
    __m256i sum = _mm256_mulhi_epu16(KELVO_ROW(0), w0);
    sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(KELVO_ROW(1), w1));
    sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(KELVO_ROW(2), w2));
    sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(KELVO_ROW(3), w3));
#undef KELVO_ROW
    sum = _mm256_srli_epi16(_mm256_add_epi16(sum, half), 7);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(sum, sum), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
  }
  return x;
}
#endif
}  // namespace

bool PlaneDownscaler::prepare(int sw, int sh, int w, int h) {
  if (sw == sourceWidth_ && sh == sourceHeight_ && w == width_ && h == height_ && !groups_.empty()) return true;
  groups_.clear();
  rows_.clear();
  sourceWidth_ = sourceHeight_ = width_ = height_ = 0;
  // Equal sizes on one side would need a weight of 1, which the 1/128 steps across cannot hold.
  if (!vectorsPresent() || w <= 0 || h <= 0 || w >= sw || h > sh) return false;
  for (int g = 0; g * kGroup < w; ++g) {
    Group group{};
    std::vector<Tap> taps[kGroup];
    std::vector<int> weights[kGroup];
    const int count = std::min(kGroup, w - g * kGroup);
    int base = sw, last = 0;
    for (int j = 0; j < count; ++j) {
      taps[j] = tent(g * kGroup + j, sw, w, kTaps);
      if (taps[j].empty()) return false;
      weights[j] = quantised(taps[j], 128);
      for (std::size_t k = 0; k < taps[j].size(); ++k) {
        if (weights[j][k] > 127) return false;
        base = std::min(base, taps[j][k].index);
        last = std::max(last, taps[j][k].index);
      }
    }
    // Taps spread wider than one 16-byte load (shrinking by much more than 3:2) are left to the
    // general scaler.
    if (last - base >= 16) return false;
    group.base = base;
    group.inside = base + 16 <= sw;
    for (int j = 0; j < count; ++j)
      for (std::size_t k = 0; k < taps[j].size(); ++k) {
        group.index[k / 2][2 * j + k % 2] = std::uint8_t(taps[j][k].index - base);
        group.weight[k / 2][2 * j + k % 2] = std::int8_t(weights[j][k]);
      }
    groups_.push_back(group);
  }
  for (int y = 0; y < h; ++y) {
    const std::vector<Tap> taps = tent(y, sh, h, kTaps);
    if (taps.empty()) return false;
    const std::vector<int> weights = quantised(taps, 65536);
    Taps t{};
    for (int k = 0; k < kTaps; ++k) {
      const std::size_t from = std::min<std::size_t>(k, taps.size() - 1);
      t.first[k] = taps[from].index;
      t.weight[k] = k < int(taps.size()) ? std::uint16_t(std::min(weights[k], 65535)) : 0;
    }
    rows_.push_back(t);
  }
  stride_ = (w + kGroup - 1) / kGroup * kGroup;
  across_.assign(std::size_t(stride_) * kRing, 0);
  sourceWidth_ = sw;
  sourceHeight_ = sh;
  width_ = w;
  height_ = h;
  return true;
}

void PlaneDownscaler::scaleRow(const std::uint8_t* source, std::int16_t* out) const {
#ifdef KELVO_X86
  if (wideVectorsPresent()) rowAcrossWide(groups_.data(), groups_.size(), source, sourceWidth_, out);
  else rowAcross(groups_.data(), groups_.size(), source, sourceWidth_, out);
#else
  (void)source;
  (void)out;
#endif
}

void PlaneDownscaler::scale(const std::uint8_t* source, int sourceStride, std::uint8_t* destination,
                            int destinationStride) {
  int next = 0;  // the next source row to scale across
  for (int y = 0; y < height_; ++y) {
    const Taps& t = rows_[y];
    const int need = *std::max_element(t.first, t.first + kTaps);
    for (; next <= need; ++next)
      scaleRow(source + std::size_t(next) * sourceStride, &across_[std::size_t(next % kRing) * stride_]);
    const std::uint16_t* r[kTaps];
    for (int k = 0; k < kTaps; ++k)
      r[k] = reinterpret_cast<const std::uint16_t*>(&across_[std::size_t(t.first[k] % kRing) * stride_]);
    std::uint8_t* out = destination + std::size_t(y) * destinationStride;
    int x = 0;
#ifdef KELVO_X86
    if (wideVectorsPresent()) x = down16(r, t.weight, out, width_);
    // Across sums are at most 255 x 128, so the products with 1/65536 weights fit unsigned 16 bits.
    const __m128i w0 = _mm_set1_epi16(short(t.weight[0])), w1 = _mm_set1_epi16(short(t.weight[1]));
    const __m128i w2 = _mm_set1_epi16(short(t.weight[2])), w3 = _mm_set1_epi16(short(t.weight[3]));
    const __m128i half = _mm_set1_epi16(64);
    for (; x + 8 <= width_; x += 8) {
      const auto load = [x](const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)); };
      __m128i sum = _mm_mulhi_epu16(load(r[0]), w0);
      sum = _mm_add_epi16(sum, _mm_mulhi_epu16(load(r[1]), w1));
      sum = _mm_add_epi16(sum, _mm_mulhi_epu16(load(r[2]), w2));
      sum = _mm_add_epi16(sum, _mm_mulhi_epu16(load(r[3]), w3));
      sum = _mm_srli_epi16(_mm_add_epi16(sum, half), 7);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(sum, sum));
    }
#endif
    for (; x < width_; ++x) {
      unsigned sum = 0;
      for (int k = 0; k < kTaps; ++k) sum += (unsigned(r[k][x]) * t.weight[k]) >> 16;
      out[x] = std::uint8_t(std::min(255u, (sum + 64) >> 7));
    }
  }
}

}  // namespace VidarinCore
