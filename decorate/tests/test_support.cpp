/*
 * Gives the tests frames of pixels, PNG files and a catalogue of their own. A global environment
 * creates the window harness and points the store path at an unused file before the first test.
 * Each catalogue test then makes an empty store in a scratch folder, opens it and adds pictures,
 * and closes the catalogue at the end. The catalogue and store path are shared by the whole
 * program, so tests must close one before opening another.
 */
#include "test_support.h"

#include <QImage>

#include "DecorateMgr.h"
#include "QVDecorate.h"
#include "test_paths.h"
#include "win32/resources.h"
#include "win32/wstring.h"

namespace decorate_test {

Frame::Frame(int w, int h, uint32_t argb) {
  EXPECT_TRUE(mallocFrame(f, w, h));
  fillFrame(f, argb);
}
Frame::~Frame() { freeFrame(f); }
uint32_t Frame::At(int x, int y) const { return reinterpret_cast<const uint32_t*>(f.bits + y * f.pitch)[x]; }
void Frame::Set(int x, int y, uint32_t argb) { reinterpret_cast<uint32_t*>(f.bits + y * f.pitch)[x] = argb; }

std::filesystem::path WritePng(const std::filesystem::path& path, int w, int h, uint32_t argb, uint32_t marker) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(argb);
  // A marker of 0 means none, so a transparent black marker cannot be asked for.
  if (marker) img.setPixel(0, 0, marker);
  EXPECT_TRUE(img.save(QString::fromStdString(path.string()), "PNG"));
  return path;
}

std::u16string U16(const std::filesystem::path& path) { return win32::FromUtf8(path.string()); }

win32::testing::UiHarness& Harness() {
  // Never deleted, so no destructor runs while the program is exiting.
  static auto* harness = new win32::testing::UiHarness;
  return *harness;
}

namespace {
// The harness before anything else, and every catalogue away from the
// default store beside the test program.
class DecorateEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Harness();
    SetDecorateStorePath((std::filesystem::temp_directory_path() / "decorate-tests-unused.dll").string());
  }
};
// The test framework takes ownership of the environment, and registering it here happens before
// main starts.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DecorateEnvironment);
}  // namespace

void CatalogueTest::SetUp() {
  QVDeinitializeDecorate();
  dir_ = testsupport::ScratchDir();
  store_ = dir_ / "QVDecorate2.dll";
  ASSERT_TRUE(win32::CreateResourceStore(store_.string()));
  SetDecorateStorePath(store_.string());
  ASSERT_EQ(QVInitializeDecorate(), 1);
}

void CatalogueTest::TearDown() { QVDeinitializeDecorate(); }

// Only a fresh start picks up a store file that was replaced on disk.
void CatalogueTest::Reopen() {
  QVDeinitializeDecorate();
  ASSERT_EQ(QVInitializeDecorate(), 1);
}

int CatalogueTest::AddPicture(int type, const char* name, uint32_t argb, const OrvoClipRect* rect, int w, int h,
                              uint32_t marker) {
  const std::u16string path = U16(WritePng(dir_ / name, w, h, argb, marker));
  return QVAddDecorate(static_cast<DecorateType>(type), path.c_str(), rect);
}

}  // namespace decorate_test
