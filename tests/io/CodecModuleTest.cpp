#include <gtest/gtest.h>

#include <string>

#include "bitmap/Bitmap.h"
#include "io/CodecModule.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

constexpr TPxCodecModule kMissingLibrary = {"libveilpix-missing.so", "veilpix_missing_codec"};
constexpr TPxCodecModule kMissingEntries = {"libveilpix-webp.so", "veilpix_missing_codec"};
constexpr TPxCodecModule kWebp = {"libveilpix-webp.so", "veilpix_webp_codec"};

struct ModuleCall {
  TPxMemoryStream stream;
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress{aborting};
  TColor background = 0;
  TPxCodecCall call{stream, bitmap, params, progress, background};
};

// A module that cannot be loaded fails the call with the loader's reason,
// which names what is missing.
TEST(CodecModuleTest, AMissingModuleOrEntryFailsNamingIt) {
  const struct {
    void (*load)(TPxCodecCall&);
    const char* named;
  } cases[] = {{LoadFromModule<kMissingLibrary>, "libveilpix-missing.so"},
               {LoadFromModule<kMissingEntries>, "veilpix_missing_codec"}};
  for (const auto& c : cases) {
    ModuleCall m;
    c.load(m.call);
    EXPECT_TRUE(m.aborting) << c.named;
    EXPECT_EQ(m.progress.Reason().rfind("The codec module cannot be loaded: ", 0), 0u);
    EXPECT_NE(m.progress.Reason().find(c.named), std::string::npos) << m.progress.Reason();
  }
}

// The module's own codec runs: an empty stream is no WebP image.
TEST(CodecModuleTest, TheModulesCodecRuns) {
  ModuleCall m;
  LoadFromModule<kWebp>(m.call);
  EXPECT_TRUE(m.aborting);
  EXPECT_EQ(m.progress.Reason().rfind("WebP", 0), 0u) << m.progress.Reason();
}

}  // namespace
