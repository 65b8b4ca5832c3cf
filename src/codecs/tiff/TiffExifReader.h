#pragma once

class TPxTiffFile;
class TPxTiffIfd;
class TPxIOParams;

// The EXIF fields of the page's own IFD, and the EXIF and GPS IFDs it
// points to, into the record's EXIF group.
void ReadTiffExif(const TPxTiffFile& file, const TPxTiffIfd& page, TPxIOParams& params);
