#include "proc/ImageProc.h"
#include "proc/ImageSeal.h"
#include "proc/UndoCaptions.h"

bool TImageProc::Seal(const TPxSealKey& key) {
  if (!PrepareBitmap({})) return false;
  if (bitmap_->IsEmpty()) return false;
  if (AutoUndo) PushUndoCaptioned(kUndoCaptionEncrypt, pxuImage);
  if (!SealBitmap(*bitmap_, key)) return false;
  NotifyImageChanged();
  FinishWork();
  return true;
}

bool TImageProc::IsSealed() { return PrepareBitmap({}) && ReadSealHeader(*bitmap_).has_value(); }

TPxUnsealResult TImageProc::Unseal(TPxSealKeyring& keys) {
  if (!PrepareBitmap({})) return TPxUnsealResult::NotSealed;
  const std::optional<TPxSealHeader> header = ReadSealHeader(*bitmap_);
  if (!header) return TPxUnsealResult::NotSealed;
  const TPxSealKey& key = keys.KeyFor(header->salt, header->limits);
  const auto snapshot = [this] {
    if (AutoUndo) PushUndoCaptioned(kUndoCaptionDecrypt, pxuImage);
  };
  if (!UnsealBitmap(*bitmap_, *header, key, snapshot)) return TPxUnsealResult::Refused;
  NotifyImageChanged();
  FinishWork();
  return TPxUnsealResult::Opened;
}

TPxDecryptOutcome TImageProc::DecryptAny(TPxSealKeyring& keys) {
  switch (Unseal(keys)) {
    case TPxUnsealResult::Opened:
      return TPxDecryptOutcome::Unsealed;
    case TPxUnsealResult::Refused:
      return TPxDecryptOutcome::Refused;
    case TPxUnsealResult::NotSealed:
      break;
  }
  Decrypt(keys.Keyword());
  return TPxDecryptOutcome::Compatible;
}
