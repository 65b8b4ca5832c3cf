/*
 * Carries out parsed command lines. The image commands load the input file into a list, move each
 * image in turn through a view whose processing object encrypts, decrypts, hides or erases, gather
 * the results in a second list, check that the chosen output format keeps protected bytes, then
 * save. Convert saves the loaded list directly; reveal, capacity and info only read and print;
 * genkey prints a new key. Failures are thrown as work or usage errors, most before any file is
 * written.
 */
#include "cli/Commands.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/CliError.h"
#include "cli/CliView.h"
#include "cli/HelpText.h"
#include "cli/InfoFields.h"
#include "cli/KeywordPrompt.h"
#include "cli/ListSave.h"
#include "cli/ProgressBar.h"
#include "formats/ImageList.h"
#include "formats/ImageMIO.h"
#include "io/ColorManagement.h"
#include "io/FileStream.h"
#include "io/IOParamFields.h"
#include "key/KeyFile.h"
#include "key/KeyGenerator.h"
#include "proc/ImageSeal.h"
#include "proc/ProtectionSurvival.h"

namespace {

constexpr std::size_t kReadChunk = 65536;

// A list with its IO object, its progress drawn on standard error.
struct TCliList {
  // The callbacks hold the bar by reference, so the bar must outlive the list; each caller
  // declares it first.
  explicit TCliList(TProgressBar& bar) {
    io.OnProgress = [&bar](TPxObject*, int percent) { bar.Show(percent); };
    io.OnFinishWork = [&bar](TPxObject*) { bar.Finish(); };
  }
  TImageList list;
  // Declared after list, so list is constructed before its address is handed to io.
  TImageMIO io{&list};
};

std::string ReadWholeFile(const std::string& path) {
  std::string error;
  auto file = TPxFileStream::OpenRead(path, &error);
  if (file == nullptr) throw WorkError(error);
  std::string text;
  char chunk[kReadChunk];
  while (const std::size_t n = file->Read(chunk, sizeof chunk)) text.append(chunk, n);
  return text;
}

// Strips one "\n" and then one "\r": "abc\r\n" gives "abc", "abc\n\n" gives "abc\n".
std::string WithoutFinalLineBreak(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// Order of sources: -k, then the key file, then an interactive prompt.
std::string Keyword(const TCliArgs& args) {
  if (args.keyword) return *args.keyword;
  if (args.keyFile) {
    std::string error;
    const auto keyword = ReadKeyFile(*args.keyFile, &error);
    if (!keyword) throw WorkError(error);
    return *keyword;
  }
  return PromptKeyword();
}

std::string TextToHide(const TCliArgs& args) {
  // With no -t, textFile is dereferenced; the parser requires one of the two for hide.
  return args.text ? *args.text : WithoutFinalLineBreak(ReadWholeFile(*args.textFile));
}

// The first failing --set throws; earlier ones stay applied.
void ApplySets(TPxIOParams& params, const TCliArgs& args) {
  for (const auto& [name, value] : args.sets) {
    std::string error;
    if (!SetIOParamByName(params, name, value, error)) throw UsageError("--set " + name + ": " + error);
  }
}

// Checks every --set on a scratch record before any work is done.
void CheckSets(const TCliArgs& args) {
  // A bad field fails here, before any keyword prompt or file load.
  TPxIOParams scratch;
  ApplySets(scratch, args);
}

void ApplySetsToAll(TImageMIO& io, const TCliArgs& args) {
  for (int i = 0; i < io.ParamsCount(); ++i) ApplySets(*io.ParamsAt(i), args);
}

void CheckReadable(const std::string& path) {
  std::string error;
  // Opened only to fail early with the stream's message; the stream is discarded.
  if (TPxFileStream::OpenRead(path, &error) == nullptr) throw WorkError(error);
}

void LoadInput(TCliList& input, const TCliArgs& args) {
  CheckReadable(args.input);
  // Set before LoadFile, which reads these settings while loading.
  input.io.NativePixelFormat = args.native;
  SetColorManagement(args.colorManaged);
  input.list.ClearSelection();
  ApplySets(input.io.FrameSettings(), args);  // a video's frame budget
  input.io.LoadFile(args.input);
  // An aborted load or zero entries fails, with the loader's message when it gave one.
  if (input.io.Aborting || input.list.EntryCount() == 0) {
    const std::string& why = input.io.LastError();
    throw WorkError(why.empty() ? "cannot load " + args.input + ": no image found" : why);
  }
  // Notes go to standard error, so standard output carries only command results.
  if (!input.io.LastNotice().empty())
    std::fprintf(stderr, "veilpix-cli: note: %s\n", input.io.LastNotice().c_str());
}

std::string FrameName(const TCliArgs& args, int index) {
  // One-based: index 0 gives "frame 1 of 'in.png'".
  return "frame " + std::to_string(index + 1) + " of '" + args.input + "'";
}

// What the image commands do to the view's image. True when the result
// holds encrypted pixels or hidden text that a lossy save would destroy.
bool Process(TCliView& view, const TCliArgs& args, TPxSealKeyring* keys, const std::string& text, int index) {
  TImageProc& proc = view.ViewProc();
  switch (args.command) {
    case TCliCommand::Encrypt:
      if (args.seal) {
        proc.Seal(keys->SealingKey());
      } else {
        proc.Encrypt(keys->Keyword());
      }
      return true;
    case TCliCommand::Decrypt:
      // Refused throws; Unsealed returns false, so the save is not guarded; Compatible stays
      // guarded.
      switch (proc.DecryptAny(*keys)) {
        case TPxDecryptOutcome::Refused:
          throw WorkError(FrameName(args, index) + " is sealed: " + kSealRefusedText);
        case TPxDecryptOutcome::Unsealed:
          return false;  // plain pixels again
        case TPxDecryptOutcome::Compatible:
          return true;
      }
      return true;
    case TCliCommand::Hide: {
      // Empty text writes nothing yet still marks the frame guarded.
      if (text.empty()) return true;
      const std::int32_t capacity = proc.HiddenDataCapacity();
      // Compared in 64 bits; e.g. 5000 bytes against capacity 4096 throws.
      if (static_cast<std::int64_t>(text.size()) > capacity) {
        throw WorkError("text of " + std::to_string(text.size()) + " bytes does not fit into " +
                        FrameName(args, index) + " (capacity " + std::to_string(capacity) + " bytes)");
      }
      proc.WriteHiddenText(text);
      return true;
    }
    case TCliCommand::Erase:
      proc.RemoveHiddenText();
      return true;
    default:
      return false;
  }
}

bool IsViewEmpty(const TPxBitmap& bitmap) { return bitmap.Width() <= 1 && bitmap.Height() <= 1; }

// Refuses, before anything is written, a save that would change the bytes
// of a protected image, unless --allow-lossy says so.
void CheckProtectionSurvives(const TCliList& output, const std::vector<bool>& guarded, const TCliArgs& args) {
  // guarded[i] belongs to output entry i, both filled in frame order.
  if (args.allowLossy) return;
  for (int i = 0; i < output.list.EntryCount(); ++i) {
    if (!guarded[static_cast<std::size_t>(i)]) continue;
    const std::string why =
        ProtectionLossReasonForFile(args.output, *output.io.ParamsAt(i), output.list.EntryImage(i));
    if (!why.empty()) {
      throw WorkError("saving " + FrameName(args, i) + " to '" + args.output +
                      "' would destroy its encrypted pixels or hidden text (" + why +
                      "); use BMP, TIFF, PNG, or lossless JPEG 2000, HD Photo, WebP or "
                      "JPEG XL, or --allow-lossy");
    }
  }
}

bool NeedsKeyword(const TCliArgs& args) {
  // Only these two read a keyword; other commands never prompt.
  return args.command == TCliCommand::Encrypt || args.command == TCliCommand::Decrypt;
}

// Each input image through the view into the output list, then saved as
// the output list saves.
void RunImageCommand(const TCliArgs& args) {
  // Sets, input, keyword and text are all checked before loading, so a bad argument or prompt
  // costs no load.
  CheckSets(args);
  CheckReadable(args.input);
  std::optional<TPxSealKeyring> keys;
  if (NeedsKeyword(args)) keys.emplace(Keyword(args));
  const std::string text = args.command == TCliCommand::Hide ? TextToHide(args) : "";
  TProgressBar bar(stderr);
  TCliList input(bar);
  LoadInput(input, args);
  TCliList output(bar);
  TCliView view;
  std::vector<bool> guarded;
  // The image moves from the input list through the view into the output
  // list; it is copied only where the view needs another pixel format.
  for (int i = 0; input.list.EntryCount() > 0; ++i) {
    // Always entry 0, then deleted, so the input list shrinks as frames move on and i counts
    // frames.
    view.TakeEntry(input.list, 0);
    input.list.DeleteEntry(0);
    guarded.push_back(Process(view, args, keys ? &*keys : nullptr, text, i));
    // Checked after processing, on the bitmap about to be moved out.
    if (IsViewEmpty(view.ViewBitmap())) throw WorkError(FrameName(args, i) + " is empty (1 x 1 pixel or less)");
    // Clearing first leaves the appended entry selected alone.
    output.list.ClearSelection();
    view.MoveIntoNewEntry(output.list);
  }
  // Applied once every output entry and its parameters exist.
  ApplySetsToAll(output.io, args);
  CheckProtectionSurvives(output, guarded, args);
  SaveAllAs(output.list, output.io, args.output);
}

void RunConvert(const TCliArgs& args) {
  CheckSets(args);
  TProgressBar bar(stderr);
  TCliList input(bar);
  LoadInput(input, args);
  // Convert sets the input's own parameters and saves that list without a protection check.
  ApplySetsToAll(input.io, args);
  SaveAllAs(input.list, input.io, args.output);
}

void RunReveal(const TCliArgs& args) {
  TProgressBar bar(stderr);
  TCliList input(bar);
  LoadInput(input, args);
  TCliView view;
  for (int i = 0; i < input.list.EntryCount(); ++i) {
    // Each entry's text ends with a newline, even when empty.
    const std::string text = view.ShowEntry(input.list, i) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
}

void RunCapacity(const TCliArgs& args) {
  TProgressBar bar(stderr);
  TCliList input(bar);
  LoadInput(input, args);
  TCliView view;
  for (int i = 0; i < input.list.EntryCount(); ++i) {
    view.ShowEntry(input.list, i);
    std::printf("%d\n", view.ViewProc().HiddenDataCapacity());
  }
}

// Each image is described as soon as it is loaded and its pixels let go,
// so that a long video or a many-page file is described in the memory of
// one frame.
void RunInfo(const TCliArgs& args) {
  TProgressBar bar(stderr);
  TCliList input(bar);
  std::vector<std::vector<std::pair<std::string, std::string>>> images;
  // Describes each image as it loads and replaces its pixels with an empty bitmap; index is the
  // entry's list index.
  input.io.OnImageLoaded = [&input, &images](TPxObject*, int index) {
    images.push_back(
        InfoFields(index + 1, input.list.EntryImage(index), *input.io.ParamsAt(index)));
    input.list.SetEntryImage(index, std::make_unique<TPxBitmap>());
  };
  LoadInput(input, args);
  // Printed only after loading finishes, so a failed load prints no fields.
  for (const auto& fields : images) {
    for (const auto& [name, value] : fields) std::printf("%s=%s\n", name.c_str(), value.c_str());
  }
}

void RunGenKey(const TCliArgs& args) {
  const std::string keyword = GenerateKey(KeyAlphabet, KeyLength);
  if (args.keyOut) {
    std::string error;
    // A failed key file write throws before the key is printed.
    if (!WriteKeyFile(*args.keyOut, keyword, &error)) throw WorkError(error);
  }
  std::printf("%s\n", keyword.c_str());
}

}  // namespace

void RunCommand(const TCliArgs& args) {
  // Each enum value has a case.
  switch (args.command) {
    case TCliCommand::Help:
      std::fputs(kHelpText, stdout);
      break;
    case TCliCommand::Version:
      std::printf("veilpix-cli %s\n", VEILPIX_VERSION);
      break;
    case TCliCommand::Encrypt:
    case TCliCommand::Decrypt:
    case TCliCommand::Hide:
    case TCliCommand::Erase:
      RunImageCommand(args);
      break;
    case TCliCommand::Convert:
      RunConvert(args);
      break;
    case TCliCommand::Reveal:
      RunReveal(args);
      break;
    case TCliCommand::Capacity:
      RunCapacity(args);
      break;
    case TCliCommand::Info:
      RunInfo(args);
      break;
    case TCliCommand::GenKey:
      RunGenKey(args);
      break;
  }
}
