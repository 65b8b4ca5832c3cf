#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

#include "app/AppFakes.h"
#include "widgets/Panel.h"
#include "widgets/RotatedLabel.h"
#include "widgets/WidgetTestSupport.h"

namespace {

// Relative luminance of an sRGB colour (WCAG 2).
double Luminance(QRgb rgb) {
  auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double ContrastRatio(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The caption's contrast on the rendered window: the window is drawn with
// and without the caption's text; the pixels that differ are the text. Its
// ink (the text pixel that stands out most from what lay behind it) is
// measured against every background pixel behind the text's box, and the
// worst of these ratios is the caption's.
double CaptionContrast(QWidget& window, const std::function<void(bool)>& showText) {
  showText(false);
  const QImage background = Render(window);
  showText(true);
  const QImage withText = Render(window);
  QRect box;
  QRgb ink = 0;
  double inkContrast = 0;
  for (int y = 0; y < withText.height(); ++y) {
    for (int x = 0; x < withText.width(); ++x) {
      const QRgb text = withText.pixel(x, y);
      const QRgb behind = background.pixel(x, y);
      if (text == behind) continue;
      box |= QRect(x, y, 1, 1);
      const double contrast = ContrastRatio(text, behind);
      if (contrast > inkContrast) {
        inkContrast = contrast;
        ink = text;
      }
    }
  }
  if (box.isEmpty()) return 0;
  double worst = inkContrast;
  for (int y = box.top(); y <= box.bottom(); ++y) {
    for (int x = box.left(); x <= box.right(); ++x) worst = std::min(worst, ContrastRatio(ink, background.pixel(x, y)));
  }
  return worst;
}

TEST(CaptionContrastTest, CaptionsOnTheWindowGradientReachFourAndAHalfToOne) {
  AppHarness app;
  TSecretForm& f = app.form();
  const struct {
    const char* caption;
    std::function<void(bool)> showText;
  } cases[] = {
      {"Label1", [&](bool on) { f.Label1->setText(on ? QStringLiteral("     Write or Read Hidden Text") : QString()); }},
      {"Panel5", [&](bool on) { f.Panel5->SetCaption(on ? QStringLiteral("Loading Images...") : QString()); }},
      {"RotatedLabel1", [&](bool on) { f.RotatedLabel1->SetCaption(on ? QStringLiteral("      Input Images List") : QString()); }},
      {"RotatedLabel2", [&](bool on) { f.RotatedLabel2->SetCaption(on ? QStringLiteral("Output Images List     ") : QString()); }},
  };
  for (const auto& c : cases) {
    const double contrast = CaptionContrast(f, c.showText);
    std::cout << c.caption << " contrast " << contrast << ":1\n";
    EXPECT_GE(contrast, 4.5) << c.caption;
  }
}

}  // namespace
