// The load and save frames of TImageIO around the codecs.
#include <exception>
#include <optional>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "formats/DpiAdjust.h"
#include "formats/FormatList.h"
#include "formats/ImageIO.h"
#include "io/BufferedReadStream.h"
#include "io/FileStream.h"
#include "io/StreamHeader.h"

namespace {

// Read-ahead size of the buffer placed over files opened for a codec load.
constexpr std::size_t kReadAheadBytes = 8192;
// Reported to OnProgress at every finish, also after a failure.
constexpr int kFinishedPercent = 100;

std::string FormatName(TPxFileType id) {
  const TPxFormatDeclaration* format = DeclarationFor(id);
  // Without a declaration the message names the numeric id, as in "format 42".
  return format != nullptr ? std::string(format->fullName) : "format " + std::to_string(id);
}

std::string NameOrStream(const std::string* fileName) {
  return fileName != nullptr ? *fileName : std::string("stream");
}

// The codec's reason, else the fallback.
std::string ReasonOr(const std::string& reason, const std::string& fallback) {
  return reason.empty() ? fallback : reason;
}

std::string DamagedFile(const std::string& formatName) {
  return "damaged or not a " + formatName + " file";
}

// Rethrows the exception being handled, so it may only be called inside a catch block; each caller
// calls it from catch (...).
std::string ExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unexpected error";
  }
}

}  // namespace

// Every public operation starts here, which makes Fail's first-reason rule apply per operation.
void TImageIO::Begin() {
  aborting_ = false;
  lastError_.clear();
}

void TImageIO::Fail(const std::string& why) {
  aborting_ = true;
  // Only the first reason is kept: a codec failure recorded in RunLoad is not replaced by the
  // resolution message that may follow it.
  if (lastError_.empty()) lastError_ = why;
}

void TImageIO::FinishWork() {
  if (OnProgress) OnProgress(this, kFinishedPercent);
  if (OnFinishWork) OnFinishWork(this);
}

void TImageIO::RefreshView() {
  if (view_ != nullptr) view_->IORefresh();
}

TPxIOProgress TImageIO::MakeProgress() {
  // The progress object is built from aborting_; the checks after each codec call read aborting_
  // to learn whether the codec failed.
  TPxIOProgress progress(aborting_);
  progress.Handler = OnProgress;
  progress.Sender = this;
  return progress;
}

bool TImageIO::AdjustDpi(TPxBitmap& bitmap) {
  // True when automatic adjustment is off; otherwise the result of AdjustResolution.
  return !AutoAdjustDPI || AdjustResolution(bitmap, params_, FilteredAdjustDPI, true);
}

// ---- Load ------------------------------------------------------------------

void TImageIO::LoadFormatFile(const std::string& fileName, const TPxFormatDeclaration& codec) {
  Begin();
  std::string error;
  const auto file = TPxFileStream::OpenRead(fileName, &error);
  if (file == nullptr) {
    // The message is the opener's own error text.
    Fail(error);
    return FinishWork();
  }
  TPxBufferedReadStream stream(*file, kReadAheadBytes);
  // Files never carry a stream header; RunLoad finishes the work.
  RunLoad(stream, codec, &fileName, false);
}

void TImageIO::LoadFromStreamFormat(TPxStream& stream, TPxFileType id) {
  Begin();
  const TPxFormatDeclaration* codec = DeclarationFor(id);
  if (codec == nullptr) {
    Fail("stream: unsupported file format");
    return FinishWork();
  }
  // Stream loads expect a header only when StreamHeaders is set.
  RunLoad(stream, *codec, nullptr, StreamHeaders);
}

