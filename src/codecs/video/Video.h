#pragma once

#include "io/CodecCall.h"

// Reads the frames of the video at the stream's position (at most
// call.sizeLimit bytes when not 0) in display order: each is left in
// call.bitmap (px24RGB) and call.params (size, AviDelay, AviCodec) and handed
// to the sink. Frames past the record's budget (AviMaxFrames,
// AviMaxMegabytes) are counted, not decoded. Failure sets Aborting with the
// library's reason.
void ReadVideoStream(TPxCodecCall& call, TPxFrameSink& sink);
