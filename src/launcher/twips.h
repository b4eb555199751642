// Arithmetic of the window layout: a formula over single-precision twips is
// evaluated in double precision, its floating-point status tested, and the
// result rounded once to single precision. Also the one conversion between
// twips and a toolkit's whole pixels, which every toolkit uses.
#pragma once

#include "support/status.h"

namespace spc {

// Evaluates `formula` (a callable returning double). Fails with an overflow,
// division-by-zero or invalid-operation status when the evaluation raised one
// of these, or produced a value that is not a finite single-precision number.
template <class Formula>
Expected<float> EvaluateTwips(Formula&& formula);

inline constexpr double kTwipsPerInch = 1440;

// The largest pixel coordinate or size a toolkit is handed (Qt's widget size
// limit); Windows takes it as well.
inline constexpr int kMaxPixels = (1 << 24) - 1;

// Whole pixels for `twips` on a screen of `dotsPerInch` (96 is 15 twips a
// pixel). The exact quotient twips x dots / 1440 is rounded to the nearest
// pixel, halves away from zero: 630.5 gives 631 and -0.5 gives -1, whatever
// the floating-point rounding mode. Fails with an overflow beyond
// kMaxPixels either way, with an invalid argument for a density that is not
// positive.
Expected<int> TwipsToPixels(double twips, double dotsPerInch);

// Twips for whole pixels on a screen of `dotsPerInch`, in single precision.
float PixelsToTwips(int pixels, double dotsPerInch);

namespace detail {
void ClearFloatingPointStatus();
Status FloatingPointStatus();
Expected<float> ToSingle(double value);
}  // namespace detail

template <class Formula>
Expected<float> EvaluateTwips(Formula&& formula) {
  detail::ClearFloatingPointStatus();
  volatile double value = formula();
  SPC_TRY(detail::FloatingPointStatus());
  return detail::ToSingle(value);
}

}  // namespace spc