void TImageIO::RunLoad(TPxStream& stream, const TPxFormatDeclaration& codec, const std::string* fileName,
                       bool withHeader) {
  TPxBitmap* bitmap = AttachedBitmap();
  if (bitmap == nullptr) {
    Fail(NameOrStream(fileName) + ": no bitmap to load into");
    return FinishWork();
  }
  if (codec.load == nullptr) {
    Fail(NameOrStream(fileName) + ": reading " + FormatName(codec.id) + " files is not supported");
    return FinishWork();
  }
  // Cleared before the header check, so even an early failure leaves no information from the
  // previous image.
  params_.ResetInfo();
  // Remembered so the stream can be put just past the header's payload whatever the codec
  // consumed: headerAt 100 and length 5000 end at 100 + kStreamHeaderSize + 5000.
  const std::int64_t headerAt = stream.Position();
  std::optional<TPxStreamHeader> header;
  if (withHeader) {
    header = ReadStreamHeader(stream);
    if (!header || !header->HasTag(codec.streamTag)) {
      Fail(NameOrStream(fileName) + ": no " + FormatName(codec.id) + " stream header");
      return FinishWork();
    }
  }
  // The header's length bounds the decode; 0 is passed without a header.
  const std::string reason = DecodeWith(stream, *bitmap, codec, header ? header->length : 0);
  if (aborting_) {
    Fail("cannot read " + NameOrStream(fileName) + ": " +
         ReasonOr(reason, DamagedFile(FormatName(codec.id))));
  }
  // These steps run even after a failed decode, so default DPI, the file name and type, and a view
  // refresh follow a failure too.
  ApplyDefaultDpi(params_);
  if (!AdjustDpi(*bitmap))
    Fail(NameOrStream(fileName) + ": not enough memory to adjust the resolution");
  // Also done after a failed decode, so a following entry in the same stream can still be read.
  if (header) stream.Seek(headerAt + static_cast<std::int64_t>(kStreamHeaderSize) + header->length);
  if (fileName != nullptr) params_.FileName = *fileName;
  params_.FileType = codec.id;
  RefreshView();
  FinishWork();
}

// Runs the reader and makes a separate alpha mask the bitmap's alpha
// channel; returns the reader's reason for a failure. An exception leaves
// with Aborting set, after the finish step.
std::string TImageIO::DecodeWith(TPxStream& stream, TPxBitmap& bitmap, const TPxFormatDeclaration& codec,
                          std::int64_t sizeLimit) {
  TPxIOProgress progress = MakeProgress();
  // The reader may leave a separate alpha mask in call.alphaMask, which is merged below.
  TPxCodecCall call{stream, bitmap, params_, progress, Background, sizeLimit, nullptr};
  try {
    codec.load(call);
  } catch (...) {
    Fail(ExceptionText());
    FinishWork();
    throw;
  }
  ApplyMask(bitmap, call.alphaMask.get());
  return progress.Reason();
}

void TImageIO::LoadWithRegisteredReader(const std::string& fileName,
                                        const TPxFileFormatInfo& record) {
  Begin();
  params_.ResetInfo();
  // Cleared first, so a failed load leaves no file name and ftUnknown as the type.
  params_.FileName.clear();
  params_.FileType = ftUnknown;
  TPxBitmap* bitmap = AttachedBitmap();
  std::string error;
  std::unique_ptr<TPxFileStream> file;
  // Checks go in order and the first failing one gives the reason; every failing branch leaves
  // file null, so the test below is the single early exit.
  if (record.Internal || !record.ReadFunction) {
    Fail(fileName + ": reading " + record.FullName + " files is not supported");
  } else if (bitmap == nullptr) {
    Fail(fileName + ": no bitmap to load into");
  } else if ((file = TPxFileStream::OpenRead(fileName, &error)) == nullptr) {
    Fail(error);
  }
  if (file == nullptr) return FinishWork();
  params_.FileName = fileName;
  params_.FileType = record.FileType;
  TPxIOProgress progress = MakeProgress();
  try {
    record.ReadFunction(*file, *bitmap, params_, false, progress);
  } catch (...) {
    Fail(ExceptionText());
    FinishWork();
    throw;
  }
  // The reader's own reason is preferred; otherwise the file is called damaged or of another
  // format.
  if (aborting_)
    Fail("cannot read " + fileName + ": " + ReasonOr(progress.Reason(), DamagedFile(record.FullName)));
  if (!AdjustDpi(*bitmap)) Fail(fileName + ": not enough memory to adjust the resolution");
  // Unlike RunLoad, this path passes the new DPI on to the view itself.
  ResolutionChanged(params_.DpiX, params_.DpiY);
  RefreshView();
  FinishWork();
}

// ---- Save ------------------------------------------------------------------

void TImageIO::SaveToFileFormat(const std::string& fileName, TPxFileType id) {
  Begin();
  // Set at once so every early return below reports a failure; the reason is then written straight
  // into lastError_.
  aborting_ = true;
  TPxBitmap* bitmap = AttachedBitmap();
  const TPxFormatDeclaration* codec = DeclarationFor(id);
  if (bitmap == nullptr) {
    lastError_ = fileName + ": no image to save";
    return FinishWork();
  }
  if (codec == nullptr || codec->save == nullptr) {
    lastError_ = fileName + ": writing " + FormatName(id) + " files is not supported";
    return FinishWork();
  }
  auto file = CreateOutput(fileName);
  // CreateOutput has already stored the reason.
  if (file == nullptr) return FinishWork();
  // Cleared only now because RunSave skips the writer while aborting_ is set.
  aborting_ = false;
  const std::string reason = RunSave(*file, *bitmap, *codec, false);
  params_.FileName = fileName;
  CommitOutput(*file, reason, "the image cannot be stored as " + FormatName(id));
  // Destroys the file stream before OnFinishWork handlers run.
  file.reset();
  FinishWork();
}

