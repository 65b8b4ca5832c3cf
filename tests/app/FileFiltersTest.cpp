/*
 * Checks the Open and Save dialog filters against the format declarations. Each offered Open
 * extension must have a loader, except a known set. Each offered Save extension must have a
 * writer.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <set>
#include <string>

#include "app/FileFilters.h"
#include "formats/FormatList.h"

namespace {

// The extensions a dialog's filters offer, lower case without "*.".
std::set<std::string> OfferedExtensions(const TFileDialogRequest& request) {
  std::set<std::string> extensions;
  for (const auto& filter : request.filters) {
    for (const QString& pattern : filter.patterns.split(QLatin1Char(';'))) {
      // The catch-all pattern names no extension.
      if (pattern == QStringLiteral("*.*")) continue;
      // Strips "*." and lowers the case, so "*.TIF" becomes "tif".
      extensions.insert(pattern.mid(2).toLower().toStdString());
    }
  }
  return extensions;
}

// Offered by the Open dialog but not read yet: formats that still have no
// codec.
const std::set<std::string> kNotReadYet = {"vec", "lyr", "all"};

TEST(FileFilters, EveryOpenExtensionReachesAReaderOrIsKnownNotToYet) {
  std::set<std::string> unread;
  for (const std::string& extension : OfferedExtensions(OpenImageRequest())) {
    const TPxFormatDeclaration* format = DeclarationForExtension(extension);
    if (format == nullptr || format->load == nullptr) unread.insert(extension);
  }
  // Exact equality: a format that gains a loader must also be removed from kNotReadYet.
  EXPECT_EQ(unread, kNotReadYet);
}

TEST(FileFilters, EverySaveExtensionReachesAWriter) {
  for (const std::string& extension : OfferedExtensions(SaveImageRequest())) {
    const TPxFormatDeclaration* format = DeclarationForSaveExtension(extension);
    ASSERT_NE(format, nullptr) << extension;
    EXPECT_NE(format->save, nullptr) << extension;
  }
}

}  // namespace
