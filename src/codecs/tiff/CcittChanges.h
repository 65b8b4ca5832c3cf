#pragma once

#include <algorithm>
#include <span>

// Rows of two-dimensional coding as lists of changing elements: the
// positions, in increasing order, where a pixel's colour differs from the
// pixel before it (the imaginary pixel before the row being white). Changes
// at even indices turn the row black, at odd indices white.

struct TPxReferenceChanges {
  int b1;
  int b2;
};

// b1: the first change of the reference row right of a0 that turns to the
// colour opposite `colour` (a0's colour); b2: the change after it. Both are
// `width` when the row has no such change.
inline TPxReferenceChanges FindReferenceChanges(std::span<const int> reference, int a0, int colour,
                                                int width) {
  auto at = static_cast<std::size_t>(
      std::upper_bound(reference.begin(), reference.end(), a0) - reference.begin());
  if (static_cast<int>(at % 2) != colour) ++at;
  const int b1 = at < reference.size() ? reference[at] : width;
  const int b2 = at + 1 < reference.size() ? reference[at + 1] : width;
  return {b1, b2};
}
