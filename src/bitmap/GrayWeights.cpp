/*
 * Holds the process-wide weights that GrayOf reads on each call.
 */
#include "bitmap/GrayWeights.h"

namespace {
TPxGrayWeights g_weights;
}

const TPxGrayWeights& GrayWeights() { return g_weights; }

void SetGrayWeights(const TPxGrayWeights& weights) { g_weights = weights; }
