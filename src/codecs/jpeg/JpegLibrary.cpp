/*
 * Connects libjpeg's callback managers to TPxStream and TPxIOProgress. Each wrapper struct starts
 * with the library's public struct. The library's pointer is cast back to the wrapper in the
 * callbacks, so the Install or Attach call must come before the library is used. The error manager
 * turns a fatal error into a failure on the progress plus a longjmp to the caller's buffer, and it
 * counts warnings without printing them. The source feeds the decoder 64 KB blocks and ends a
 * short stream with a made-up end-of-image marker. The destination flushes each full block and, at
 * the end, the used remainder.
 */
#include "codecs/jpeg/JpegLibrary.h"

#include <algorithm>
#include <string>

namespace {

constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

// ---- Errors ----------------------------------------------------------------

JpegErrorManager& ErrorOf(j_common_ptr common) {
  // The cast holds because `pub` is the first member and InstallJpegErrors points `err` at it.
  return *reinterpret_cast<JpegErrorManager*>(common->err);
}

[[noreturn]] void ErrorExit(j_common_ptr common) {
  JpegErrorManager& error = ErrorOf(common);
  (*common->err->format_message)(common, error.message);
  // Only a too-little-data error sets `quiet`. Any other error clears it.
  error.quiet = common->err->msg_code == JERR_TOO_LITTLE_DATA;
  // With `ignore` set, nothing is reported, but the jump below still happens.
  if (!error.ignore) error.progress->Fail(std::string("JPEG: ") + error.message);
  // Control goes back to the caller's setjmp. The function never returns to the library.
  std::longjmp(error.jump, 1);
}

void EmitMessage(j_common_ptr common, int level) {
  // In libjpeg, levels of 0 and above are trace messages. Only warnings, which have negative
  // levels, are counted, and the last one's code is kept.
  if (level >= 0) return;
  ++common->err->num_warnings;
  ErrorOf(common).warningCode = common->err->msg_code;
}

void OutputMessage(j_common_ptr) {}

// ---- Source ----------------------------------------------------------------

JpegSource& SourceOf(j_decompress_ptr info) { return *reinterpret_cast<JpegSource*>(info->src); }

void InitSource(j_decompress_ptr) {}

// At the end of the stream the library gets an end-of-image marker.
boolean FillInputBuffer(j_decompress_ptr info) {
  JpegSource& source = SourceOf(info);
  std::size_t n = source.stream->Read(source.buffer.data(), source.buffer.size());
  // At the end of the stream, a failure is reported only if no byte was ever read. Otherwise a
  // warning is raised and an end-of-image marker is handed over, so the library stops decoding.
  if (n == 0) {
    if (!source.started) source.progress->Fail("JPEG: the file ends before the image data");
    WARNMS(info, JWRN_JPEG_EOF);
    // The marker fits easily, because the buffer holds a whole block.
    std::copy(std::begin(kEndOfImage), std::end(kEndOfImage), source.buffer.begin());
    n = sizeof kEndOfImage;
  }
  source.started = true;
  source.pub.next_input_byte = source.buffer.data();
  source.pub.bytes_in_buffer = n;
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  JpegSource& source = SourceOf(info);
  const auto skip = static_cast<std::size_t>(count);
  // A skip within the buffered bytes just moves the read pointer.
  if (skip <= source.pub.bytes_in_buffer) {
    source.pub.next_input_byte += skip;
    source.pub.bytes_in_buffer -= skip;
    return;
  }
  // For example, with 100 bytes buffered, a skip of 300 moves the stream 200 bytes ahead, clamped
  // to its size. The buffer is then emptied so the next fill reads from there.
  const auto beyond = static_cast<std::int64_t>(skip - source.pub.bytes_in_buffer);
  TPxStream& stream = *source.stream;
  stream.Seek(std::min(stream.Size(), stream.Position() + beyond));
  source.pub.bytes_in_buffer = 0;
}

void TermSource(j_decompress_ptr) {}

// ---- Destination -----------------------------------------------------------

JpegDestination& DestinationOf(j_compress_ptr info) {
  return *reinterpret_cast<JpegDestination*>(info->dest);
}

void WriteOut(JpegDestination& destination, std::size_t n) {
  // Once progress is aborting, no more bytes are written, so a failed write is reported only once.
  if (destination.progress->IsAborting() || n == 0) return;
  if (!destination.stream->Write(destination.buffer.data(), n))
    destination.progress->FailWrite(*destination.stream);
}

void InitDestination(j_compress_ptr info) {
  JpegDestination& destination = DestinationOf(info);
  destination.pub.next_output_byte = destination.buffer.data();
  destination.pub.free_in_buffer = destination.buffer.size();
}

boolean EmptyOutputBuffer(j_compress_ptr info) {
  JpegDestination& destination = DestinationOf(info);
  // The library calls this only when the buffer is full, so all of it is written.
  WriteOut(destination, destination.buffer.size());
  InitDestination(info);
  return TRUE;
}

void TermDestination(j_compress_ptr info) {
  JpegDestination& destination = DestinationOf(info);
  // Only the filled part of the last block is written.
  WriteOut(destination, destination.buffer.size() - destination.pub.free_in_buffer);
  InitDestination(info);
}

}  // namespace

void InstallJpegErrors(j_common_ptr common, JpegErrorManager& error, TPxIOProgress& progress) {
  // The library's defaults are filled in first. Then the exit, emit and output handlers are
  // replaced, so fatal errors jump and nothing is printed.
  jpeg_std_error(&error.pub);
  error.pub.error_exit = ErrorExit;
  error.pub.emit_message = EmitMessage;
  error.pub.output_message = OutputMessage;
  error.progress = &progress;
  common->err = &error.pub;
}

void AttachJpegSource(j_decompress_ptr info, JpegSource& source, TPxStream& stream,
                      TPxIOProgress& progress) {
  source.pub.init_source = InitSource;
  source.pub.fill_input_buffer = FillInputBuffer;
  source.pub.skip_input_data = SkipInputData;
  // Restart-marker recovery is left to the library's own routine.
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermSource;
  source.pub.next_input_byte = nullptr;
  source.pub.bytes_in_buffer = 0;
  source.stream = &stream;
  source.progress = &progress;
  source.started = false;
  source.buffer.resize(kJpegStreamBlock);
  info->src = &source.pub;
}

void AttachJpegDestination(j_compress_ptr info, JpegDestination& destination, TPxStream& stream,
                           TPxIOProgress& progress) {
  destination.pub.init_destination = InitDestination;
  destination.pub.empty_output_buffer = EmptyOutputBuffer;
  destination.pub.term_destination = TermDestination;
  destination.stream = &stream;
  destination.progress = &progress;
  destination.buffer.resize(kJpegStreamBlock);
  info->dest = &destination.pub;
}

// Unknown values, including 0, give the accurate integer method.
J_DCT_METHOD JpegDctMethodOf(int method) {
  switch (method) {
    case kJpegDctFastInteger:
      return JDCT_IFAST;
    case kJpegDctFloat:
      return JDCT_FLOAT;
    default:
      return JDCT_ISLOW;
  }
}
