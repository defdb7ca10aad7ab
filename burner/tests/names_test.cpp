// New names of colliding image entries.
#include <gtest/gtest.h>

#include <ctime>

#include "BurnerNames.h"
#include "burner_fixture.h"

namespace {

TEST(BurnerNames, Iso9660NamesTakeTheCounterBeforeTheExtension) {
  struct Case {
    const char* name;
    int counter;
    const char* renamed;
  } cases[] = {
      {"REPORT.TXT;1", 1, "REPORT1.TXT;1"},
      {"PHOTOGRAPH.JPG;1", 2, "PHOTOGR2.JPG;1"},     // a name part over 8 is cut to 7
      {"PHOTOGRA.JPG;1", 3, "PHOTOGRA3.JPG;1"},      // 8 stays
      {"README", 4, "README4"},
      {"A", 5, "A05"},                               // padded to two characters first
      {"ARCHIVE.BACKUP;1", 6, "ARCHIVE6;1"},  // a dot too far back is not an extension
  };
  for (const auto& c : cases) EXPECT_EQ(burner::RenameIso9660(c.name, c.counter), c.renamed) << c.name;
}

TEST(BurnerNames, JolietNamesTakeTheLocalTimeWithBlanksAndColonsReplaced) {
  const time_t t = burnertest::FixedTestTime();
  EXPECT_EQ(burner::RenameJoliet(u"Holiday.jpg", t), u"Holiday_Wed_Dec_16_06_44_05_2026_.jpg");
  // Without an extension the time's newline is dropped rather than replaced.
  EXPECT_EQ(burner::RenameJoliet(u"Holiday", t), u"Holiday_Wed_Dec_16_06_44_05_2026");
  EXPECT_EQ(burner::RenameJoliet(u"clip.mp4;1", t), u"clip_Wed_Dec_16_06_44_05_2026_.mp4;1");
}

}  // namespace
