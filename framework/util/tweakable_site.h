#pragma once
// Marks tweakable constants: M(value), or M1(value) ... M9(value), reads the
// value last parsed from the source file, or the written value before that.
// Include this header only where sites are written: it defines the M macros.
#include <cstddef>
#include <limits>
#include <type_traits>

#include "framework/util/tweakable.h"

namespace Quib {

template <size_t N>
struct TweakSiteText {
  char mChars[N];
  constexpr TweakSiteText(const char (&text)[N]) {  // NOLINT: implicit by design
    for (size_t i = 0; i < N; ++i) mChars[i] = text[i];
  }
};

// One record per site, announced to the registry during static construction.
template <TweakSiteText Text>
struct TweakSite {
  static TweakSiteRecord& Record() {
    (void)sAnnounced;
    return sRecord;
  }
  static inline TweakSiteRecord sRecord{1, nullptr, Text.mChars};
  static inline const bool sAnnounced = (AddTweakableSite(&sRecord), true);
};

template <typename T>
T TweakedValue(const TweakSiteRecord& record, T written) {
  const TweakValue* v = record.mFlag == 0 ? record.mValue : nullptr;
  if (v == nullptr || v->mSet == 0) return written;
  if constexpr (std::is_same_v<T, const char*>) {
    return v->mString.c_str();
  } else if constexpr (std::is_floating_point_v<T>) {
    // A value edited to a whole number parses as an int.
    return static_cast<T>(v->mDouble != 0.0 ? v->mDouble : static_cast<double>(v->mInt));
  } else if constexpr (std::is_integral_v<T>) {
    if (v->mInt != 0 || v->mDouble == 0.0) return static_cast<T>(v->mInt);
    double d = v->mDouble;
    if (d >= static_cast<double>(std::numeric_limits<int>::min()) &&
        d <= static_cast<double>(std::numeric_limits<int>::max()))
      return static_cast<T>(static_cast<int>(d));
    return written;
  } else {
    return written;
  }
}

}  // namespace Quib

#define QUIB_TWEAK_TEXT_(x) #x
#define QUIB_TWEAK_STRING_(x) QUIB_TWEAK_TEXT_(x)
#define QUIB_TWEAK_SITE_(value, counter)                                           \
  ::Quib::TweakedValue(::Quib::TweakSite<"QUIBMODVAL" __FILE__ QUIB_TWEAK_STRING_( \
                           counter) "," QUIB_TWEAK_STRING_(__LINE__)>::Record(),   \
                       value)

#define M(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M1(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M2(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M3(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M4(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M5(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M6(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M7(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M8(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
#define M9(value) QUIB_TWEAK_SITE_(value, __COUNTER__)
