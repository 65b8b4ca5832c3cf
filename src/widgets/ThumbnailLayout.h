#pragma once

#include <QRect>
#include <QSize>

#include "bitmap/Color.h"
#include "widgets/ImageView.h"

enum TPxMStyle { pxmsNormal, pxmsFlat };

// Multi-selection options.
enum TPxMultiSelectionOption : unsigned {
  pxmoNone = 0,
  pxmoSelectOnMouseUp = 1,  // the selection changes when the button is released
};

// Mouse interaction of a thumbnail list.
enum TPxMMouseInteractItem : unsigned {
  mmiNone = 0,
  mmiScroll = 1,
  mmiSelect = 2,
};

// The settings of a thumbnail list.
struct TImageMViewSettings {
  TColor Background = 0xDFDFDF;
  TPxBackgroundStyle BackgroundStyle = pxbsSolid;
  TColor GradientEnd = 0;
  int ThumbWidth = 100;
  int ThumbHeight = 100;
  int HorizBorder = 4;
  int VertBorder = 4;
  int GridWidth = 0;  // columns; 0: as many as fit
  TColor SelectionColor = 0xFF0000;
  int SelectionWidth = 2;
  TPxMStyle Style = pxmsFlat;
  TColor ThumbnailsBackground = 0xFFFFFF;
  TColor ThumbnailsBorderColor = 0x808080;
  int ThumbnailsBorderWidth = 0;
  bool ThumbnailsInternalBorder = false;
  bool EnableMultiSelect = false;
  unsigned MultiSelectionOptions = pxmoNone;
  unsigned MouseInteract = mmiScroll | mmiSelect;
  bool DrawImageBackground = true;  // fill the thumbnail with ThumbnailsBackground
  bool EnableAlphaChannel = false;  // draw thumbnails with their alpha channel
};

// Decoration frame of a frame preset: the picture's size and the square
// inside it that holds the image.
struct TFramePreset {
  QSize Size;
  QRect Inner;
};
constexpr int kFramePresetSquare = 3;
TFramePreset FramePreset(int preset);

// Where the parts of entry cells go.
struct TThumbnailGeometry {
  QRect Cell;           // the whole cell, frame included
  QRect ImageArea;      // the area the image is fitted into
  QRect TopCaption;     // empty without captions
  QRect BottomCaption;  // empty without captions
};

// Geometry of a list of cells in rows of `Columns`, in content coordinates
// (before scrolling).
class TThumbnailLayout {
 public:
  // `frame` is null without a frame preset; `captionHeight` 0 without captions.
  TThumbnailLayout(const TImageMViewSettings& settings, const TFramePreset* frame,
                   int captionHeight, int viewportWidth);

  int Columns() const { return columns_; }
  QSize CellSize() const;
  TThumbnailGeometry Geometry(int index) const;
  // Height of the content for `count` entries.
  int ContentHeight(int count) const;
  // The entry under a content point, or -1.
  int IndexAt(const QPoint& point, int count) const;

  // The image's rectangle fitted into `area`: scaled down to fit, keeping
  // its proportions, centred; smaller images keep their size.
  static QRect FitInto(const QSize& image, const QRect& area);

 private:
  const TImageMViewSettings& settings_;
  const TFramePreset* frame_;
  int captionHeight_;
  int columns_;
};
