#pragma once

// The stream managers and the error manager around libjpeg. The library's
// fatal errors jump back to the setjmp point in `jump`; no object with a
// destructor may live in the frames between that point and the library.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

// After <cstdio>, which the library's header needs.
#include <jerror.h>
#include <jpeglib.h>

#include "io/IOProgress.h"
#include "io/Stream.h"

constexpr std::size_t kJpegStreamBlock = 64 * 1024;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  TPxIOProgress* progress = nullptr;
  char message[JMSG_LENGTH_MAX] = {};
  bool quiet = false;   // the error only sets Aborting
  bool ignore = false;  // the error neither aborts nor is reported
  int warningCode = 0;  // code of the last warning
};

// Fills `error` and makes it the library's error manager of `common`.
void InstallJpegErrors(j_common_ptr common, JpegErrorManager& error, TPxIOProgress& progress);

struct JpegSource {
  jpeg_source_mgr pub;
  TPxStream* stream = nullptr;
  TPxIOProgress* progress = nullptr;
  bool started = false;
  std::vector<JOCTET> buffer;
};

// Makes `source` the library's source over `stream`, from its position.
void AttachJpegSource(j_decompress_ptr info, JpegSource& source, TPxStream& stream,
                      TPxIOProgress& progress);

struct JpegDestination {
  jpeg_destination_mgr pub;
  TPxStream* stream = nullptr;
  TPxIOProgress* progress = nullptr;
  std::vector<JOCTET> buffer;
};

void AttachJpegDestination(j_compress_ptr info, JpegDestination& destination, TPxStream& stream,
                           TPxIOProgress& progress);

// JpegDctMethod values.
constexpr int kJpegDctFastInteger = 1;
constexpr int kJpegDctFloat = 2;

// JpegDctMethod to the library's method; others give the accurate integer DCT.
J_DCT_METHOD JpegDctMethodOf(int method);
