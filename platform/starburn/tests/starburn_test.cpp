// The kit over libburn: pseudo-drives from the environment only, an image
// tree read back after a peek, a written image verified, and a block
// changed after writing found by the verifier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "starburn/StarBurn.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, because the iterator
// over a failed stream already equals the end iterator.
std::vector<char> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Byte i is seed + i * 7 cut to eight bits, so seed 1 gives 1, 8, 15 and so on. The content is the
// same on every run and differs between the two seeds used here.
void WriteFile(const fs::path& p, size_t size, char seed) {
  std::ofstream out(p, std::ios::binary);
  for (size_t i = 0; i < size; ++i) out.put(static_cast<char>(seed + i * 7));
}

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::ScratchDir();
    drive_ = dir_ / "drive.img";
    fs::create_directories(dir_ / "src" / "sub");
    WriteFile(dir_ / "src" / "a.bin", 300000, 1);
    WriteFile(dir_ / "src" / "sub" / "b.bin", 5000, 9);
    // A relative path and a missing leading slash are not drives.
    std::string env = "relative/drive:" + drive_.string();
    setenv("QVBURNER_TEST_DRIVES", env.c_str(), 1);
    starburn::SetFixedTime(1797403445);
    // A fatal failure here skips the test body, but TearDown still runs, so the environment
    // variable and the fixed time are undone either way.
    ASSERT_EQ(StarBurn_UpStartEx(&error_), EN_SUCCESS) << error_.text;
  }
  void TearDown() override {
    StarBurn_DownShut();
    unsetenv("QVBURNER_TEST_DRIVES");
    starburn::SetFixedTime(std::nullopt);
  }

  // Uses EXPECT because ASSERT needs a function returning void; a failed step is recorded and the
  // handle is still returned. The calling test has to destroy the tree.
  void* BuiltTree() {
    void* tree = nullptr;
    EXPECT_EQ(StarBurn_ISO9660FileTree_Create(&tree, &error_, nullptr, nullptr, TRUE), EN_SUCCESS);
    EXPECT_EQ(StarBurn_ISO9660FileTree_Add(tree, &error_, (dir_ / "src").c_str()), EN_SUCCESS) << error_.text;
    EXPECT_EQ(StarBurn_ISO9660FileTree_BuildImage(tree, &error_, 0, "LBL", "P", "A"), EN_SUCCESS) << error_.text;
    return tree;
  }

  // Reads from the tree's current position and does not rewind, so a tree that was read before
  // needs SeekToBegin first. The last request is cut to the bytes that remain.
  std::vector<char> ReadTree(void* tree, size_t chunk) {
    std::vector<char> image(StarBurn_ISO9660FileTree_GetSizeInUCHARs(tree));
    size_t at = 0;
    while (at < image.size()) {
      ULONG n = 0;
      ULONG want = static_cast<ULONG>(std::min(chunk, image.size() - at));
      EXPECT_EQ(StarBurn_ISO9660FileTree_Read(tree, &error_, image.data() + at, want, &n), EN_SUCCESS);
      // A read that delivers nothing would otherwise repeat for ever; the size check after the
      // loop then reports the shortfall.
      if (n == 0) break;
      at += n;
    }
    EXPECT_EQ(at, image.size());
    return image;
  }

  fs::path dir_, drive_;
  STARBURN_ERROR error_;
};

TEST_F(KitTest, OnlyAbsolutePseudoDrivesAreListedAndWritable) {
  auto all = starburn::DeviceNames();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), drive_.string());
  for (const auto& n : all) EXPECT_NE(n, "relative/drive");
  auto writable = starburn::WritableDeviceNames();
  ASSERT_FALSE(writable.empty());
  EXPECT_EQ(writable.back(), drive_.string());

  void* g = nullptr;
  // The path is absolute but was not listed in the environment variable, so it must be refused,
  // leaving a null handle and creating no file.
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_CreateEx(&g, &error_, nullptr, nullptr, (dir_ / "other.img").c_str(), 0, 1),
            EN_DEVICE_OPEN_FAILED);
  EXPECT_EQ(g, nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "other.img"));
}

TEST_F(KitTest, SeekingBackAfterAPeekReadsTheSameImage) {
  void* tree = BuiltTree();
  EXPECT_EQ(StarBurn_ISO9660FileTree_GetDepth(tree), 3u);
  auto whole = ReadTree(tree, 1 << 20);
  ASSERT_EQ(StarBurn_ISO9660FileTree_SeekToBegin(tree, &error_), EN_SUCCESS);
  char peek[65536];
  ULONG n = 0;
  ASSERT_EQ(StarBurn_ISO9660FileTree_Read(tree, &error_, peek, sizeof(peek), &n), EN_SUCCESS);
  // Without this second rewind the next ReadTree would begin after the peeked bytes and come up
  // short.
  ASSERT_EQ(StarBurn_ISO9660FileTree_SeekToBegin(tree, &error_), EN_SUCCESS);
  EXPECT_EQ(ReadTree(tree, 4096), whole);
  StarBurn_ISO9660FileTree_Destroy(tree);
}

TEST_F(KitTest, WrittenTreeEqualsTheImageAndAChangedBlockFailsVerify) {
  void* tree = BuiltTree();
  auto image = ReadTree(tree, 65536);
  void* g = nullptr;
  ASSERT_EQ(StarBurn_CdvdBurnerGrabber_CreateEx(&g, &error_, nullptr, nullptr, drive_.c_str(), 160, 0), EN_SUCCESS)
      << error_.text;
  LONG type = 0;
  ASSERT_EQ(StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(g, &error_, &type), EN_SUCCESS);
  EXPECT_EQ(type, DISC_TYPE_DVDRAM);
  BOOL tao = 0, sao = 0, pq = 0, raw = 0;
  ASSERT_EQ(StarBurn_CdvdBurnerGrabber_ProbeSupportedWriteModes(g, &error_, &tao, &sao, &pq, &raw), EN_SUCCESS);
  EXPECT_TRUE(sao);
  EXPECT_FALSE(raw);
  // ReadTree has left the tree at its end and nothing rewinds it here, so the comparison below
  // also shows that writing starts from the first byte.
  ASSERT_EQ(StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromTree(g, &error_, tree), EN_SUCCESS) << error_.text;
  EXPECT_EQ(ReadAll(drive_), image);
  LONG bad = 0;
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_VerifyTree(g, &error_, tree, &bad), EN_SUCCESS) << error_.text;
  {
    // Opening with both in and out keeps the existing content, where out alone would truncate it.
    // The inner scope closes the stream, which flushes the byte before the verifier reads the
    // file.
    std::fstream f(drive_, std::ios::binary | std::ios::in | std::ios::out);
    // Offset 20 * 2048 + 5 = 40965 is byte 5 of block 20, counting from zero, hence the expected
    // bad block of 20.
    f.seekp(20 * 2048 + 5);
    f.put('\x7f');
  }
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_VerifyTree(g, &error_, tree, &bad), EN_VERIFY_MISMATCH);
  EXPECT_EQ(bad, 20);
  StarBurn_CdvdBurnerGrabber_Release(g);
  StarBurn_ISO9660FileTree_Destroy(tree);
}

}  // namespace
