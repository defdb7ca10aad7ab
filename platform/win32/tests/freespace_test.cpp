#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdlib>

#include "test_paths.h"
#include "win32/freespace.h"
#include "win32/wstring.h"

TEST(FreeSpace, MeasuresTheNearestExistingFolder) {
  const auto dir = testsupport::ScratchDir();
  struct statvfs st {};
  ASSERT_EQ(statvfs(dir.c_str(), &st), 0);
  const ULONGLONG total = static_cast<ULONGLONG>(st.f_blocks) * st.f_frsize;

  // A folder that is still to be made is measured on its parent's volume.
  const std::u16string missing = win32::FromUtf8((dir / "not" / "yet" / "there.iso").string());
  ULARGE_INTEGER avail{}, size{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(missing.c_str(), &avail, &size, &free));
  EXPECT_EQ(size.QuadPart, total);
  EXPECT_GT(avail.QuadPart, 0u);
  EXPECT_LE(avail.QuadPart, free.QuadPart);
  EXPECT_TRUE(GetDiskFreeSpaceExW(u"relative/missing", nullptr, nullptr, nullptr));

  // A file is measured on its own volume, as the image writer asks.
  const std::u16string throughFile = win32::FromUtf8((dir / "f").string());
  std::FILE* f = std::fopen((dir / "f").c_str(), "w");
  std::fclose(f);
  EXPECT_TRUE(GetDiskFreeSpaceExW(throughFile.c_str(), &avail, nullptr, nullptr));
}

TEST(FreeSpace, TestsCanStageAFullDisk) {
  const testsupport::ScopedEnv fullDisk("QV_FREE_SPACE_BYTES", "4096");
  ULARGE_INTEGER avail{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExW(u"/", &avail, nullptr, &free));
  EXPECT_EQ(avail.QuadPart, 4096u);
  EXPECT_EQ(free.QuadPart, 4096u);
}
