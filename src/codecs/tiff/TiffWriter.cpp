#include "codecs/tiff/TiffWriter.h"

#include "io/IOProgress.h"

// The TIFF writer is not built yet: every call fails.
int WriteTiffStream(TPxStream& /*stream*/, bool /*append*/, TPxBitmap* /*bitmap*/,
                    TPxIOProgress& progress, TPxIOParams& /*params*/) {
  progress.Abort();
  return 0;
}
