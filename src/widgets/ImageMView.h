#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/ImageList.h"
#include "formats/ImageMIO.h"
#include "widgets/FontsAndColors.h"
#include "widgets/ThumbnailLayout.h"

// A thumbnail list over the engine's image list: entries with a top and a
// bottom caption, multi-selection kept in selection order (Ctrl adds or
// removes one entry, Shift selects a range), optional decoration frames,
// and the list's multi-image IO object. ImageSelect is raised only when the
// user selects with the mouse or the keyboard. A caption without text is
// not drawn at all.
class TImageMView : public QAbstractScrollArea, private TImageListObserver {
  Q_OBJECT
 public:
  explicit TImageMView(QWidget* parent = nullptr);
  ~TImageMView() override;

  TImageList& List() { return list_; }
  const TImageList& List() const { return list_; }

  // Settings; call Update() after changing them.
  TImageMViewSettings& Settings() { return settings_; }
  const TImageMViewSettings& Settings() const { return settings_; }
  // Relays out and repaints.
  void Update();

  // Entries.
  int EntryCount() const { return list_.EntryCount(); }
  int AppendEntry();
  int AppendBitmapEntry(const TPxBitmap& bitmap);
  void SetEntryImage(int index, const TPxBitmap& bitmap);
  int EntryWidth(int index) const { return list_.EntryWidth(index); }
  int EntryHeight(int index) const { return list_.EntryHeight(index); }
  TPxMText& TopCaption(int index) { return list_.TopCaption(index); }
  TPxMText& BottomCaption(int index) { return list_.BottomCaption(index); }
  std::unique_ptr<TPxBitmap> EntryBitmap(int index) const { return list_.EntryBitmap(index); }
  std::unique_ptr<TPxBitmap> SelectedBitmap() const { return list_.SelectedBitmap(); }
  // Releases the entry's cached thumbnail.
  void DropCachedImage(int index);
  void RemoveAll();

  // Selection.
  int SelectedIndex() const { return list_.SelectedIndex(); }
  int SelectedCount() const { return list_.SelectedCount(); }
  bool IsSelected(int index) const { return list_.IsSelected(index); }
  void ClearSelection();
  void SelectLast();  // also scrolls the entry into view
  void DeleteSelected();

  // Captions. Entries created afterwards copy these fonts.
  bool ShowCaptions() const { return showCaptions_; }
  void SetShowCaptions(bool show);
  TFontSpec& TopFont() { return topFont_; }
  TFontSpec& BottomFont() { return bottomFont_; }
  // The fonts an entry's captions were given when it was created.
  const TFontSpec& EntryTopFont(int index) const;
  const TFontSpec& EntryBottomFont(int index) const;

  // Draws every thumbnail in decoration frame `preset`, tinted with
  // `tintNormal`, or `tintSelected` when selected: the cell becomes the
  // frame's size, the selection border goes, thumbnails are drawn with
  // their alpha channel and without background, and captions are switched
  // off.
  void UseFramePreset(int preset, TColor tintNormal, TColor tintSelected);
  bool HasFramePreset() const { return frame_.has_value(); }

  // The list's multi-image IO object, attached to the list; its progress
  // is the list's Progress signal.
  TImageMIO& MultiIO();
  // Writes entry `index` with its own parameters to the format the path's
  // extension names. False when it failed, with `error` naming the file.
  bool SaveEntryToFile(int index, const std::string& path, std::string* error = nullptr);

  // Geometry in viewport coordinates.
  TThumbnailGeometry EntryGeometry(int index) const;
  int EntryAt(const QPoint& viewportPoint) const;
  void ScrollIntoView(int index);

 signals:
  void ImageSelect(int index);
  void Progress(int percent);
  void mouseEnter();
  void mouseLeave();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct EntryCache {
    TFontSpec top;
    TFontSpec bottom;
    QPixmap thumbnail;  // null until painted
  };

  // TImageListObserver
  void ImageInserted(int index) override;
  void ImageDeleted(int index) override;
  void ImageMoved(int from, int to) override;
  void ImagesExchanged(int first, int second) override;
  void ListDestroyed() override {}

  TThumbnailLayout Layout() const;
  int CaptionHeight() const;
  void UpdateScrollRange();
  // A user's click on entry `index` with the keyboard modifiers held.
  void UserClick(int index, Qt::KeyboardModifiers modifiers);
  void UserSelectOnly(int index);
  // The entry a navigation key moves to (unclamped), or a value below
  // every index for other keys.
  int KeyTarget(int key) const;
  const QPixmap& Thumbnail(int index, const QSize& size);
  void PaintEntry(QPainter& painter, int index, const TThumbnailGeometry& g);
  void PaintCaption(QPainter& painter, const TPxMText& caption, const TFontSpec& font,
                    const QRect& rect) const;

  TImageList list_;
  std::unique_ptr<TImageMIO> mio_;
  TImageMViewSettings settings_;
  std::vector<EntryCache> cache_;
  bool showCaptions_ = false;
  TFontSpec topFont_;
  TFontSpec bottomFont_;
  std::optional<TFramePreset> frame_;
  QImage framePicture_;
  QImage frameNormal_;
  QImage frameSelected_;
  int pressedIndex_ = -1;
  int anchor_ = -1;  // where a Shift range starts
  Qt::KeyboardModifiers pressedModifiers_;
};
