#pragma once

#include <cstdint>

// Format identifiers (FileType). 22 and 23 are not used; ftAVI is a
// detection result without a registry record.
using TPxFileType = std::int32_t;
enum : TPxFileType {
  ftUnknown = 0,
  ftTIFF = 1,
  ftGIF = 2,
  ftJPEG = 3,
  ftPCX = 4,
  ftBMP = 5,
  ftICO = 6,
  ftCUR = 7,
  ftPNG = 8,
  ftWMF = 9,
  ftEMF = 10,
  ftTGA = 11,
  ftPXM = 12,
  ftJP2 = 13,
  ftJ2K = 14,
  ftAVI = 15,
  ftWBMP = 16,
  ftPS = 17,
  ftPDF = 18,
  ftDCX = 19,
  ftRAW = 20,
  ftRawBitmap = 21,
  ftPSD = 24,
  ftVEC = 25,
  ftLYR = 26,
  ftALL = 27,
  ftDICOM = 28,
  ftHDP = 29,
};

// Pages of the parameter dialog that apply to a format.
enum : std::uint16_t {
  ppJPEG = 4,
  ppTIFF = 8,
  ppGIF = 16,
  ppBMP = 32,
  ppPCX = 64,
  ppPNG = 128,
  ppTGA = 256,
  ppJ2000 = 512,
};
