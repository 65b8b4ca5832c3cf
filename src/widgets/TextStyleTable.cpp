/*
 * Turns a style into a QFont and looks styles up by index.
 */
#include "widgets/TextStyleTable.h"

#include "widgets/FontsAndColors.h"

QFont TFontInfo::ToQFont() const { return PointFont(FontName, Size, Bold); }

const TFontInfo& TTextStyleTable::Style(int index) const {
  // Returned when the table has no styles at all.
  static const TFontInfo kDefault;
  if (index >= 0 && index < static_cast<int>(TextStyles.size())) return TextStyles[index];
  return TextStyles.empty() ? kDefault : TextStyles.front();
}
