// The video codec's entries in its module.
#include "codecs/video/Video.h"
#include "io/CodecModule.h"

extern "C" const TPxCodecEntries veilpix_video_codec = {.readFrames = ReadVideoStream};
