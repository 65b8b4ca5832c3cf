#pragma once

#include <algorithm>
#include <cstddef>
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

// A reference row for TPxReferenceCursor has a -1 before its changes and
// this many copies of the row's width after them.
constexpr std::size_t kReferenceSentinels = 3;

// FindReferenceChanges for a0 below the width that never decrease along
// one row: each search goes on from where the last one ended.
class TPxReferenceCursor {
 public:
  // `reference`: the changes, with a -1 before them and kReferenceSentinels
  // copies of the width after them.
  explicit TPxReferenceCursor(const int* reference) : reference_(reference) {}

  TPxReferenceChanges Find(int a0, int colour) {
    // The first change right of the last a0 is at next_ - 1 or later; the
    // -1 before the changes and the sentinels after them bound the search.
    --next_;
    while (reference_[next_] <= a0) ++next_;
    next_ += (next_ ^ colour) & 1;
    return {reference_[next_], reference_[next_ + 1]};
  }

 private:
  const int* reference_;
  std::ptrdiff_t next_ = 0;
};
