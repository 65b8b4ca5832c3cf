#pragma once

class TPxStream;
class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

// Writes the bitmap as one page of a little-endian TIFF file: a new file at
// the stream's position, or (append) one more page linked into the file the
// stream holds. A null bitmap writes only the header tags and the IFD.
// Returns the number of pages the file has afterwards, 0 when an append
// found no little-endian TIFF; failure sets progress.Aborting.
int WriteTiffStream(TPxStream& stream, bool append, TPxBitmap* bitmap, TPxIOProgress& progress,
                    TPxIOParams& params);
