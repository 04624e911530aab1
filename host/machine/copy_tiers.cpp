// The table of copy tiers and the one in use.
//
// The portable tier has no kernels: the portable code serves all its
// copies. The tier in use is chosen at the first copy, as the last tier of
// the table whose instructions the processor has, and changes afterwards
// only by use_copy_tier. The processor is asked here, in code compiled for
// every processor, never inside a tier's own file.
#include "host/machine/copy_tiers.h"

namespace host {
namespace {

bool always() { return true; }

constexpr CopyTier kPortable{"portable", always, {nullptr, nullptr}, {nullptr, nullptr}};

#if HOST_COPY_AVX2
bool has_avx2() { return __builtin_cpu_supports("avx2"); }

constexpr CopyTier kAvx2{"avx2", has_avx2, {avx2::narrow_replace, avx2::narrow_trans},
                         {avx2::wide_replace, avx2::wide_trans}};
#endif

constexpr const CopyTier *kTiers[] = {
    &kPortable,
#if HOST_COPY_AVX2
    &kAvx2,
#endif
};

const CopyTier *in_use = nullptr;

}  // namespace

std::span<const CopyTier *const> copy_tiers() { return kTiers; }

const CopyTier &copy_tier() {
  if (!in_use) {
    in_use = &kPortable;
    for (const CopyTier *t : kTiers)
      if (t->runs()) in_use = t;
  }
  return *in_use;
}

void use_copy_tier(const CopyTier &t) { in_use = &t; }

}  // namespace host
