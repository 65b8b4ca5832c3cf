// Formats the registry lists and detection recognises, but that have no
// codec yet: their loads and saves fail with a reason.
#include "io/FormatDeclaration.h"

// Each declaration sets reads and writes, so its registry record gets read and write functions
// even though its loads and saves fail.
extern const TPxFormatDeclaration kRawBitmapFormat = {
    .id = ftRawBitmap, .fullName = "Raw Bitmap", .reads = true, .writes = true};
// The extension is stored upper case without a dot; ExtensionListHas matches it in any case, with
// or without a leading dot.
extern const TPxFormatDeclaration kVectorObjectsFormat = {.id = ftVEC,
                                                          .fullName = "Vectorial objects",
                                                          .extensions = "VEC",
                                                          .reads = true,
                                                          .writes = true};
extern const TPxFormatDeclaration kLayersFormat = {
    .id = ftLYR, .fullName = "Layers", .extensions = "LYR", .reads = true, .writes = true};
extern const TPxFormatDeclaration kLayersAndObjectsFormat = {.id = ftALL,
                                                             .fullName = "Layers and objects",
                                                             .extensions = "ALL",
                                                             .reads = true,
                                                             .writes = true};

