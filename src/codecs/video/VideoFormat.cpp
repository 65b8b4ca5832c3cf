// Video files: AVI by content, MPEG and Windows Media files by extension.
// Not in the registry; the multi-image loader makes every frame an image.
#include <string>
#include <string_view>

#include "io/CodecModule.h"
#include "io/FormatDeclaration.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kRiffSignature = "RIFF"sv;
constexpr auto kAviSignature = "AVI "sv;
// AVI files have "RIFF" at byte 0 and "AVI " at byte 8, so the probe reads 12 bytes.
constexpr std::size_t kAviTypeOffset = 8;

constexpr TPxCodecModule kModule = {"libveilpix-video.so", "veilpix_video_codec"};

// Keeps the frame the record's image index names and stops there.
class TFrameAt : public TPxFrameSink {
 public:
  explicit TFrameAt(int wanted) : wanted_(wanted) {}
  // Returns true while frames before the wanted one arrive, and false at the wanted frame.
  // Example: wanted 2 gives true, true, false, and leaves seen_ at 3, so Found holds.
  bool TakeFrame(TPxCodecCall&, int) override { return seen_++ < wanted_; }
  void FramesLeftOut(int) override {}
  bool Found() const { return seen_ > wanted_; }
  int Seen() const { return seen_; }

 private:
  int wanted_;
  int seen_ = 0;
};

// A negative index fails at once. After reading, a stream that neither aborted nor reached the
// frame reports the 1-based frame number against the count seen.
void LoadFrame(TPxCodecCall& call) {
  const int wanted = call.params.ImageIndex;
  if (wanted < 0) {
    call.progress.Fail("Video: there is no frame " + std::to_string(wanted));
    return;
  }
  TFrameAt sink(wanted);
  ReadFramesFromModule<kModule>(call, sink);
  if (call.progress.IsAborting() || sink.Found()) return;
  call.progress.Fail("Video: frame " + std::to_string(wanted + 1) + " is not among the " +
                     std::to_string(sink.Seen()) + " frames read");
}

bool ProbeAvi(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kAviTypeOffset + kAviSignature.size());
  return HasAt(bytes, 0, kRiffSignature) && HasAt(bytes, kAviTypeOffset, kAviSignature);
}

constexpr TPxFormatProbe kVideoProbes[] = {{18, ProbeAvi}};

}  // namespace

// The declaration is not registered; the multi-frame path reads frames in sequence through the
// same module.
extern const TPxFormatDeclaration kVideoFormat = {.id = ftAVI,
                                                  .fullName = "Video",
                                                  .extensions = "AVI;MPG;MPEG;WMV",
                                                  .registered = false,
                                                  .reads = true,
                                                  .load = LoadFrame,
                                                  .probes = kVideoProbes,
                                                  .frames = TPxFrameLoad::sequence,
                                                  .readFrames = ReadFramesFromModule<kModule>};
