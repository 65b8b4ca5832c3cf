// The row splitting of the row-wise operations.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "proc/RowBands.h"

namespace {

struct Split {
  int rows;
  int threads;
};

class RowBandsTest : public ::testing::TestWithParam<Split> {};

// Every row is worked once, and reported in order only after it was worked.
TEST_P(RowBandsTest, EveryRowOnceAndReportedInOrderAfterItsWork) {
  const auto [rows, threads] = GetParam();
  std::vector<std::atomic<int>> worked(static_cast<std::size_t>(rows));
  std::vector<int> reported;
  ForEachRowBand(
      rows, threads,
      [&](int first, int last) {
        ASSERT_LT(first, last);
        for (int r = first; r < last; ++r) ++worked[static_cast<std::size_t>(r)];
      },
      [&](int row) {
        EXPECT_EQ(worked[static_cast<std::size_t>(row)], 1) << row;
        reported.push_back(row);
      });
  for (int r = 0; r < rows; ++r) EXPECT_EQ(worked[static_cast<std::size_t>(r)], 1) << r;
  std::vector<int> expected(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) expected[static_cast<std::size_t>(r)] = r;
  EXPECT_EQ(reported, expected);
}

INSTANTIATE_TEST_SUITE_P(Splits, RowBandsTest,
                         ::testing::Values(Split{0, 2}, Split{1, 2}, Split{7, 1}, Split{7, 3},
                                           Split{5, 8}, Split{1001, 2}, Split{4099, 3}));

// One thread keeps the old order: each row is reported before the next is worked.
TEST(RowBandsTest, OneThreadReportsEachRowBeforeTheNext) {
  std::vector<int> events;
  ForEachRowBand(
      3, 1, [&](int first, int) { events.push_back(first); },
      [&](int row) { events.push_back(-1 - row); });
  EXPECT_EQ(events, (std::vector<int>{0, -1, 1, -2, 2, -3}));
}

// An exception from the work or from a report ends the run and reaches the
// caller once the helpers have stopped.
TEST(RowBandsTest, ExceptionsEndTheRunAndReachTheCaller) {
  for (const int threads : {1, 2, 4}) {
    std::atomic<int> worked = 0;
    EXPECT_THROW(ForEachRowBand(
                     10000, threads,
                     [&](int first, int last) {
                       if (first <= 5000 && 5000 < last) throw std::runtime_error("work");
                       worked += last - first;
                     },
                     [](int) {}),
                 std::runtime_error)
        << threads;
    EXPECT_LT(worked, 10000);
    std::mutex mutex;
    int reported = 0;
    EXPECT_THROW(ForEachRowBand(
                     10000, threads, [](int, int) {},
                     [&](int row) {
                       const std::lock_guard lock(mutex);
                       ++reported;
                       if (row == 10) throw std::logic_error("cancelled");
                     }),
                 std::logic_error)
        << threads;
    EXPECT_EQ(reported, 11) << threads;
  }
}

}  // namespace
