/*
 * Checks the format registry against the declaration table. Each registered declaration must
 * appear as a record, in the same order and with matching fields. Extension lookup must ignore
 * case and a leading dot. Every extension of a writable format must save a small pattern bitmap
 * and, where the format reads, be detected and load back at its size. Split turns the
 * semicolon-separated extension lists into the names those save loops walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bitmap/Bitmap.h"
#include "formats/FileFormats.h"
#include "formats/FormatDetection.h"
#include "formats/FormatList.h"
#include "formats/ImageIO.h"
#include "io/TestImages.h"

namespace {

// Splits the list at each ';'. find returns npos when no ';' is left, so min clamps end to the
// size and the last piece is taken whole. For "TIF;TIFF" the first pass takes "TIF" and drops four
// characters, and the second takes "TIFF" and empties the view. An empty list yields no pieces,
// and a trailing ';' adds no empty one.
std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> parts;
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(';'), list.size());
    parts.emplace_back(list.substr(0, end));
    // end + 1 also drops the separator; min stops the last piece, which has no separator, from
    // removing past the end.
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return parts;
}

TEST(FormatList, TheRegistryIsTheRegisteredDeclarationsInOrder) {
  int index = 0;
  // index counts only registered declarations, so records are matched in declaration order and
  // unregistered ones are skipped without using up a record.
  for (const TPxFormatDeclaration* format : FormatDeclarations()) {
    // A declaration that has a load or save function must also claim reads or writes; one without
    // may claim either.
    EXPECT_TRUE(format->load == nullptr || format->reads) << format->fullName;
    EXPECT_TRUE(format->save == nullptr || format->writes) << format->fullName;
    if (!format->registered) continue;
    const TPxFileFormatInfo* record = FormatInfoAt(index++);
    ASSERT_NE(record, nullptr) << format->fullName;
    EXPECT_EQ(record->FileType, format->id);
    EXPECT_EQ(record->FullName, format->fullName);
    EXPECT_EQ(record->Extensions, format->extensions);
    EXPECT_EQ(record->ParamsPages, format->paramsPages);
    EXPECT_EQ(static_cast<bool>(record->ReadFunction), format->reads) << format->fullName;
    EXPECT_EQ(static_cast<bool>(record->WriteFunction), format->writes) << format->fullName;
  }
  // The number of registered declarations must equal the record count, so the registry holds no
  // records beyond them.
  EXPECT_EQ(index, FormatInfoCount());
}

TEST(FormatList, ExtensionsAreFoundInAnyCaseWithOrWithoutTheDot) {
  EXPECT_EQ(DeclarationForExtension(".XIF"), DeclarationFor(ftTIFF));
  EXPECT_EQ(DeclarationForExtension("jpe"), DeclarationFor(ftJPEG));
  EXPECT_EQ(DeclarationForExtension(".win"), nullptr);
  // ".win" is only among the save-only extensions: the plain lookup misses it, while the save
  // lookup finds TGA.
  EXPECT_EQ(DeclarationForSaveExtension(".win"), DeclarationFor(ftTGA));
  EXPECT_EQ(DeclarationForExtension(""), nullptr);
  EXPECT_EQ(DeclarationForExtension("."), nullptr);
  // Entries match whole: "ti" is a prefix of both yet matches neither, while ".tiff" matches once
  // its dot and case are set aside.
  EXPECT_FALSE(ExtensionListHas("TIF;TIFF", "ti"));
  EXPECT_TRUE(ExtensionListHas("TIF;TIFF", ".tiff"));
}

// Every extension of a format that writes saves in that format and, when the
// format reads, reads back.
TEST(FormatList, EveryWritableExtensionSavesAndLoadsBack) {
  TempDirectory dir;
  const auto bitmap = PatternBitmap(5, 4, px24RGB);
  int saved = 0;
  for (const TPxFormatDeclaration* format : FormatDeclarations()) {
    if (format->save == nullptr) continue;
    // The names tried are the format's own extensions, followed by its save-only ones.
    std::vector<std::string> extensions = Split(format->extensions);
    for (const std::string& extra : Split(format->saveExtensions)) extensions.push_back(extra);
    for (const std::string& extension : extensions) {
      const std::string path = dir.File("image." + extension);
      TImageIO io(bitmap.get());
      io.SaveToFile(path);
      ASSERT_FALSE(io.Aborting()) << path << ": " << io.LastError();
      ++saved;
      if (format->load == nullptr) continue;  // written only: PostScript, PDF
      // A format without a content probe (the wireless bitmap) loads by its extension.
      EXPECT_EQ(DetectFileFormat(path, false), format->probes.empty() ? ftUnknown : format->id) << path;
      const auto loaded = LoadImage(path);
      EXPECT_EQ(loaded->Width(), 5) << path;
      EXPECT_EQ(loaded->Height(), 4) << path;
    }
  }
  // saved counts every extension written, including write-only formats that are not loaded back.
  EXPECT_GE(saved, 16);  // the extensions of TIFF, GIF, JPEG, PCX, BMP and PNG at least
}

}  // namespace
