/*
 * Tests TImageProc, which does pixel work on a bitmap it owns, one it is given, or one reached
 * through an attached view or picture. The tests cover what each constructor sets and how
 * attaching and detaching change what Bitmap() returns. They also cover how PrepareBitmap picks a
 * target pixel format from an accepted set, the finish events, and the undo and redo stacks. The
 * view, picture and event log come from ProcTestSupport and record registrations, change
 * notifications and events, so each test can check them afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Dib.h"
#include "proc/ImageProc.h"
#include "proc/ProcTestSupport.h"

namespace {

// ---- Construction and attachment -------------------------------------------

TEST(ImageProcTest, DefaultsDependOnOwner) {
  // An owner turns on automatic undo with a limit of one snapshot and gives the object its own
  // empty bitmap; neither the default constructor nor the bitmap constructor turns on automatic
  // undo.
  TPxObject owner;
  TImageProc owned(&owner);
  EXPECT_TRUE(owned.AutoUndo);
  EXPECT_EQ(owned.UndoLimit, 1);
  EXPECT_TRUE(owned.AutoConvertFormat);
  ASSERT_NE(owned.Bitmap(), nullptr);
  EXPECT_TRUE(owned.Bitmap()->IsEmpty());

  EXPECT_FALSE(TImageProc().AutoUndo);

  TPxBitmap bitmap(3, 3, px24RGB);
  // Built on a bitmap, the object works on that very bitmap, which the pointer comparison below
  // checks.
  TImageProc onBitmap(bitmap);
  EXPECT_FALSE(onBitmap.AutoUndo);
  EXPECT_EQ(onBitmap.Bitmap(), &bitmap);
}

TEST(ImageProcTest, WorksOnTheAttachedViewsBitmap) {
  TPxBitmap first(4, 4, px24RGB);
  TPxBitmap second(5, 5, px24RGB);
  FakeProcView view;
  view.bitmap = &first;
  {
    TImageProc proc;
    // Attaching registers the object with the view, and from then on Bitmap() and Background() are
    // read through the view, so replacing the view's bitmap is seen without attaching again.
    proc.SetAttachedView(&view);
    EXPECT_EQ(proc.AttachedView(), &view);
    EXPECT_EQ(proc.Bitmap(), &first);
    EXPECT_EQ(view.procs, std::vector<TImageProc*>{&proc});
    EXPECT_EQ(proc.Background(), view.background);

    view.ReplaceBitmap(&second);
    EXPECT_EQ(proc.Bitmap(), &second);

    proc.NotifyImageChanged();
    EXPECT_EQ(view.imageChanged, 1);

    // Detaching unregisters and falls back to the object's own empty bitmap, never the view's last
    // one; the background then belongs to the object and can be set directly.
    proc.SetAttachedView(nullptr);
    EXPECT_TRUE(view.procs.empty());
    EXPECT_EQ(proc.AttachedView(), nullptr);
    ASSERT_NE(proc.Bitmap(), nullptr);
    EXPECT_NE(proc.Bitmap(), &second);
    EXPECT_TRUE(proc.Bitmap()->IsEmpty());
    proc.SetBackground(0xABCDEF);
    EXPECT_EQ(proc.Background(), 0xABCDEFu);

    // Left attached so that the end of the scope checks that the destructor unregisters.
    proc.SetAttachedView(&view);
  }
  EXPECT_TRUE(view.procs.empty()) << "destruction unregisters";
}

TEST(ImageProcTest, ViewDestroyedDetaches) {
  TPxBitmap bitmap(4, 4, px24RGB);
  FakeProcView view;
  view.bitmap = &bitmap;
  TImageProc proc;
  proc.SetAttachedView(&view);
  // Destroying the view detaches the object, which then works on a bitmap of its own instead of
  // one from the view.
  view.Destroy();
  EXPECT_EQ(proc.AttachedView(), nullptr);
  ASSERT_NE(proc.Bitmap(), nullptr);
  EXPECT_NE(proc.Bitmap(), &bitmap);
}

TEST(ImageProcTest, ViewWithoutBitmapIsWorkedOnThroughItsPlatformBitmap) {
  TPxDib dib;
  ASSERT_TRUE(dib.Create(4, 3, 24));
  FakeProcView view;
  view.dib = &dib;
  TImageProc proc;
  // The view has only a platform bitmap, so the object wraps it in a bitmap located at pxTBitmap
  // whose rows are the platform rows themselves.
  proc.SetAttachedView(&view);
  ASSERT_NE(proc.Bitmap(), nullptr);
  EXPECT_EQ(proc.Bitmap()->Location(), pxTBitmap);
  EXPECT_EQ(proc.Bitmap()->Scanline(0), dib.Row(0));

  // The gate wraps again, so a platform bitmap changed behind its back is seen.
  ASSERT_TRUE(dib.Create(6, 2, 32));
  ASSERT_TRUE(proc.PrepareBitmap({}));
  EXPECT_EQ(proc.Bitmap()->Width(), 6);
  EXPECT_EQ(Name(proc.Bitmap()->PixelFormat()), Name(px32RGB));
  EXPECT_EQ(proc.Bitmap()->Scanline(1), dib.Row(1));

  // An alpha channel made on the wrapper is dropped by NotifyImageChanged, and the view's change
  // count rises while the platform bitmap's modified flag stays clear.
  proc.Bitmap()->AlphaChannel();
  proc.NotifyImageChanged();
  EXPECT_FALSE(proc.Bitmap()->HasAlphaChannel());
  EXPECT_EQ(view.imageChanged, 1);
  EXPECT_FALSE(dib.modified) << "a view refreshes itself";
}

TEST(ImageProcTest, AttachedPictureIsMarkedModified) {
  TPxDib dib;
  ASSERT_TRUE(dib.Create(3, 3, 24));
  FakeProcPicture picture;
  picture.dib = &dib;
  {
    TImageProc proc;
    // Unlike a view, an attached picture learns of a change through its platform bitmap's modified
    // flag.
    proc.SetAttachedTImage(&picture);
    EXPECT_EQ(proc.AttachedTImage(), &picture);
    EXPECT_EQ(picture.procs, std::vector<TImageProc*>{&proc});
    ASSERT_NE(proc.Bitmap(), nullptr);
    EXPECT_EQ(proc.Bitmap()->Scanline(2), dib.Row(2));
    proc.NotifyImageChanged();
    EXPECT_TRUE(dib.modified);
  }
  EXPECT_TRUE(picture.procs.empty());
}

// ---- The pixel-format gate --------------------------------------------------

struct CandidateRow {
  // The source format, then in order of preference the formats the gate tries before any other
  // accepted format.
  TPxPixelFormat from;
  std::vector<TPxPixelFormat> candidates;
};

// Each row gives, for one source format, the conversions the gate prefers in order; the gate tests
// build their accepted sets from it.
const std::vector<CandidateRow>& CandidateTable() {
  static const std::vector<CandidateRow> table = {
      {px1g, {px8g, px16g, px32f, px24RGB}},
      {px8p, {px24RGB, pxCMYK, pxRGB48, pxCIELab}},
      {px8g, {px16g, px32f, px24RGB, pxCMYK, pxRGB48}},
      {px16g, {px32f, px8g, pxRGB48, px24RGB, pxCMYK}},
      {px24RGB, {pxCMYK, pxCIELab, pxRGB48, px8p, px16g, px8g}},
      {px32f, {px16g, px8g, px24RGB, pxRGB48, pxCIELab}},
      {pxCMYK, {px24RGB, pxRGB48, pxCIELab, px8g}},
      {pxRGB48, {px24RGB, pxCMYK, pxCIELab, px16g}},
      {pxCIELab, {px24RGB, pxCMYK, pxRGB48, px8g}},
      {px32RGB, {px24RGB, pxCMYK, pxRGB48, px8g}},
  };
  return table;
}

bool Contains(const std::vector<TPxPixelFormat>& formats, TPxPixelFormat format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// The highest format value that is neither the row's format nor a candidate:
// the one the fallback after the candidates would choose.
TPxPixelFormat HighestOtherFormat(const CandidateRow& row) {
  // Scans downward from px32RGB and stops just above pxNone, so pxNone comes back only if every
  // value in between is excluded.
  for (int f = px32RGB; f > pxNone; --f) {
    const auto format = static_cast<TPxPixelFormat>(f);
    if (format != row.from && !Contains(row.candidates, format)) return format;
  }
  return pxNone;
}

// Candidates take precedence, in table order, over any other accepted format.
TEST(ImageProcGateTest, ConvertsToFirstAcceptedCandidate) {
  // For row px1g and k = 1 the set is {px16g, px24RGB, highest other}; px8g is left out, so px16g
  // is the first accepted candidate and must win over both px24RGB and the higher-valued fallback.
  for (const CandidateRow& row : CandidateTable()) {
    for (std::size_t k = 0; k < row.candidates.size(); ++k) {
      TPxBitmap bitmap(3, 2, row.from);
      TImageProc proc(bitmap);
      EXPECT_TRUE(proc.PrepareBitmap(
          {row.candidates[k], row.candidates.back(), HighestOtherFormat(row)}));
      EXPECT_EQ(Name(bitmap.PixelFormat()), Name(row.candidates[k]))
          << Name(row.from) << " candidate " << k;
    }
  }
}

TEST(ImageProcGateTest, AcceptedSetCases) {
  // A format value the gate cannot convert to; the last case expects it to be refused.
  const auto kUnknown = static_cast<TPxPixelFormat>(12);
  struct Case {
    const char* name;
    TPxPixelFormat from;
    TPxPixelFormatSet accepted;
    bool autoConvert;
    bool result;
    TPxPixelFormat after;
  };
  // With AutoConvertFormat off, a format outside the set is refused and left as it is; an empty
  // set accepts anything; with no candidate accepted the gate takes the highest accepted value, so
  // px8p with {px8g, px32RGB} becomes px32RGB, and that fallback reaches down to px1g.
  const Case cases[] = {
      {"px1g to rgb", px1g, {px24RGB}, true, true, px24RGB},
      {"px8p to rgb", px8p, {px24RGB}, true, true, px24RGB},
      {"px8p refused", px8p, {px24RGB}, false, false, px8p},
      {"already accepted", px8g, {px8g, px24RGB}, false, true, px8g},
      {"empty set", px16g, {}, false, true, px16g},
      {"no candidate: highest value", px8p, {px8g, px32RGB}, true, true, px32RGB},
      {"no candidate: down to px1g", px24RGB, {px1g}, true, true, px1g},
      {"nothing usable", px24RGB, {kUnknown}, true, false, px24RGB},
  };
  for (const Case& c : cases) {
    TPxBitmap bitmap(3, 2, c.from);
    FillPattern(bitmap, 5);
    const Bytes before = PixelBytes(bitmap);
    TImageProc proc(bitmap);
    proc.AutoConvertFormat = c.autoConvert;
    EXPECT_EQ(proc.PrepareBitmap(c.accepted), c.result) << c.name;
    EXPECT_EQ(Name(bitmap.PixelFormat()), Name(c.after)) << c.name;
    // Wherever the format stays the same the pixel bytes must too, so a refused or unneeded
    // conversion leaves the data untouched.
    if (c.after == c.from) {
      EXPECT_EQ(PixelBytes(bitmap), before) << c.name;
    }
  }
}

TEST(ImageProcGateTest, EveryFormatBecomesRgbForHiddenData) {
  for (const CandidateRow& row : CandidateTable()) {
    TPxBitmap bitmap(3, 2, row.from);
    TImageProc proc(bitmap);
    // Every source format in the table must have some route to px24RGB.
    EXPECT_TRUE(proc.PrepareBitmap({px24RGB}));
    EXPECT_EQ(Name(bitmap.PixelFormat()), Name(px24RGB)) << Name(row.from);
  }
}

TEST(ImageProcGateTest, DisplayedThirtyTwoBitImageStaysThirtyTwoBit) {
  TPxBitmap bitmap;
  // A displayed (pxTBitmap) 32-bit bitmap keeps its format though only px24RGB is accepted, and
  // the gate still reports success; 5 pixels at 4 bytes give a row length of 20.
  bitmap.SetLocation(pxTBitmap);
  ASSERT_TRUE(bitmap.Allocate(5, 2, px32RGB));
  TImageProc proc(bitmap);
  EXPECT_TRUE(proc.PrepareBitmap({px24RGB}));
  EXPECT_EQ(Name(bitmap.PixelFormat()), Name(px32RGB));
  EXPECT_EQ(bitmap.RowLength(), 20);
}

TEST(ImageProcGateTest, NoBitmapRefusesEvenTheEmptySet) {
  FakeProcView view;
  TImageProc proc;
  // The view has neither a bitmap nor a platform bitmap, so Bitmap() is null.
  proc.SetAttachedView(&view);
  EXPECT_EQ(proc.Bitmap(), nullptr);
  EXPECT_FALSE(proc.PrepareBitmap({}));
  EventLog log;
  log.Listen(proc);
  // With no bitmap, neither the work nor the undo calls may raise events or store snapshots.
  proc.Encrypt("key");
  proc.PushUndo();
  proc.PushUndoCaptioned("x");
  proc.Undo();
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(proc.UndoCount(), 0);
}

// ---- Events -----------------------------------------------------------------

TEST(ImageProcTest, FinishWorkReportsHundredThenFinish) {
  TImageProc proc;
  EventLog log;
  log.Listen(proc);
  // FinishWork reports progress 100 before the finish event; with OnProgress cleared, only the
  // finish event follows.
  proc.FinishWork();
  EXPECT_EQ(log.events, (std::vector<int>{100, EventLog::kFinish}));
  proc.OnProgress = nullptr;
  proc.FinishWork();  // without a progress handler
  EXPECT_EQ(log.events.back(), EventLog::kFinish);
}

// ---- Undo and redo ----------------------------------------------------------

class ImageProcUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(proc.Bitmap()->Allocate(8, 6, px24RGB));
    FillPattern(*proc.Bitmap(), 11);
    // Records the source of each undo save, so tests can count saves against the snapshots they
    // expect.
    proc.OnSaveUndo = [this](TPxObject*, TPxUndoSource source) { saved.push_back(source); };
  }
  Bytes Pixels() const { return PixelBytes(*proc.Bitmap()); }

  // owner is declared before proc so it is built first; proc's owner pointer turns AutoUndo on
  // with a limit of one.
  TPxObject owner;
  TImageProc proc{&owner};
  std::vector<TPxUndoSource> saved;
};

TEST_F(ImageProcUndoTest, LimitOneKeepsOnlyTheStateBeforeTheLatestChange) {
  // Each Encrypt saves a snapshot first, and with limit one the second save replaces the first, so
  // undo returns to the state after "one", not the original.
  proc.Encrypt("one");
  const Bytes afterFirst = Pixels();
  proc.Encrypt("two");
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_TRUE(proc.CanUndo());
  EXPECT_EQ(proc.GetUndoCaption(0), "Encrypt");
  EXPECT_EQ(saved, (std::vector<TPxUndoSource>{pxuImage, pxuImage}));
  proc.Undo();
  EXPECT_EQ(Pixels(), afterFirst);
}

TEST_F(ImageProcUndoTest, SnapshotCopiesPaletteAndAlpha) {
  // Reallocated as 8-bit palettised before the snapshot, so the palette and alpha plane are part
  // of what is saved.
  ASSERT_TRUE(proc.Bitmap()->Allocate(4, 4, px8p));
  FillPattern(*proc.Bitmap(), 3);
  proc.Bitmap()->SetPaletteEntry(7, TPxRGB{1, 2, 3});
  FillPattern(*proc.Bitmap()->AlphaChannel(), 4);
  const Bytes pixels = Pixels();
  const Bytes alpha = PixelBytes(*proc.Bitmap()->AlphaChannel());
  proc.PushUndoCaptioned("before");
  proc.Bitmap()->SetPaletteEntry(7, TPxRGB{9, 9, 9});
  proc.Bitmap()->RemoveAlphaChannel();
  FillPattern(*proc.Bitmap(), 8);
  // Undo must restore the palette entry and bring back the removed alpha channel, not just the
  // pixel bytes.
  proc.Undo();
  EXPECT_EQ(Pixels(), pixels);
  TPxRGB entry;
  proc.Bitmap()->GetPaletteEntry(7, entry);
  EXPECT_EQ(entry, (TPxRGB{1, 2, 3}));
  ASSERT_TRUE(proc.Bitmap()->HasAlphaChannel());
  EXPECT_EQ(PixelBytes(*proc.Bitmap()->AlphaChannel()), alpha);
}

TEST_F(ImageProcUndoTest, ThinImagesAndLimitZeroGetNoSnapshot) {
  struct Case {
    int width, height, limit;
  };
  // The cases are a one-pixel-wide image, a one-pixel-tall image, a single pixel, and an 8x8 image
  // at limit zero.
  for (const Case& c : {Case{1, 100, 1}, Case{100, 1, 1}, Case{1, 1, 1}, Case{8, 8, 0}}) {
    saved.clear();
    proc.ClearAllUndo();
    proc.UndoLimit = c.limit;
    ASSERT_TRUE(proc.Bitmap()->Allocate(c.width, c.height, px24RGB));
    FillPattern(*proc.Bitmap(), 2);
    proc.Encrypt("key");
    proc.PushUndo();  // the limit also holds for a direct push
    // Encrypt plus the direct push leave exactly one snapshot and one save callback when the limit
    // is nonzero, and none at limit zero.
    const int expected = c.limit == 0 ? 0 : 1;
    EXPECT_EQ(proc.UndoCount(), expected) << c.width << "x" << c.height;
    EXPECT_EQ(static_cast<int>(saved.size()), expected);
  }
}

TEST_F(ImageProcUndoTest, AutoUndoOffTakesNoSnapshot) {
  proc.AutoUndo = false;
  proc.Encrypt("key");
  proc.WriteHiddenText("abc");
  EXPECT_FALSE(proc.CanUndo());
  EXPECT_TRUE(saved.empty());
}

TEST_F(ImageProcUndoTest, LargerLimitDropsOldestAndRestoresByPosition) {
  proc.UndoLimit = 3;
  // states[i] is the picture before push i+1, so the push captioned "b" captures states[1].
  std::vector<Bytes> states{Pixels()};
  const std::string captions[] = {"a", "b", "c", "d"};
  for (const std::string& caption : captions) {
    proc.PushUndoCaptioned(caption);
    FillPattern(*proc.Bitmap(), static_cast<std::uint32_t>(states.size()) + 20);
    states.push_back(Pixels());
  }
  // Four pushes against a limit of three drop "a", the oldest; position 0 is the newest.
  ASSERT_EQ(proc.UndoCount(), 3);
  EXPECT_EQ(proc.GetUndoCaption(0), "d");
  EXPECT_EQ(proc.GetUndoCaption(2), "b");
  EXPECT_EQ(proc.GetUndoCaption(3), "");
  EXPECT_EQ(proc.GetUndoCaption(-1), "");

  proc.UndoAt(2);  // the state "b" was taken of
  EXPECT_EQ(Pixels(), states[1]);
  proc.UndoAt(3);  // out of range: nothing
  EXPECT_EQ(Pixels(), states[1]);

  // ClearUndo drops the newest remaining entry, which leaves "c" at position 0.
  proc.ClearUndo();
  EXPECT_EQ(proc.GetUndoCaption(0), "c");
  proc.ClearAllUndo();
  EXPECT_FALSE(proc.CanUndo());
}

TEST_F(ImageProcUndoTest, UndoWithRedoFlagCanBeRedone) {
  proc.WriteHiddenText("hidden");
  const Bytes changed = Pixels();
  // Passing true keeps the state being replaced as a redo entry, captioned after the operation.
  proc.Undo(true);
  const Bytes original = Pixels();
  EXPECT_NE(original, changed);
  ASSERT_EQ(proc.RedoCount(), 1);
  EXPECT_TRUE(proc.CanRedo());
  EXPECT_EQ(proc.GetRedoCaption(0), "WriteHiddenData");

  // Clearing the undo stack leaves the redo stack alone, so Redo still works and then pushes the
  // state it replaced onto the undo stack.
  proc.ClearAllUndo();
  proc.Redo();
  EXPECT_EQ(Pixels(), changed);
  EXPECT_EQ(proc.ReadHiddenText(), "hidden");
  EXPECT_EQ(proc.UndoCount(), 1) << "redo keeps the state it replaced";
  proc.Undo();
  EXPECT_EQ(Pixels(), original);

  // Two redo pushes leave one entry, which ClearRedo removes; ClearAllRedo empties the stack in
  // any case.
  proc.PushRedoCaptioned("x");
  proc.PushRedo();
  EXPECT_EQ(proc.RedoCount(), 1);
  proc.ClearRedo();
  EXPECT_FALSE(proc.CanRedo());
  proc.PushRedo();
  proc.ClearAllRedo();
  EXPECT_EQ(proc.RedoCount(), 0);
}

}  // namespace
