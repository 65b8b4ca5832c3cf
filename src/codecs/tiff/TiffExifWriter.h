#pragma once

class TPxIOParams;
class TPxTiffIfdWriter;

// The EXIF block: its main-IFD tags into `ifd`, and the EXIF and GPS IFDs
// written where the stream stands, linked from `ifd`.
void AddExifBlock(TPxTiffIfdWriter& ifd, const TPxIOParams& p);