std::unique_ptr<TPxFileStream> TImageIO::CreateOutput(const std::string& fileName) {
  std::string error;
  auto file = TPxFileStream::CreateReplacing(fileName, &error);
  // Sets no abort flag; each caller sets aborting_ beforehand.
  if (file == nullptr) lastError_ = error;
  return file;
}

void TImageIO::CommitOutput(TPxFileStream& file, const std::string& reason,
                            const std::string& fallback) {
  std::string error;
  // On failure the writer's reason goes first, then the file's write error, then the caller's
  // fallback; Commit is attempted only when nothing failed.
  if (aborting_) {
    Fail("cannot write " + file.Path() + ": " + ReasonOr(reason, ReasonOr(file.WriteError(), fallback)));
  } else if (!file.Commit(&error)) {
    Fail(error);
  }
}

void TImageIO::SaveToStreamFormat(TPxStream& stream, TPxFileType id) {
  Begin();
  // As in SaveToFileFormat: failure is assumed until the checks pass.
  aborting_ = true;
  TPxBitmap* bitmap = AttachedBitmap();
  const TPxFormatDeclaration* codec = DeclarationFor(id);
  if (bitmap == nullptr) {
    lastError_ = "stream: no image to save";
    return FinishWork();
  }
  if (codec == nullptr || codec->save == nullptr) {
    lastError_ = "stream: writing " + FormatName(id) + " files is not supported";
    return FinishWork();
  }
  aborting_ = false;
  const std::string reason = RunSave(stream, *bitmap, *codec, StreamHeaders);
  if (aborting_) {
    Fail("cannot write stream as " + FormatName(id) + ": " +
         ReasonOr(reason, ReasonOr(stream.WriteError(), "the writer failed")));
  }
  FinishWork();
}

// The writer between an optional stream header; returns the writer's reason
// for a failure. An exception leaves after the finish step with Aborting set.
std::string TImageIO::RunSave(TPxStream& stream, TPxBitmap& bitmap, const TPxFormatDeclaration& codec,
                              bool withHeader) {
  TPxIOProgress progress = MakeProgress();
  std::optional<TPxStreamHeaderWriter> header;
  // A header that cannot be started is reported as a write failure on the stream.
  if (withHeader && !header.emplace(stream, codec.streamTag).Ok()) progress.FailWrite(stream);
  // Saves pass no size limit.
  TPxCodecCall call{stream, bitmap, params_, progress, Background, 0, nullptr};
  try {
    // The writer runs only while aborting_ is clear.
    if (!aborting_) codec.save(call);
  } catch (...) {
    Fail(ExceptionText());
    FinishWork();
    throw;
  }
  // The header is completed only after a successful write.
  if (header && !aborting_ && !header->Finish()) progress.FailWrite(stream);
  // Recorded even when the save failed.
  params_.FileType = codec.id;
  return progress.Reason();
}

void TImageIO::SaveWithRegisteredWriter(const std::string& fileName,
                                        const TPxFileFormatInfo& record) {
  // No Begin here: the only caller shown, SaveToFile, has already called it.
  aborting_ = true;
  TPxBitmap* bitmap = AttachedBitmap();
  if (record.Internal || !record.WriteFunction) {
    Fail(fileName + ": writing " + record.FullName + " files is not supported");
    return FinishWork();
  }
  if (bitmap == nullptr) {
    lastError_ = fileName + ": no image to save";
    return FinishWork();
  }
  // Converts the attached bitmap itself, so any other pixel format stays 24-bit RGB after the
  // save.
  if (bitmap->PixelFormat() != px24RGB && bitmap->PixelFormat() != px1g)
    bitmap->SetPixelFormat(px24RGB);
  auto file = CreateOutput(fileName);
  if (file == nullptr) return FinishWork();
  aborting_ = false;
  params_.FileName = fileName;
  params_.FileType = record.FileType;
  TPxIOProgress progress = MakeProgress();
  try {
    record.WriteFunction(*file, *bitmap, params_, progress);
  } catch (...) {
    Fail(ExceptionText());
    FinishWork();
    throw;
  }
  params_.FileName = fileName;
  params_.FileType = record.FileType;
  CommitOutput(*file, progress.Reason(), "the image cannot be stored as " + record.FullName);
  file.reset();
  FinishWork();
}
