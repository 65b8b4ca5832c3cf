/*
 * Wraps LittleCMS colour transforms in one shared context whose allocator refuses any block above
 * 64 MiB and whose error handlers discard every message. Create opens both profiles in that
 * context and builds a transform into blue, green, red bytes; the profile handles are closed as
 * Create returns, whether or not a transform was made. Apply runs the transform over a pixel run,
 * copying the input first when it overlaps the output.
 */
#include "platform/IccTransform.h"

#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Far beyond the tables of real profiles; a hostile one cannot ask for more.
constexpr cmsUInt32Number kMaxAllocation = 64u << 20;

// Null is how the bound takes effect: a request above kMaxAllocation is refused like one the
// system could not meet.
void* BoundedMalloc(cmsContext, cmsUInt32Number size) {
  return size > kMaxAllocation ? nullptr : std::malloc(size);
}

void BoundedFree(cmsContext, void* block) { std::free(block); }

void* BoundedRealloc(cmsContext, void* block, cmsUInt32Number size) {
  return size > kMaxAllocation ? nullptr : std::realloc(block, size);
}

void Silent(cmsContext, cmsUInt32Number, const char*) {}

// One context for every transform: bounded memory, no messages.
cmsContext Context() {
  static cmsContext context = [] {
    static cmsPluginMemHandler memory{};
    memory.base.Magic = cmsPluginMagicNumber;
    memory.base.ExpectedVersion = LCMS_VERSION;
    memory.base.Type = cmsPluginMemHandlerSig;
    memory.MallocPtr = BoundedMalloc;
    memory.FreePtr = BoundedFree;
    memory.ReallocPtr = BoundedRealloc;
    // The global handler covers messages raised before the context exists, the per-context one
    // those raised in it.
    cmsSetLogErrorHandler(Silent);
    // Should creation fail, the null context is kept for good and Create returns null on every
    // call.
    cmsContext created = cmsCreateContext(&memory, nullptr);
    cmsSetLogErrorHandlerTHR(created, Silent);
    return created;
  }();
  return context;
}

struct TProfile {
  cmsHPROFILE handle = nullptr;
  ~TProfile() {
    if (handle != nullptr) cmsCloseProfile(handle);
  }
};

cmsHPROFILE OpenProfile(std::span<const std::uint8_t> bytes) {
  // An empty span stands for sRGB; Create rejects an empty source first, so only the target takes
  // this path.
  if (bytes.empty()) return cmsCreate_sRGBProfileTHR(Context());
  // Checked before the size is narrowed to cmsUInt32Number.
  if (bytes.size() > kMaxIccProfileBytes) return nullptr;
  return cmsOpenProfileFromMemTHR(Context(), bytes.data(),
                                  static_cast<cmsUInt32Number>(bytes.size()));
}

cmsUInt32Number FormatOf(TIccSource layout) {
  switch (layout) {
    case TIccSource::Rgb8:
      return TYPE_RGB_8;
    case TIccSource::Bgr8:
      return TYPE_BGR_8;
    case TIccSource::InverseCmyk8:
      return TYPE_CMYK_8_REV;
  }
  return 0;
}

}  // namespace

std::unique_ptr<TIccTransform> TIccTransform::Create(std::span<const std::uint8_t> source,
                                                     TIccSource layout,
                                                     std::span<const std::uint8_t> target) {
  if (source.empty() || Context() == nullptr) return nullptr;
  const TProfile in{OpenProfile(source)};
  const TProfile out{OpenProfile(target)};
  if (in.handle == nullptr || out.handle == nullptr) return nullptr;
  const cmsUInt32Number format = FormatOf(layout);
  cmsHTRANSFORM handle = cmsCreateTransformTHR(Context(), in.handle, format, out.handle, TYPE_BGR_8,
                                               INTENT_PERCEPTUAL, 0);
  if (handle == nullptr) return nullptr;
  // Bytes per source pixel, from the format: 3 for both 8-bit RGB layouts, 4 for CMYK.
  return std::unique_ptr<TIccTransform>(
      new TIccTransform(handle, T_CHANNELS(format) * T_BYTES(format)));
}

TIccTransform::TIccTransform(void* handle, std::size_t sourceBytes)
    : handle_(handle), sourceBytes_(sourceBytes) {}

TIccTransform::~TIccTransform() { cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_)); }

void TIccTransform::Apply(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
  if (count == 0) return;
  // A copy of the source when the buffers meet, since the layouts may differ.
  std::vector<std::uint8_t> copy;
  const std::size_t inBytes = count * sourceBytes_;
  const std::size_t outBytes = count * 3;
  const auto first = reinterpret_cast<std::uintptr_t>(in);
  const auto second = reinterpret_cast<std::uintptr_t>(out);
  // True when the half-open ranges [in, in+inBytes) and [out, out+outBytes) intersect; for 10 CMYK
  // pixels done in place, 40 input bytes meet 30 output bytes, so the input is copied.
  if (first < second + outBytes && second < first + inBytes) {
    copy.assign(in, in + inBytes);
    in = copy.data();
  }
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), in, out,
                 static_cast<cmsUInt32Number>(count));
}
