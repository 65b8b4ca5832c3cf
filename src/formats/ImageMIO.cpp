/*
 * Loads the frames or pages of image files into an attached image list, and writes list images
 * back as the pages of one file, keeping one parameter record per list entry. The private observer
 * notices insert, erase, move and swap records so that record i stays with entry i. A load first
 * picks a route from the detected format or the extension: the page reader loop, the one-pass
 * sequence reader, the animation loader, or a single-image IO object. Each operation starts with
 * Begin, which clears the abort flag and the messages. Failures go through Fail, which keeps the
 * first reason. Each operation ends with FinishWork, which reports 100 percent and then raises the
 * finish event.
 */
#include "formats/ImageMIO.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "formats/DpiAdjust.h"
#include "formats/FormatDetection.h"
#include "formats/FormatList.h"
#include "formats/ImageIO.h"
#include "io/BufferedReadStream.h"
#include "io/FileStream.h"
#include "io/IOProgress.h"

namespace {

constexpr int kFinishedPercent = 100;
constexpr int kPageDuration = 100;  // milliseconds each TIFF page is shown
// Appended to the file name as the failure reason when the extension matches neither a frame
// declaration nor a single-image reader.
constexpr char kNoReader[] = ": not an image of a known format";

// A null declaration, as for an unknown extension, counts as having no frames, so callers fall
// back to the single-image route.
bool HasFrames(const TPxFormatDeclaration* format) {
  return format != nullptr && format->frames != TPxFrameLoad::single;
}

// Dereferenced without a check, so a TIFF declaration must be registered before any TIFF call.
const TPxFormatDeclaration& TiffFormat() { return *DeclarationFor(ftTIFF); }

// True for the empty string and for names made only of spaces, tabs, CR or LF; for example "  \t"
// gives npos.
bool IsBlank(std::string_view name) {
  return name.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// A stream save or load has no file name, so the format is named instead; a fullName of X gives
// "the X stream".
std::string StreamOrFile(const std::string& fileName, const TPxFormatDeclaration& format) {
  return fileName.empty() ? "the " + std::string(format.fullName) + " stream" : fileName;
}

}  // namespace

// Attaching through SetAttachedMView sizes the records to the list at once; a null list leaves the
// object detached.
TImageMIO::TImageMIO(TImageList* list) { SetAttachedMView(list); }

TImageMIO::~TImageMIO() {
  // Unregistering before the records go means no list notice reaches a half-destroyed object.
  Detach();
  while (!params_.empty()) params_.pop_back();
}

void TImageMIO::SetAttachedMView(TImageList* list) {
  // Re-attaching the same list does nothing, so its records survive.
  if (list == list_) return;
  Detach();
  list_ = list;
  if (list_ == nullptr) return;
  list_->AddObserver(this);
  const auto count = static_cast<std::size_t>(list_->EntryCount());
  // Existing records keep their positions: with 5 records and 3 entries, records 0 to 2 stay and
  // the rest are dropped; missing records are appended fresh.
  if (params_.size() > count) params_.resize(count);
  while (params_.size() < count) params_.push_back(std::make_unique<TPxIOParams>());
}

void TImageMIO::Detach() {
  if (list_ != nullptr) list_->RemoveObserver(this);
  list_ = nullptr;
}

TPxIOParams* TImageMIO::ParamsAt(int index) const {
  // Null for a negative index or one at or past the record count.
  if (index < 0 || index >= ParamsCount()) return nullptr;
  return params_[static_cast<std::size_t>(index)].get();
}

// ---- Keeping the records in step ------------------------------------------

void TImageMIO::ImageInserted(int index) {
  // The new record takes the compression settings of the record now at the insertion point, so a
  // new image saves like its neighbour.
  auto record = std::make_unique<TPxIOParams>();
  // An index past the end appends and a negative one inserts at the front; at the end the last
  // record is the source, e.g. inserting at 3 of 3 copies record 2.
  const int at = std::clamp(index, 0, ParamsCount());
  if (!params_.empty()) record->AssignCompressionInfo(*ParamsAt(std::min(at, ParamsCount() - 1)));
  params_.insert(params_.begin() + at, std::move(record));
}

void TImageMIO::ImageDeleted(int index) {
  // Out-of-range deletions are ignored so records and entries stay matched.
  if (index < 0 || index >= ParamsCount()) return;
  params_.erase(params_.begin() + index);
}

void TImageMIO::ImageMoved(int from, int to) {
  if (from < 0 || to < 0 || from >= ParamsCount() || from == to) return;
  auto record = std::move(params_[static_cast<std::size_t>(from)]);
  params_.erase(params_.begin() + from);
  // The target is clamped after the erase: with 4 records, moving 0 to 10 leaves 3 and inserts at
  // 3, the last place.
  params_.insert(params_.begin() + std::min(to, ParamsCount()), std::move(record));
}

void TImageMIO::ImagesExchanged(int first, int second) {
  // Swaps only when both indexes name records.
  if (ParamsAt(first) == nullptr || ParamsAt(second) == nullptr) return;
  std::swap(params_[static_cast<std::size_t>(first)], params_[static_cast<std::size_t>(second)]);
}

// The list is already going away, so it is only forgotten; RemoveObserver is not called.
void TImageMIO::ListDestroyed() { list_ = nullptr; }

// ---- Load -----------------------------------------------------------------

int TImageMIO::InsertionPoint() const {
  // Needs an attached list: the selected entry, else EntryCount so the load appends.
  const int selected = list_->SelectedIndex();
  return selected >= 0 ? selected : list_->EntryCount();
}

void TImageMIO::LoadFile(const std::string& name) {
  // Content detection comes first; an unknown result falls back to the extension.
  const TPxFileType id = DetectFileFormat(name, false);
  if (id != ftUnknown) {
    LoadFileFormat(name, id);
  } else {
    LoadFileByExtension(name);
  }
}

void TImageMIO::LoadFileFormat(const std::string& name, TPxFileType id) {
  // Begin runs before the list check, so even a detached call clears the previous error.
  Begin();
  if (list_ == nullptr) return;
  const TPxFormatDeclaration* format = DeclarationFor(id);
  if (HasFrames(format)) {
    LoadFramesFile(name, *format);
  } else {
    // Formats without frames take the extension route, which picks a single-image reader.
    LoadFileByExtension(name);
  }
}

void TImageMIO::LoadFileByExtension(const std::string& name) {
  Begin();
  if (list_ == nullptr) return;
  if (IsBlank(name)) {
    LoadUnsupported("no file name given");
    return;
  }
  // Frame formats win over single-image readers registered for the same extension.
  const std::string ext = ExtractLowerExt(name, true);
  if (const TPxFormatDeclaration* format = DeclarationForExtension(ext); HasFrames(format)) {
    LoadFramesFile(name, *format);
    return;
  }
  const TPxFileFormatInfo* info = FormatInfoByExtension(ext);
  if (info != nullptr && info->ReadFunction) {
    LoadSingleImage(name);
  } else {
    LoadUnsupported(name + kNoReader);  // the media-file loader
  }
}

// One image through a single-image IO object; its record is copied whole.
void TImageMIO::LoadSingleImage(const std::string& name) {
  // Inserting the entry makes the observer create its record at `index`; the IO object's record is
  // copied over it afterwards.
  const int index = list_->InsertEntry(InsertionPoint());
  auto bitmap = std::make_unique<TPxBitmap>();
  TImageIO io(bitmap.get());
  io.OnProgress = OnProgress;
  io.OnFinishWork = OnFinishWork;
  io.AutoAdjustDPI = AutoAdjustDPI;
  io.SetNativePixelFormat(NativePixelFormat);
  // Image index 0 asks the reader for the first image only.
  io.Params().SetImageIndex(0);
  try {
    io.LoadFromFile(name);
    Aborting = io.Aborting();
    lastError_ = io.LastError();
  } catch (const std::exception& error) {
    Aborting = true;
    lastError_ = name + ": " + error.what();
  }
  // The whole record is copied and the bitmap stored even when the load failed.
  params_[static_cast<std::size_t>(index)]->Assign(io.Params());
  list_->SetEntryImage(index, std::move(bitmap));
  ImageLoaded(index);
}

void TImageMIO::LoadTiffFile(const std::string& name) { LoadFramesFile(name, TiffFormat()); }

void TImageMIO::LoadFramesFile(const std::string& name, const TPxFormatDeclaration& format) {
  Begin();
  if (list_ == nullptr) return;
  std::string error;
  const auto file = TPxFileStream::OpenRead(name, &error);
  // An open failure becomes the error and the finish event, without throwing.
  if (file == nullptr) {
    LoadUnsupported(error);
    return;
  }
  // Set only after a successful open; SettleFrame and failure messages read it.
  currentFileName_ = name;
  // Page readers re-seek to the start for every page, and the buffer serves those small reads and
  // seeks.
  TPxBufferedReadStream stream(*file);
  LoadFramesStream(stream, format);
}

void TImageMIO::LoadFramesStream(TPxStream& stream, const TPxFormatDeclaration& format) {
  // A sequence format without a frame reader but with a page reader is read page by page.
  if (format.frames == TPxFrameLoad::animation) {
    LoadGifStream(stream);
  } else if (format.frames == TPxFrameLoad::sequence && format.readFrames != nullptr) {
    LoadSequenceStream(stream, format);
  } else if (format.readPage != nullptr) {
    LoadPagesStream(stream, format);
  } else {
    Begin();
    LoadUnsupported(currentFileName_ + ": reading " + std::string(format.fullName) +
                    " files is not supported");
  }
}

void TImageMIO::LoadTiffStream(TPxStream& stream) { LoadPagesStream(stream, TiffFormat()); }

void TImageMIO::LoadPagesStream(TPxStream& stream, const TPxFormatDeclaration& format) {
  Begin();
  if (list_ == nullptr) return;
  const std::int64_t start = stream.Position();
  int index = InsertionPoint();
  // Each pass re-reads the page count and stops after the last page: with 3 pages, pages 0, 1 and
  // 2 are read, reporting progress 0, 33 and 66, then 100 in FinishWork.
  for (int page = 0;; ++page) {
    const int pages = ReadPage(stream, start, index, page, format);
    if (Aborting) {
      // Going on past a bad page needs a file that has pages.
      if (!ContinueOnBadPage || pages == 0) {
        FrameFailed("page", page, format);
        list_->DeleteEntry(index);
        break;
      }
      // Continuing clears the abort and reason so the next page starts clean; with
      // ContinueOnBadPage the bad page keeps whatever the reader produced.
      Aborting = false;
      frameReason_.clear();
    }
    if (pages > 0) {
      list_->SetDuration(index, kPageDuration);
      ImageLoaded(index);
      Progress(page * 100 / pages);
    } else {
      // A file that reports no pages leaves no entry, and the check below ends the loop since 1 >=
      // 0.
      list_->DeleteEntry(index);
    }
    ++index;
    if (page + 1 >= pages) break;
  }
  FinishWork();
}

// Inserts image `index`, reads the page into it through its record and
// stores the bitmap when the file has pages.
int TImageMIO::ReadPage(TPxStream& stream, std::int64_t start, int index, int page,
                        const TPxFormatDeclaration& format) {
  // The stream goes back to the start for every page; the reader picks the page through the
  // record's image index.
  TPxIOParams& record = InsertFrame(stream, start, index, page);
  auto bitmap = std::make_unique<TPxBitmap>();
  TPxIOProgress progress(Aborting);
  TColor background = 0;
  TPxCodecCall call{stream, *bitmap, record, progress, background, 0, nullptr};
  int pages = 0;
  try {
    pages = format.readPage(call);
  } catch (...) {
    FinishWork();
    throw;
  }
  // The reader's reason is kept for FrameFailed before the frame is settled.
  frameReason_ = progress.Reason();
  // From here on, the record's image index names the list entry, not the page.
  SettleFrame(*bitmap, call.alphaMask.get(), record, index, format.id);
  // The entry takes the page's bitmap as it is: a copy would be the same.
  if (pages > 0 && (!Aborting || ContinueOnBadPage)) list_->SetEntryImage(index, std::move(bitmap));
  return pages;
}

TPxIOParams& TImageMIO::InsertFrame(TPxStream& stream, std::int64_t start, int index, int frame) {
  list_->InsertEntry(index);
  // Fetched after the insert, because the observer created the record at that point.
  TPxIOParams& record = *ParamsAt(index);
  record.SetImageIndex(frame);
  record.NativePixelFormat = NativePixelFormat;
  stream.Seek(start);
  return record;
}

void TImageMIO::SettleFrame(TPxBitmap& bitmap, const TPxMask* mask, TPxIOParams& record, int index,
                            TPxFileType type) {
  // The default resolution is set before the adjustment, which needs one; the mask may be null.
  ApplyDefaultDpi(record);
  ApplyMask(bitmap, mask);
  if (AutoAdjustDPI) AdjustResolution(bitmap, record, FilteredAdjustDPI, false);
  record.SetImageIndex(index);
  record.FileType = type;
  record.FileName = currentFileName_;
}

void TImageMIO::LoadUnsupported(const std::string& why) {
  // No entry is inserted; only the error and the finish event result.
  Fail(why);
  FinishWork();
}

void TImageMIO::FrameFailed(const char* kind, int frame, const TPxFormatDeclaration& format) {
  // The reader's own reason wins; pages are numbered from 1, so failing page 0 of "a.tif" with no
  // reason reads "cannot read page 1 of a.tif: damaged or not a <fullName> file".
  const std::string why = frameReason_.empty()
                              ? "damaged or not a " + std::string(format.fullName) + " file"
                              : frameReason_;
  Fail("cannot read " + std::string(kind) + " " + std::to_string(frame + 1) + " of " +
       StreamOrFile(currentFileName_, format) + ": " + why);
}

// ---- Save -----------------------------------------------------------------

void TImageMIO::SaveTiffFile(const std::string& name, bool selectedOnly) {
  SavePagesFile(name, selectedOnly, TiffFormat());
}

void TImageMIO::SavePagesFile(const std::string& name, bool selectedOnly,
                              const TPxFormatDeclaration& format) {
  std::string error;
  auto file = TPxFileStream::CreateReplacing(name, &error);
  // A creation failure still fires the finish event before throwing.
  if (file == nullptr) {
    Begin();
    Fail(error);
    FinishWork();
    throw std::runtime_error(error);
  }
  WritePages(*file, selectedOnly, format, name);
  // Committed only when every page was written, so a failed save leaves any existing file in
  // place.
  if (!Aborting && !file->Commit(&error)) Fail(error);
}

void TImageMIO::SaveTiffStream(TPxStream& stream, bool selectedOnly) {
  SavePagesStream(stream, selectedOnly, TiffFormat());
}

void TImageMIO::SavePagesStream(TPxStream& stream, bool selectedOnly,
                                const TPxFormatDeclaration& format) {
  WritePages(stream, selectedOnly, format, "");
}

void TImageMIO::WritePages(TPxStream& stream, bool selectedOnly, const TPxFormatDeclaration& format,
                           const std::string& fileName) {
  Begin();
  // A detached save still reports 100 percent and fires the finish event.
  if (list_ == nullptr) return FinishWork();
  const int count = selectedOnly ? list_->SelectedCount() : list_->EntryCount();
  const std::int64_t start = stream.Position();
  std::string reason;
  for (int page = 0; page < count && !Aborting; ++page) {
    // With selectedOnly, page n writes the nth selected index, in selection order.
    const int index =
        selectedOnly ? list_->SelectedIndexes()[static_cast<std::size_t>(page)] : page;
    TPxIOParams& record = *ParamsAt(index);
    record.SetImageIndex(page);
    // Every page starts from the same position; the writer's append flag, true after page 0,
    // places later pages after the earlier ones.
    stream.Seek(start);
    // The writer only reads the image: it is saved in place, in the save's
    // black-and-white mode for the time of the write.
    TPxBitmap& image = list_->EntryImage(index);
    const int mode = image.BlackWhiteMode();
    image.SetBlackWhiteMode(SaveBlackWhiteMode);
    TPxIOProgress progress(Aborting);
    TColor background = 0;
    TPxCodecCall call{stream, image, record, progress, background, 0, nullptr};
    try {
      format.writePage(call, page > 0);
    } catch (...) {
      // The image's own black-and-white mode is restored on the error path too.
      image.SetBlackWhiteMode(mode);
      FinishWork();
      throw;
    }
    image.SetBlackWhiteMode(mode);
    // Only the last page's reason is kept, and the loop stops at the first abort.
    reason = progress.Reason();
    Progress(page * 100 / count);
  }
  if (Aborting) {
    // An empty reader reason falls back to the stream's write error, then to a generic message
    // naming the writer.
    if (reason.empty()) reason = stream.WriteError();
    Fail("cannot write " + StreamOrFile(fileName, format) + ": " +
         (reason.empty() ? "the " + std::string(format.fullName) + " writer failed" : reason));
  }
  FinishWork();
}

// ---- Events ---------------------------------------------------------------

void TImageMIO::Begin() {
  // Every operation begins here, so messages never carry over between calls.
  Aborting = false;
  lastError_.clear();
  lastNotice_.clear();
  frameReason_.clear();
}

void TImageMIO::Fail(const std::string& why) {
  Aborting = true;
  // The first reason wins: a later generic message cannot replace the reader's.
  if (lastError_.empty()) lastError_ = why;
}

void TImageMIO::Progress(int percent) {
  if (OnProgress) OnProgress(this, percent);
}

void TImageMIO::ImageLoaded(int index) {
  if (OnImageLoaded) OnImageLoaded(this, index);
}

void TImageMIO::FinishWork() {
  // Reports 100 percent before the finish event.
  Progress(kFinishedPercent);
  if (OnFinishWork) OnFinishWork(this);
}

// ---- Single-image save ----------------------------------------------------

bool SaveEntryToFile(const TImageMIO& mio, int index, const std::string& path, std::string* error,
                     const TPxProgressEvent& onProgress) {
  TImageList* list = mio.AttachedMView();
  const TPxIOParams* record = mio.ParamsAt(index);
  // Returns false without setting `error` when there is no list or the index is outside the
  // records or entries.
  if (list == nullptr || record == nullptr || index >= list->EntryCount()) return false;
  TImageIO io(&list->EntryImage(index));  // attached, not copied
  io.OnProgress = onProgress;
  // The IO object gets a copy of the record, so the object's record is not changed by the save.
  io.Params().Assign(*record);
  io.SaveToFile(path);
  if (io.Aborting() && error != nullptr) *error = io.LastError();
  return !io.Aborting();
}
