#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/Bitmap.h"
#include "proc/ProcEvents.h"
#include "proc/ProcTarget.h"
#include "proc/SealKey.h"

using TPxCipherKey = std::array<std::uint8_t, 16>;

enum class TPxUnsealResult { NotSealed, Opened, Refused };
enum class TPxDecryptOutcome { Compatible, Unsealed, Refused };

// The object through which every image operation reaches a bitmap.
class TImageProc : public TPxObject {
 public:
  // With an owner, AutoUndo starts true.
  explicit TImageProc(TPxObject* owner = nullptr);
  // Works on the given bitmap without owning it; AutoUndo false.
  explicit TImageProc(TPxBitmap& bitmap);
  ~TImageProc() override;
  TImageProc(const TImageProc&) = delete;
  TImageProc& operator=(const TImageProc&) = delete;

  // Attachment.
  TPxProcView* AttachedView() const { return view_; }
  void SetAttachedView(TPxProcView* view);
  TPxProcPicture* AttachedTImage() const { return picture_; }
  void SetAttachedTImage(TPxProcPicture* picture);
  void ViewBitmapReplaced();
  void ViewDestroyed();

  // The bitmap the object works on (null only while attached to nothing usable).
  TPxBitmap* Bitmap() const { return bitmap_; }

  bool AutoUndo = false;
  int UndoLimit = 1;
  bool AutoConvertFormat = true;
  TColor Background() const;
  void SetBackground(TColor color) { background_ = color; }
  TPxLocation UndoLocation = pxTempFile;
  // Threads of the row-wise operations; 0: one per core for large images.
  int Threads = 0;

  TPxProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  TPxSaveUndoEvent OnSaveUndo;

  // The frame.
  bool PrepareBitmap(TPxPixelFormatSet accepted);
  void NotifyImageChanged();
  virtual void FinishWork();

  // Undo and redo.
  virtual bool CanUndo() const;
  virtual bool CanRedo() const;
  virtual int UndoCount() const;
  virtual int RedoCount() const;
  virtual std::string GetRedoCaption(int position) const;
  virtual std::string GetUndoCaption(int position) const;
  virtual void PushUndo(TPxUndoSource source = pxuImage);
  virtual void PushUndoCaptioned(const std::string& caption, TPxUndoSource source = pxuImage);
  virtual void ClearUndo();  // drops the newest snapshot
  virtual void ClearAllUndo();
  virtual void Undo(bool saveRedo = false);
  virtual void UndoAt(int position, bool saveRedo = false);
  virtual void PushRedo(TPxUndoSource source = pxuImage);
  virtual void PushRedoCaptioned(const std::string& caption, TPxUndoSource source = pxuImage);
  virtual void ClearAllRedo();
  virtual void ClearRedo();  // drops the newest redo entry
  virtual void Redo();
  virtual void RedoAt(int position);

  // Image cipher (ImageCipher.cpp).
  void Encrypt(std::string_view keyword);
  void Decrypt(std::string_view keyword);
  void Encrypt(TPxCipherKey key);
  void Decrypt(TPxCipherKey key);

  // Sealed images (ImageSealing.cpp). Seal and a successful Unseal run the
  // frame of a changing operation; a refused Unseal changes nothing.
  bool Seal(const TPxSealKey& key);
  bool IsSealed();
  TPxUnsealResult Unseal(TPxSealKeyring& keys);
  // Unseals a sealed image, else decrypts with the compatible cipher under
  // the keyring's keyword.
  TPxDecryptOutcome DecryptAny(TPxSealKeyring& keys);

  // Hidden data codec (HiddenData.cpp).
  std::int32_t WriteHiddenData(const void* data, std::int32_t size);
  std::int32_t ReadHiddenData(void* buffer, std::int32_t room);
  std::int32_t HiddenDataCapacity();
  std::int32_t WriteHiddenText(std::string_view text);
  std::string ReadHiddenText();
  void RemoveHiddenText();

 private:
  struct Snapshot {
    std::unique_ptr<TPxBitmap> bitmap;
    int layer = -1;
    TPxUndoSource source = pxuUnknown;
    std::string caption;
  };
  using SnapshotList = std::vector<Snapshot>;

  void UseOwnBitmap();
  void UseBitmapOf(TPxProcView* view);
  void WorkOnPlatformBitmap(TPxDib* dib);
  void Detach();
  bool WorksOnPlatformBitmap() const { return wrapped_ != nullptr; }
  // The gate passes and the image is big enough and the limit allows one.
  bool SnapshotWanted();
  void Push(SnapshotList& list, TPxUndoSource source, const std::string& caption);
  void Restore(SnapshotList& from, int position, SnapshotList* saveTo);
  bool PrepareCarrier();
  void CipherBitmap(const TPxCipherKey& key, bool encrypt);

  TPxObject* owner_ = nullptr;
  TPxBitmap* bitmap_ = nullptr;
  std::unique_ptr<TPxBitmap> ownBitmap_;
  TPxDib* wrapped_ = nullptr;
  TPxProcView* view_ = nullptr;
  TPxProcPicture* picture_ = nullptr;
  TColor background_ = 0xFFFFFF;
  SnapshotList undo_;
  SnapshotList redo_;
};
