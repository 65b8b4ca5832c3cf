#pragma once

#include <memory>
#include <string>

#include "base/Events.h"
#include "bitmap/Color.h"
#include "formats/FileFormats.h"
#include "io/FileStream.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"

class TPxBitmap;
class TPxStream;
struct TPxFormatDeclaration;

// What an IO object needs from the view it loads into. A view implements
// this; the IO object never sees the widget itself.
class TPxIOView {
 public:
  virtual ~TPxIOView() = default;
  // The view's bitmap, which loads fill and saves write.
  virtual TPxBitmap* IOBitmap() = 0;
  // Repaint after a load.
  virtual void IORefresh() = 0;
  virtual void IOResolutionChanged(int dpiX, int dpiY) = 0;
};

// Loads and saves one image of a file or stream, routed by format. Failure
// is reported through Aborting (cleared when an operation starts) and
// LastError, which names the file and tells why.
class TImageIO : public TPxObject, public TPxIOParamsOwner {
 public:
  explicit TImageIO(TPxBitmap* bitmap = nullptr);
  ~TImageIO() override;
  TImageIO(const TImageIO&) = delete;
  TImageIO& operator=(const TImageIO&) = delete;

  // The bitmap loads fill and saves write: the attached view's, else the
  // one attached directly; may be absent.
  TPxBitmap* AttachedBitmap() const;
  void SetAttachedBitmap(TPxBitmap* bitmap) { bitmap_ = bitmap; }
  TPxIOView* AttachedView() const { return view_; }
  void SetAttachedView(TPxIOView* view) { view_ = view; }

  TPxIOParams& Params() { return params_; }
  const TPxIOParams& Params() const { return params_; }

  bool Aborting() const { return aborting_; }
  const std::string& LastError() const { return lastError_; }

  TPxProgressEvent OnProgress;
  TNotifyEvent OnFinishWork;
  bool AutoAdjustDPI = false;
  bool FilteredAdjustDPI = false;
  bool StreamHeaders = false;  // stream entries read and write a stream header
  TColor Background = 0xFFFFFF;
  bool NativePixelFormat() const { return params_.NativePixelFormat; }
  void SetNativePixelFormat(bool value) { params_.NativePixelFormat = value; }

  // By content, else by extension.
  void LoadFromFile(const std::string& fileName);
  void LoadFromFileFormat(const std::string& fileName, TPxFileType id);
  void LoadByExtension(const std::string& fileName);
  // In the format named by the extension.
  void SaveToFile(const std::string& fileName);

  // Per-format entries.
  void LoadFromStreamFormat(TPxStream& stream, TPxFileType id);
  void SaveToStreamFormat(TPxStream& stream, TPxFileType id);
  void SaveToFileFormat(const std::string& fileName, TPxFileType id);

  // TPxIOParamsOwner
  bool OwnerBitmapSize(int& width, int& height) const override;
  void ResolutionChanged(int dpiX, int dpiY) override;

 private:
  void Begin();
  void Fail(const std::string& why);
  void FinishWork();
  void RefreshView();
  TPxIOProgress MakeProgress();
  bool AdjustDpi(TPxBitmap& bitmap);

  void LoadFormatFile(const std::string& fileName, const TPxFormatDeclaration& codec);
  // The load frame around a codec; `fileName` is null for streams.
  void RunLoad(TPxStream& stream, const TPxFormatDeclaration& codec, const std::string* fileName,
               bool withHeader);
  std::string DecodeWith(TPxStream& stream, TPxBitmap& bitmap, const TPxFormatDeclaration& codec,
                  std::int64_t sizeLimit);
  std::string RunSave(TPxStream& stream, TPxBitmap& bitmap, const TPxFormatDeclaration& codec,
                      bool withHeader);
  // The file a save writes; null, with the reason kept, when it cannot be made.
  std::unique_ptr<TPxFileStream> CreateOutput(const std::string& fileName);
  // Puts a written file in place of the old one, unless the save failed:
  // then the writer's reason, the file's write error or the fallback tells why.
  void CommitOutput(TPxFileStream& file, const std::string& reason, const std::string& fallback);
  void LoadWithRegisteredReader(const std::string& fileName, const TPxFileFormatInfo& record);
  void SaveWithRegisteredWriter(const std::string& fileName, const TPxFileFormatInfo& record);

  // Declared before params_: the record asks for the bitmap while it is built.
  TPxBitmap* bitmap_ = nullptr;
  TPxIOView* view_ = nullptr;
  TPxIOParams params_;
  bool aborting_ = false;
  std::string lastError_;
};
