/*
 * Exposes sealing and unsealing on TImageProc by wrapping the ImageSeal functions. Each entry
 * point prepares the bitmap, records undo where AutoUndo asks for it, changes the pixels, then
 * notifies and finishes the work.
 */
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

// A Damaged record also counts as sealed.
bool TImageProc::IsSealed() { return PrepareBitmap({}) && ReadSealState(*bitmap_) != TPxSealState::None; }

TPxUnsealResult TImageProc::Unseal(TPxSealKeyring& keys) {
  if (!PrepareBitmap({})) return TPxUnsealResult::NotSealed;
  TPxSealHeader header;
  switch (ReadSealState(*bitmap_, &header)) {
    case TPxSealState::None:
      return TPxUnsealResult::NotSealed;
    case TPxSealState::Damaged:
      return TPxUnsealResult::Refused;
    case TPxSealState::Intact:
      break;
  }
  // Derives with Argon2id on the first request for this salt and these limits. The Intact state
  // already proved the limits acceptable.
  const TPxSealKey& key = keys.KeyFor(header.salt, header.limits);
  // Passed as beforeChange, so the undo entry is pushed only after the tag verifies.
  const auto snapshot = [this] {
    if (AutoUndo) PushUndoCaptioned(kUndoCaptionDecrypt, pxuImage);
  };
  if (!UnsealBitmap(*bitmap_, header, key, snapshot)) return TPxUnsealResult::Refused;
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
  // The compatible decryption runs only when no record is found. A damaged seal is refused, never
  // decrypted this way.
  Decrypt(keys.Keyword());
  return TPxDecryptOutcome::Compatible;
}
