#pragma once

#include <functional>

#include "bitmap/Bitmap.h"

using TPxRowBandWork = std::function<void(int first, int last)>;
using TPxRowDone = std::function<void(int row)>;

// One thread per core.
int DefaultRowThreads();

// Threads for row-wise work on the bitmap: `wanted`, or with 0 one per core
// for a bitmap large enough to be worth it; always one when its rows live in
// a temporary file, whose row access maps one window at a time.
int RowThreads(const TPxBitmap& bitmap, int wanted);

// Calls work(first, last) for bands of rows [first, last) that together
// cover rows 0 to rows - 1, on `threads` threads, the caller's among them.
// rowDone(row) runs on the caller's thread for every row in order, as soon
// as the row's band and the bands before it are done; with one thread the
// bands are single rows, each reported before the next is worked. An
// exception from either call ends the run: the other threads finish their
// band and stop, and the first exception is rethrown here.
void ForEachRowBand(int rows, int threads, const TPxRowBandWork& work, const TPxRowDone& rowDone);
