/*
 * Checks the object that pairs a parameter record with each entry of an attached image list, loads
 * files into that list and saves TIFF pages from it. The list's change notices keep the records in
 * step, so inserts, deletes, moves and exchanges reorder the records just as they reorder the
 * images. The helpers here use the page name as a visible mark of that order. Loads insert at the
 * selected entry or append, report each finished image through OnImageLoaded, and signal failure
 * through Aborting and LastError. Saves write the selected entries as pages in selection order,
 * and each test makes its files in its own TempDirectory.
 */
#include "formats/ImageMIO.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codecs/gif/GifTestSupport.h"
#include "io/Stream.h"
#include "io/TestImages.h"

namespace {

// Each record is marked by its page name and a compression setting.
std::vector<std::string> Marks(const TImageMIO& mio) {
  std::vector<std::string> marks;
  // Reads the marks back in record order, so one comparison checks both the count and the order of
  // the records.
  for (int i = 0; i < mio.ParamsCount(); ++i) marks.push_back(mio.ParamsAt(i)->TiffPageName);
  return marks;
}

void Mark(TImageMIO& mio, int index, const std::string& mark, std::uint8_t compression) {
  mio.ParamsAt(index)->TiffPageName = mark;
  mio.ParamsAt(index)->TiffCompression = compression;
}

void AddEntries(TImageList& list, int count) {
  // Entries get no image here; only the records that the notices create matter to these tests.
  for (int i = 0; i < count; ++i) list.InsertEntry(list.EntryCount());
}

TEST(ImageMIOTest, AttachingMakesOneRecordPerImage) {
  TImageList list;
  AddEntries(list, 3);
  TImageMIO mio;
  // Before a list is attached there are no records, so index 0 is already out of range.
  EXPECT_EQ(mio.ParamsAt(0), nullptr);
  // Attaching to a list that already has entries creates a record for each of them at once, not
  // only for later inserts.
  mio.SetAttachedMView(&list);
  EXPECT_EQ(mio.ParamsCount(), 3);
  EXPECT_NE(mio.ParamsAt(2), nullptr);
  EXPECT_EQ(mio.ParamsAt(3), nullptr);
  EXPECT_EQ(mio.ParamsAt(-1), nullptr);
  // A record made when the list is attached starts with DpiX 0.
  EXPECT_EQ(mio.ParamsAt(0)->DpiX, 0);  // records have no owner
}

TEST(ImageMIOTest, RecordsFollowEveryNotice) {
  TImageList list;
  TImageMIO mio(&list);
  // With no neighbouring record to copy from, the new record takes default settings.
  list.InsertEntry(0);  // into an empty list: defaults
  EXPECT_EQ(mio.ParamsAt(0)->TiffCompression, tcNone);
  AddEntries(list, 2);
  Mark(mio, 0, "a", tcLzw);
  Mark(mio, 1, "b", tcPackBits);
  Mark(mio, 2, "c", tcZip);

  // The new record gets an empty page name. Only the compression of the record that held index 1
  // before the insert (b, PackBits) is copied.
  list.InsertEntry(1);  // copies the compression of the record now at 1
  EXPECT_EQ(Marks(mio), (std::vector<std::string>{"a", "", "b", "c"}));
  EXPECT_EQ(mio.ParamsAt(1)->TiffCompression, tcPackBits);
  list.InsertEntry(9);  // past the end: appended, copies the last record's
  EXPECT_EQ(Marks(mio), (std::vector<std::string>{"a", "", "b", "c", ""}));
  EXPECT_EQ(mio.ParamsAt(4)->TiffCompression, tcZip);

  list.DeleteEntry(1);
  EXPECT_EQ(Marks(mio), (std::vector<std::string>{"a", "b", "c", ""}));
  list.MoveEntry(0, 2);
  EXPECT_EQ(Marks(mio), (std::vector<std::string>{"b", "c", "a", ""}));
  // Index 40 clamps to the end, so b moves from the front to the last place, just as the images
  // would.
  list.MoveEntry(0, 40);
  EXPECT_EQ(Marks(mio), (std::vector<std::string>{"c", "a", "", "b"}));
  list.ExchangeEntries(0, 3);
  EXPECT_EQ(Marks(mio), (std::vector<std::string>{"b", "a", "", "c"}));
  list.DeleteSelected();  // nothing selected
  list.Select(1);
  list.Select(3);
  // Entries 1 and 3 carry a and c, so b and the unnamed record remain.
  list.DeleteSelected();
  EXPECT_EQ(Marks(mio), (std::vector<std::string>{"b", ""}));
  EXPECT_EQ(mio.ParamsCount(), list.EntryCount());
}

TEST(ImageMIOTest, WithoutAListEveryOperationDoesNothing) {
  auto list = std::make_unique<TImageList>();
  TImageMIO mio(list.get());
  AddEntries(*list, 2);
  // Destroying the list sends its destruction notice, which detaches the mio; every later call
  // then has no list to work on.
  list.reset();  // the list reports its destruction
  EXPECT_EQ(mio.AttachedMView(), nullptr);
  int finished = 0;
  mio.OnFinishWork = [&finished](TPxObject*) { ++finished; };
  // The missing file is not even tried: no error is set, and OnFinishWork does not run for this
  // load.
  mio.LoadFile("/nonexistent.bmp");
  EXPECT_FALSE(mio.Aborting);
  TPxMemoryStream stream;
  mio.SaveTiffStream(stream, false);
  EXPECT_FALSE(mio.Aborting);
  EXPECT_EQ(stream.Size(), 0);
  // The count of 1 comes only from the save. It runs its finish step even with nothing to write,
  // and the stream stays empty.
  EXPECT_EQ(finished, 1);  // the save's finish step only
}

TEST(ImageMIOTest, LoadInsertsAtTheSelectedImageOrAppends) {
  TempDirectory dir;
  const std::string path = dir.File("one.bmp");
  SaveImage(*PatternBitmap(7, 5, px24RGB), path);

  TImageList list;
  TImageMIO mio(&list);
  AddEntries(list, 10);
  for (int i = 0; i < 10; ++i) mio.ParamsAt(i)->TiffPageName = std::to_string(i);
  list.Select(5);
  // With entry 5 selected, the image is inserted at 5, so the former entry 5 and the selection
  // both shift to 6.
  mio.LoadFile(path);
  ASSERT_FALSE(mio.Aborting) << mio.LastError();
  ASSERT_EQ(list.EntryCount(), 11);
  EXPECT_EQ(list.EntryWidth(5), 7);
  EXPECT_EQ(list.EntryHeight(5), 5);
  EXPECT_EQ(mio.ParamsAt(5)->FileType, ftBMP);
  EXPECT_EQ(mio.ParamsAt(5)->FileName, path);
  EXPECT_EQ(mio.ParamsAt(6)->TiffPageName, "5");  // the former image 5
  EXPECT_EQ(list.SelectedIndex(), 6);

  list.ClearSelection();
  // With no selection the load appends, here at index 11, behind the eleven existing entries.
  mio.LoadFile(path);
  EXPECT_EQ(list.EntryWidth(11), 7);
  EXPECT_EQ(mio.ParamsAt(11)->FileType, ftBMP);
}

// Each image of a load is reported once, in order, when it is complete; a
// handler that lets its pixels go leaves the rest of the load as it was.
TEST(ImageMIOTest, EveryLoadedImageIsReportedOnceWhenComplete) {
  TempDirectory dir;
  const std::string bmp = dir.File("one.bmp");
  SaveImage(*PatternBitmap(7, 5, px24RGB), bmp);
  const std::string tiff = dir.File("pages.tif");
  {
    TImageList pages;
    TImageMIO writer(&pages);
    // A three-page TIFF whose pages are 1, 2 and 3 pixels wide. The code under test writes it, and
    // the loop below reads it back.
    for (int i = 0; i < 3; ++i) pages.AppendBitmapEntry(*PatternBitmap(i + 1, 2, px24RGB, i));
    writer.SaveTiffFile(tiff, false);
    ASSERT_FALSE(writer.Aborting) << writer.LastError();
  }
  GifFile animation;
  animation.screenWidth = 4;
  animation.screenHeight = 3;
  animation.globalTable = {255, 0, 0, 0, 255, 0};
  // Each frame covers one pixel in a different column, yet the expected widths below are all 4,
  // the screen width.
  for (int i = 0; i < 3; ++i) animation.frames.push_back(GifFrame{.left = i, .indices = {1}});
  const std::string gif = dir.File("anim.gif");
  const auto bytes = animation.Build();
  std::ofstream(gif, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  const struct {
    std::string path;
    std::vector<int> widths;
  } cases[] = {{bmp, {7}}, {tiff, {1, 2, 3}}, {gif, {4, 4, 4}}};
  for (const auto& c : cases) {
    TImageList list;
    TImageMIO mio(&list);
    std::vector<int> widths;
    // The index must equal the number of images reported so far, so a skipped, repeated or
    // out-of-order report fails. The handler then swaps the pixels for an empty bitmap, to show
    // that the load carries on unaffected.
    mio.OnImageLoaded = [&](TPxObject* sender, int index) {
      EXPECT_EQ(sender, &mio);
      EXPECT_EQ(index, static_cast<int>(widths.size()));
      EXPECT_EQ(mio.ParamsAt(index)->FileName, c.path);
      widths.push_back(list.EntryImage(index).Width());
      list.SetEntryImage(index, std::make_unique<TPxBitmap>());
    };
    mio.LoadFile(c.path);
    ASSERT_FALSE(mio.Aborting) << mio.LastError();
    EXPECT_EQ(widths, c.widths) << c.path;
    EXPECT_EQ(list.EntryCount(), static_cast<int>(c.widths.size())) << c.path;
  }
}

TEST(ImageMIOTest, NativePixelFormatReachesTheReader) {
  TempDirectory dir;
  const std::string path = dir.File("gray.bmp");
  auto bitmap = PatternBitmap(6, 4, px24RGB);
  TImageIO writer(bitmap.get());
  // One 8-bit sample per pixel makes the file gray, so the two loads below differ in pixel format.
  writer.Params().BitsPerSample = 8;
  writer.Params().SamplesPerPixel = 1;
  writer.SaveToFile(path);
  ASSERT_FALSE(writer.Aborting()) << writer.LastError();

  TImageList list;
  TImageMIO mio(&list);
  mio.LoadFile(path);
  // By default the loaded image is expanded to 24-bit RGB.
  EXPECT_EQ(list.EntryImage(0).PixelFormat(), px24RGB);
  mio.NativePixelFormat = true;
  mio.LoadFile(path);
  // With NativePixelFormat set, the second load's image, at index 1, keeps the file's 8-bit
  // palette form.
  EXPECT_EQ(list.EntryImage(1).PixelFormat(), px8p);
}

TEST(ImageMIOTest, FailedLoadsSetAbortingWithAReason) {
  TempDirectory dir;
  const std::string damaged = dir.File("damaged.bmp");
  std::ofstream(damaged, std::ios::binary) << "BM this is not a bitmap at all";
  const std::string unknown = dir.File("notes.xyz");
  std::ofstream(unknown, std::ios::binary) << "plain text, no image";
  const std::string tiff = dir.File("pages.tif");
  std::ofstream(tiff, std::ios::binary) << "II*";

  struct {
    std::string name;
    int entriesAdded;
  } cases[] = {
      {"  ", 0},
      {damaged, 1},  // a readable extension still gives an entry
      {unknown, 0},
      {tiff, 0},  // too short for a TIFF header
  };
  for (const auto& c : cases) {
    TImageList list;
    TImageMIO mio(&list);
    int finished = 0;
    mio.OnFinishWork = [&finished](TPxObject*) { ++finished; };
    mio.LoadFile(c.name);
    EXPECT_TRUE(mio.Aborting) << c.name;
    EXPECT_FALSE(mio.LastError().empty()) << c.name;
    EXPECT_EQ(list.EntryCount(), c.entriesAdded) << c.name;
    EXPECT_EQ(mio.ParamsCount(), list.EntryCount()) << c.name;
    EXPECT_GE(finished, 1) << c.name;
  }
}

TEST(ImageMIOTest, SavingNothingSelectedGivesAZeroByteFile) {
  TempDirectory dir;
  const std::string path = dir.File("none.tif");
  std::ofstream(path, std::ios::binary) << "old content";
  TImageList list;
  TImageMIO mio(&list);
  list.AppendBitmapEntry(*PatternBitmap(3, 3, px24RGB));
  list.ClearSelection();
  std::vector<int> progress;
  mio.OnProgress = [&progress](TPxObject*, int percent) { progress.push_back(percent); };
  // The existing file is truncated to zero bytes rather than left as it was, and the only progress
  // reported is 100.
  mio.SaveTiffFile(path, true);
  EXPECT_FALSE(mio.Aborting);
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(progress, std::vector<int>{100});
}

TEST(ImageMIOTest, AFileThatCannotBeCreatedThrows) {
  TImageList list;
  TImageMIO mio(&list);
  // A file that cannot be created is reported by an exception, not through Aborting.
  EXPECT_THROW(mio.SaveTiffFile("/nonexistent-dir/x.tif", false), std::runtime_error);
}

// Images 3, 1, 2 selected in that order become pages 0, 1, 2.
TEST(ImageMIOTest, SelectedImagesAreSavedInSelectionOrder) {
  TempDirectory dir;
  const std::string path = dir.File("order.tif");
  std::ofstream(path, std::ios::binary) << "old content";
  TImageList list;
  TImageMIO mio(&list);
  for (int i = 0; i < 4; ++i) list.AppendBitmapEntry(*PatternBitmap(i + 1, 2, px24RGB, i));
  // Resetting every TiffImageIndex to -1 makes the records the save does not touch stand out.
  for (int i = 0; i < 4; ++i) mio.ParamsAt(i)->SetImageIndex(-1);
  list.ClearSelection();
  list.Select(3);
  list.Select(1);
  list.Select(2);
  // The save writes each selected image's page number into its record: 3 gets 0, 1 gets 1 and 2
  // gets 2.
  mio.SaveTiffFile(path, true);
  EXPECT_EQ(mio.ParamsAt(3)->TiffImageIndex, 0);
  EXPECT_EQ(mio.ParamsAt(0)->TiffImageIndex, -1);  // not selected: untouched
  ASSERT_FALSE(mio.Aborting) << mio.LastError();
  EXPECT_EQ(mio.ParamsAt(1)->TiffImageIndex, 1);
  EXPECT_EQ(mio.ParamsAt(2)->TiffImageIndex, 2);
  TImageList loaded;
  TImageMIO reader(&loaded);
  reader.LoadFile(path);
  ASSERT_FALSE(reader.Aborting) << reader.LastError();
  ASSERT_EQ(loaded.EntryCount(), 3);
  for (int page = 0; page < 3; ++page) {
    // Page p of the reloaded file must hold the pixels of the p-th selected image.
    const int source = std::vector<int>{3, 1, 2}[static_cast<std::size_t>(page)];
    EXPECT_EQ(PixelBytes(loaded.EntryImage(page)), PixelBytes(list.EntryImage(source))) << page;
  }
}

// Pages are written from the images themselves: a save in either
// black-and-white mode leaves their pixels and their own mode as they were.
TEST(ImageMIOTest, SavingLeavesTheImagesAsTheyWere) {
  TImageList list;
  TImageMIO mio(&list);
  list.AppendBitmapEntry(*PatternBitmap(64, 16, px24RGB, 5));
  TPxBitmap& image = list.EntryImage(0);
  image.SetBlackWhiteMode(1);
  const auto pixels = PixelBytes(image);
  for (const int mode : {0, 1}) {
    // One bit per sample forces a black-and-white page, which is the case where the save's
    // black-and-white mode is used.
    mio.ParamsAt(0)->BitsPerSample = 1;
    mio.ParamsAt(0)->SamplesPerPixel = 1;
    mio.SaveBlackWhiteMode = mode;
    TPxMemoryStream stream;
    mio.SaveTiffStream(stream, false);
    ASSERT_FALSE(mio.Aborting) << mio.LastError();
    EXPECT_GT(stream.Data().size(), 0u);
    // Neither mode may be written back to the image, and its pixels must match the copy taken
    // before the first save.
    EXPECT_EQ(image.BlackWhiteMode(), 1) << mode;
    EXPECT_EQ(PixelBytes(image), pixels) << mode;
  }
}

}  // namespace
