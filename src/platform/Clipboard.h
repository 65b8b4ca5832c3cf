#pragma once

#include <QImage>

// The system clipboard, bitmaps only.
class TClipboard {
 public:
  virtual ~TClipboard() = default;
  virtual bool HasImage() = 0;
  virtual QImage Image() = 0;
  // Replaces the clipboard's content.
  virtual void SetImage(const QImage& image) = 0;
};

class TSystemClipboard : public TClipboard {
 public:
  bool HasImage() override;
  QImage Image() override;
  void SetImage(const QImage& image) override;
};
