#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Events.h"
#include "bitmap/Mask.h"
#include "formats/FileFormats.h"
#include "formats/ImageList.h"
#include "io/IOParams.h"

class TPxStream;
struct TPxFormatDeclaration;

// The file input and output of an image list: one parameter record per
// image, kept in step with the list through its notices, the multi-frame
// load and the multi-page TIFF save. Without a list every operation does
// nothing.
class TImageMIO : public TPxObject, private TImageListObserver {
 public:
  explicit TImageMIO(TImageList* list = nullptr);
  ~TImageMIO() override;
  TImageMIO(const TImageMIO&) = delete;
  TImageMIO& operator=(const TImageMIO&) = delete;

  TImageList* AttachedMView() const { return list_; }
  void SetAttachedMView(TImageList* list);

  // Record i, or null outside the list.
  TPxIOParams* ParamsAt(int index) const;
  int ParamsCount() const { return static_cast<int>(params_.size()); }

  // Every frame or page of the file, inserted at the list's current entry
  // (appended when none is selected).
  void LoadFile(const std::string& name);
  void LoadFileFormat(const std::string& name, TPxFileType id);
  void LoadFileByExtension(const std::string& name);
  // Every page of a TIFF file or stream, one image each.
  void LoadTiffFile(const std::string& name);
  void LoadTiffStream(TPxStream& stream);
  // Every frame of a GIF file or stream, each composited over the earlier
  // ones as a viewer shows it.
  void LoadGifFile(const std::string& name);
  void LoadGifStream(TPxStream& stream);

  // Writes the images (only the selected ones, in selection order) as the
  // pages of one new TIFF file. The file replaces an existing one only when
  // the save succeeds. Throws std::runtime_error when the file cannot be
  // created.
  void SaveTiffFile(const std::string& name, bool selectedOnly);
  void SaveTiffStream(TPxStream& stream, bool selectedOnly);
  // The same for any format that writes pages (TIFF, ...).
  void SavePagesFile(const std::string& name, bool selectedOnly,
                     const TPxFormatDeclaration& format);

  bool Aborting = false;
  // What made the last operation fail, naming the file; empty otherwise.
  const std::string& LastError() const { return lastError_; }
  // What the last load left out without failing (frames past the budget of
  // a video), naming the file; empty otherwise.
  const std::string& LastNotice() const { return lastNotice_; }
  // The reading settings each frame of a video starts from (its frame
  // budget).
  TPxIOParams& FrameSettings() { return frameSettings_; }
  TPxProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  // Image `index` of a load is in the list with its record, duration and
  // background. A handler that needs only its facts may empty its bitmap,
  // so that a long file is read without holding every frame.
  TPxIndexEvent OnImageLoaded;

  bool AutoAdjustDPI = false;
  bool FilteredAdjustDPI = false;
  // Copied into each bitmap's BlackWhiteMode before it is written as a page.
  int SaveBlackWhiteMode = 1;
  // Copied into each record before a frame is read.
  bool NativePixelFormat = false;
  // A bad TIFF page does not stop the loading of the following pages.
  bool ContinueOnBadPage = false;

 private:
  // TImageListObserver
  void ImageInserted(int index) override;
  void ImageDeleted(int index) override;
  void ImageMoved(int from, int to) override;
  void ImagesExchanged(int first, int second) override;
  void ListDestroyed() override;

  void Detach();
  int InsertionPoint() const;
  void LoadSingleImage(const std::string& name);
  // Opens the file, remembers its name and loads its frames.
  void LoadFramesFile(const std::string& name, const TPxFormatDeclaration& format);
  void LoadFramesStream(TPxStream& stream, const TPxFormatDeclaration& format);
  // Every page one image, through the format's page reader.
  void LoadPagesStream(TPxStream& stream, const TPxFormatDeclaration& format);
  // Every frame one image, decoded in one pass through the format's reader.
  void LoadSequenceStream(TPxStream& stream, const TPxFormatDeclaration& format);
  // Reads page `page` into image `index`; returns the file's page count.
  int ReadPage(TPxStream& stream, std::int64_t start, int index, int page,
               const TPxFormatDeclaration& format);
  void SavePagesStream(TPxStream& stream, bool selectedOnly, const TPxFormatDeclaration& format);
  // The page loop of a save; `fileName` names the target in the reason.
  void WritePages(TPxStream& stream, bool selectedOnly, const TPxFormatDeclaration& format,
                  const std::string& fileName);
  // Inserts image `index` and readies its record for frame `frame` of the
  // stream, which is put back at `start`.
  TPxIOParams& InsertFrame(TPxStream& stream, std::int64_t start, int index, int frame);
  // Every loaded frame: default resolution, the reader's mask as alpha, the
  // resolution adjustment; then the record names image `index` and the file.
  void SettleFrame(TPxBitmap& bitmap, const TPxMask* mask, TPxIOParams& record, int index,
                   TPxFileType type);
  // Loaders that are not built: fails with `why`.
  void LoadUnsupported(const std::string& why);
  // Fails naming page or frame `frame` and the reader's reason for it.
  void FrameFailed(const char* kind, int frame, const TPxFormatDeclaration& format);
  void ImageLoaded(int index);
  void Begin();
  void Fail(const std::string& why);
  void Progress(int percent);
  void FinishWork();

  TImageList* list_ = nullptr;
  std::vector<std::unique_ptr<TPxIOParams>> params_;
  std::string lastError_;
  std::string lastNotice_;
  TPxIOParams frameSettings_;
  std::string currentFileName_;  // stored into each loaded frame's record
  std::string frameReason_;      // the reader's reason for the last frame's failure
};

// Saves image `index` of the object's list to a file of the format its
// extension names, with the image's own record, as a list's single-image
// save does. False when it failed, with `error` telling why; the object's
// record is not changed.
bool SaveEntryToFile(const TImageMIO& mio, int index, const std::string& path,
                     std::string* error = nullptr, const TPxProgressEvent& onProgress = {});
