// Needs an X server (run under xvfb-run); skipped without DISPLAY.
#include <gtest/gtest.h>
#include <lcms2.h>

#include "platform/DisplayProfile.h"
#include "platform/TestEnvironment.h"

// After the test framework, whose names the X headers' macros (None, Bool) would clobber.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The first call, with a null buffer, only fills size; the second writes the bytes.
Bytes ProfileBytes() {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  Bytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets the root window's profile property for the lifetime of the object.
class RootProfileProperty {
 public:
  // With no display, ok() is false and the destructor does nothing.
  explicit RootProfileProperty(const Bytes& bytes) : fDisplay(XOpenDisplay(nullptr)) {
    if (fDisplay == nullptr) return;
    fAtom = XInternAtom(fDisplay, "_ICC_PROFILE", False);
    // Format 8 makes each element one byte. XSync makes the server hold the property before
    // DisplayProfilePath reads it.
    XChangeProperty(fDisplay, DefaultRootWindow(fDisplay), fAtom, XA_CARDINAL, 8, PropModeReplace, bytes.data(),
                    static_cast<int>(bytes.size()));
    XSync(fDisplay, False);
  }
  ~RootProfileProperty() {
    if (fDisplay == nullptr) return;
    // Removed so later tests start with no profile on the root window.
    XDeleteProperty(fDisplay, DefaultRootWindow(fDisplay), fAtom);
    XCloseDisplay(fDisplay);
  }
  bool ok() const { return fDisplay != nullptr; }

 private:
  Display* fDisplay;
  Atom fAtom = None;
};

class DisplayProfileX11 : public ::testing::Test {
 protected:
  // A skip here also skips the test body. The members below are still made, and their destructors
  // undo them.
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
      GTEST_SKIP() << "no X display";
    }
  }
  orv::test::TempFolder root;
  // Points the cache into the temporary folder, where the expected path below lies.
  orv::test::ScopedEnv cache{"XDG_CACHE_HOME", root / "cache"};
};

TEST_F(DisplayProfileX11, RootWindowProfileIsCachedUnderItsOwnName) {
  const Bytes bytes = ProfileBytes();
  RootProfileProperty property(bytes);
  ASSERT_TRUE(property.ok());
  const std::string path = orv::DisplayProfilePath();
  EXPECT_EQ(path, root / "cache/orvelline/display.icc");
  // The cached file must hold exactly the bytes set on the root window.
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(DisplayProfileX11, MissingOrBrokenPropertyFallsBackToSrgb) {
  // With no property set, the result is the same path SrgbProfilePath gives.
  EXPECT_EQ(orv::DisplayProfilePath(), orv::SrgbProfilePath());
  // Two hundred identical bytes are not a profile, so the sRGB fallback must be used again.
  RootProfileProperty property(Bytes(200, 0x42));
  ASSERT_TRUE(property.ok());
  EXPECT_EQ(orv::DisplayProfilePath(), orv::SrgbProfilePath());
}

}  // namespace
