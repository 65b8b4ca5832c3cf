/*
 * Applies a params record's ICC profile to pixels while a process-wide switch is on. All three
 * entry points go through ProfileToApply and TransformFor, which builds a transform from that
 * profile and the record's default profile and caches it per thread. Once a profile is marked
 * Applied, ProfileToApply skips it, so later calls on that record find no transform and leave
 * pixels alone.
 */
#include "io/ColorManagement.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "bitmap/Bitmap.h"
#include "io/ColorConversion.h"
#include "io/IOParams.h"
#include "platform/IccTransform.h"

namespace {

// Relaxed order suffices because only the flag itself is read; no other data is published with it.
std::atomic<bool> colorManagement{false};

// The input profile while it is loaded, else the output profile; null when
// the one chosen was applied already.
TPxIccProfile* ProfileToApply(TPxIOParams& params) {
  // An input profile that is loaded but already applied yields null, even when an output profile
  // is loaded.
  TPxIccProfile& chosen =
      params.InputIccProfile.IsLoaded() ? params.InputIccProfile : params.OutputIccProfile;
  return chosen.IsLoaded() && !chosen.Applied ? &chosen : nullptr;
}

// An empty span when the record has no default profile; it is passed on to TIccTransform::Create
// as it is.
std::span<const std::uint8_t> TargetProfile(TPxIOParams& params) {
  if (!params.HasDefaultIccProfile()) return {};
  return params.DefaultIccProfile().Data;
}

// Only ckRgb, ckBgr and ckCmyk have a layout; every other kind falls back to the formulas.
bool LayoutOf(int kind, TIccSource& layout) {
  switch (kind) {
    case ckRgb:
      layout = TIccSource::Rgb8;
      return true;
    case ckBgr:
      layout = TIccSource::Bgr8;
      return true;
    case ckCmyk:
      layout = TIccSource::InverseCmyk8;
      return true;
    default:
      return false;
  }
}

// The last transform built on this thread, kept with what it was built from
// (a failed build too), so that the rows of one image build it once.
struct TCachedTransform {
  int kind = -1;
  std::vector<std::uint8_t> source;
  std::vector<std::uint8_t> target;
  std::unique_ptr<TIccTransform> transform;
};

const TIccTransform* TransformFor(TPxIOParams& params, int kind) {
  TIccSource layout{};
  if (!colorManagement.load(std::memory_order_relaxed) || !LayoutOf(kind, layout)) return nullptr;
  const TPxIccProfile* profile = ProfileToApply(params);
  if (profile == nullptr) return nullptr;
  const std::span<const std::uint8_t> target = TargetProfile(params);
  thread_local TCachedTransform cache;
  // Compares profile bytes, not addresses, so records holding equal profiles share one transform.
  // A cached null transform is returned again until one of the keys changes.
  const bool same = cache.kind == kind && cache.source == profile->Data &&
                    std::equal(cache.target.begin(), cache.target.end(), target.begin(),
                               target.end());
  if (!same) {
    // Drops the old transform before the keys change, so it is never returned for the new
    // profiles.
    cache.transform.reset();
    cache.kind = kind;
    cache.source = profile->Data;
    cache.target.assign(target.begin(), target.end());
    cache.transform = TIccTransform::Create(cache.source, layout, cache.target);
  }
  return cache.transform.get();
}

}  // namespace

void SetColorManagement(bool on) { colorManagement.store(on, std::memory_order_relaxed); }

bool ColorManagementOn() { return colorManagement.load(std::memory_order_relaxed); }

bool ManagedConvertColorRow(const std::uint8_t* source, int sourceKind, std::uint8_t* target,
                            TPxIOParams* parameters, int count, int targetKind) {
  // Only a BGR target can be colour-managed; any other target goes through the formulas.
  if (parameters == nullptr || targetKind != ckBgr || count <= 0) return false;
  const TIccTransform* transform = TransformFor(*parameters, sourceKind);
  if (transform == nullptr) return false;
  transform->Apply(source, target, static_cast<std::size_t>(count));
  return true;
}

bool MarkIccProfileApplied(TPxIOParams& parameters, int sourceKind) {
  TPxIccProfile* profile = ProfileToApply(parameters);
  // TransformFor returns null whenever ProfileToApply does, so profile is not null past this
  // check.
  if (TransformFor(parameters, sourceKind) == nullptr) return false;
  profile->Applied = true;
  return true;
}

bool ApplyInputIccProfile(TPxBitmap& bitmap, TPxIOParams& parameters) {
  if (bitmap.IsEmpty() || bitmap.PixelFormat() != px24RGB) return false;
  TPxIccProfile* profile = ProfileToApply(parameters);
  // px24RGB rows go to the transform with the ckBgr layout and are rewritten in place, Width
  // pixels per row.
  const TIccTransform* transform = TransformFor(parameters, ckBgr);
  if (transform == nullptr) return false;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.Scanline(y);
    transform->Apply(row, row, static_cast<std::size_t>(bitmap.Width()));
  }
  // Set only after every row is done, so a second call on the same record finds no profile and
  // returns false.
  profile->Applied = true;
  return true;
}
