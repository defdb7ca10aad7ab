// The template store: ids and names of saves, the list's record across
// reloads, damaged records, icons and their records, reorder, and the
// copies between templates and contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "Basekit.h"
#include "qvlog.h"
#include "template_fixture.h"

namespace {

constexpr int64_t kSecond = 10000000;
constexpr unsigned kListRecord = 0xFFFE;

std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : u"(null)"; }

std::filesystem::path WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::vector<unsigned char> AsBytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<unsigned char> Icon(int index) {
  CQVMemoryStream* s = OrvoGetTextEffectIcon(index);
  std::vector<unsigned char> bytes = Bytes(s);
  BKFreeMemoryStream(s);
  return bytes;
}

constexpr const char16_t* kGoodTag = u"Text Effect Template";

// One template block of a hand-made list record.
void Block(CQVMemoryStream& s, const char16_t* tag, const std::u16string& name, uint32_t id, int32_t iconId = -1,
           bool wholeContext = true) {
  char16_t tagField[21] = {};
  std::memcpy(tagField, tag, std::char_traits<char16_t>::length(tag) * 2);
  s.Write(tagField, 42);
  unsigned char entry[140] = {};
  std::memcpy(entry, name.data(), std::min<size_t>(name.size(), 64) * 2);
  std::memcpy(entry + 128, &id, 4);
  std::memcpy(entry + 132, &iconId, 4);
  std::memset(entry + 136, 0xAB, 4);  // a stale pointer: ignored
  s.Write(entry, 140);
  CTextEffectContext context;
  CQVMemoryStream record;
  context.WriteToStream(&record);
  s.Write(record.GetData(), wholeContext ? record.GetLength() : record.GetLength() / 2);
}

bool IsDefaultIcon(const std::vector<unsigned char>& b) {
  // A 525 x 300, 8-bit bitmap.
  auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  return b.size() > 54 && b[0] == 'B' && b[1] == 'M' && u32(18) == 525 && u32(22) == 300 && b[28] == 8;
}

TEST_F(TemplateStoreTest, SavesTakeIdsByRangeAndNamesKeep63Characters) {
  SaveDelivered(12);
  ASSERT_EQ(OrvoGetTextEffectCount(), 12);
  EXPECT_EQ(OrvoGetTextEffectID(11), 12u);

  QVSaveAsEffectTemplate(u"Mine", nullptr, preview_, 1);
  QVSaveAsEffectTemplate(nullptr, nullptr, preview_, 1);
  QVSaveAsEffectTemplate(u"Delivered", nullptr, preview_, 0);
  const std::u16string longName(70, u'x');
  QVSaveAsEffectTemplate(longName.c_str(), nullptr, preview_, 1);
  QVSaveAsEffectTemplate(u"ignored", nullptr, nullptr, 1);
  ASSERT_EQ(OrvoGetTextEffectCount(), 16);

  Reload();
  const struct {
    unsigned id;
    std::u16string name;
  } expected[] = {{0x80000001u, u"Mine"}, {0x80000002u, u"No name"}, {13u, u"Delivered"},
                  {0x80000003u, longName.substr(0, 63)}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(OrvoGetTextEffectID(12 + i), expected[i].id) << i;
    EXPECT_EQ(Text(OrvoGetTextEffectName(12 + i)), expected[i].name) << i;
    EXPECT_EQ(Text(OrvoGetTextEffectNameEx(expected[i].id)), expected[i].name) << i;
  }
  EXPECT_EQ(OrvoGetTextEffectName(16), nullptr);
  EXPECT_EQ(OrvoGetTextEffectName(-1), nullptr);
  EXPECT_EQ(OrvoGetTextEffectID(16), 0u);
  EXPECT_EQ(OrvoGetTextEffectNameEx(99), nullptr);

  OrvoUpdateTextEffectCaption(0, u"First");
  OrvoUpdateTextEffectCaptionEx(13, longName.c_str());
  OrvoUpdateTextEffectCaption(0, nullptr);
  OrvoUpdateTextEffectCaption(40, u"nowhere");
  OrvoUpdateTextEffectCaptionEx(77, u"nowhere");
  Reload();
  EXPECT_EQ(Text(OrvoGetTextEffectName(0)), u"First");
  EXPECT_EQ(Text(OrvoGetTextEffectNameEx(13)), longName.substr(0, 63));
}

TEST_F(TemplateStoreTest, SeventeenthSaveGrowsTheListAndAllReloadEqual) {
  std::vector<std::vector<unsigned char>> saved;
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(GetTextEffectMgr()->GetCapacity(), 16) << i;
    QVSetTextEffectCaption(Name(i).c_str(), preview_);
    QVSetRemainEffectIndex(i, preview_);
    QVSetExitEffectCustomVPos(i / 17.0, preview_);
    QVSaveAsEffectTemplate(Name(i).c_str(), nullptr, preview_, 1);
    saved.push_back(RecordOf(*preview_->Context()));
  }
  EXPECT_EQ(GetTextEffectMgr()->GetCapacity(), 32);
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 17);
  for (int i = 0; i < 17; ++i) {
    EXPECT_EQ(RecordOf(*GetTextEffectMgr()->Entry(i)->context), saved[size_t(i)]) << i;
    EXPECT_EQ(OrvoGetTextEffectID(i), 0x80000001u + unsigned(i));
  }
}

// Hand-made list records, each damaged in one way: the good templates are
// kept, the damaged file is kept beside the store, the user is told once,
// and what is saved afterwards lasts.
TEST_F(TemplateStoreTest, DamagedListsKeepTheGoodTemplatesAndACopyAndSavesLast) {
  const char16_t* good = kGoodTag;
  auto block = [](CQVMemoryStream& s, const char16_t* tag, const std::u16string& name, uint32_t id,
                  bool wholeContext = true) { Block(s, tag, name, id, -1, wholeContext); };
  const struct Case {
    const char* what;
    int count;
    std::function<void(CQVMemoryStream&)> blocks;
    int loaded;
    bool damaged;
  } cases[] = {
      {"whole", 2, [&](CQVMemoryStream& s) { block(s, good, u"a", 1), block(s, good, u"b", 2); }, 2, false},
      {"wrong second tag", 3,
       [&](CQVMemoryStream& s) { block(s, good, u"a", 1), block(s, u"Text Effect Templat", u"b", 2), block(s, good, u"c", 3); },
       1, true},
      // Read past the tag field if compared up to a NUL.
      {"tag without its end", 2,
       [&](CQVMemoryStream& s) { block(s, good, u"a", 1), block(s, u"Text Effect Template!", u"b", 2); }, 1, true},
      {"huge count", 0x7FFFFFFF, [&](CQVMemoryStream& s) { block(s, good, u"a", 1), block(s, good, u"b", 2); }, 2, true},
      {"negative count", -5, [&](CQVMemoryStream& s) { block(s, good, u"a", 1); }, 0, true},
      {"cut context", 3,
       [&](CQVMemoryStream& s) { block(s, good, u"a", 1), block(s, good, u"b", 2, false), block(s, good, u"c", 3); }, 1,
       true},
      {"name without end", 1, [&](CQVMemoryStream& s) { block(s, good, std::u16string(64, u'n'), 1); }, 1, false},
  };
  const std::string copyPrefix = std::string(kTextEffectStoreName) + ".damaged-";
  const auto icon = WriteFile(dir_ / "icon", "picture");
  std::vector<std::string> notices;
  qvlog::SetNoticeSink([&](const std::string& text) { notices.push_back(text); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notices.clear();
    for (const auto& old : testsupport::FilesStartingWith(dir_, copyPrefix)) std::filesystem::remove(old);
    CQVMemoryStream record;
    record.WriteDword(c.count);
    c.blocks(record);
    WriteRecord(0xFFFFFFFE, record);
    const std::string stored = ReadAll(store_);
    Reload();
    ASSERT_EQ(OrvoGetTextEffectCount(), c.loaded);
    EXPECT_FALSE(GetTextEffectMgr()->Damaged());
    EXPECT_LE(GetTextEffectMgr()->GetCapacity(), 16);
    if (c.loaded > 0) {
      EXPECT_EQ(Text(OrvoGetTextEffectName(0)).size(), c.what == std::string("name without end") ? 63u : 1u);
    }
    const auto copies = testsupport::FilesStartingWith(dir_, copyPrefix);
    if (c.damaged) {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(ReadAll(copies[0]), stored);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_NE(notices[0].find(copies[0].string()), std::string::npos) << notices[0];
    } else {
      EXPECT_TRUE(copies.empty());
      EXPECT_TRUE(notices.empty());
    }

    QVSaveAsEffectTemplate(u"new", icon.u16string().c_str(), preview_, 1);
    Reload();
    ASSERT_EQ(OrvoGetTextEffectCount(), c.loaded + 1);
    EXPECT_EQ(Text(OrvoGetTextEffectName(c.loaded)), u"new");
    EXPECT_EQ(Icon(c.loaded), AsBytes("picture"));
    EXPECT_EQ(notices.size(), c.damaged ? 1u : 0u);
  }
  qvlog::SetNoticeSink({});
}

TEST_F(TemplateStoreTest, IconsKeepRecordsOfTheirOwn) {
  const auto a = WriteFile(dir_ / "a.jpg", "picture A");
  const auto b = WriteFile(dir_ / "b.jpg", "picture B");
  const auto c = WriteFile(dir_ / "c.jpg", "picture C");
  const auto empty = WriteFile(dir_ / "empty.jpg", "");
  QVSaveAsEffectTemplate(u"one", a.u16string().c_str(), preview_, 0);
  QVSaveAsEffectTemplate(u"two", b.u16string().c_str(), preview_, 0);
  QVSaveAsEffectTemplate(u"plain", nullptr, preview_, 0);
  QVSaveAsEffectTemplate(u"missing", (dir_ / "none.jpg").u16string().c_str(), preview_, 0);
  QVSaveAsEffectTemplate(u"empty", empty.u16string().c_str(), preview_, 0);
  // User ids share their low 16 bits with delivered ones: 0x80000001 is 1.
  QVSaveAsEffectTemplate(u"user", c.u16string().c_str(), preview_, 1);
  ASSERT_EQ(OrvoGetTextEffectCount(), 6);
  Reload();

  EXPECT_EQ(Icon(0), AsBytes("picture A"));
  EXPECT_EQ(Icon(1), AsBytes("picture B"));
  EXPECT_EQ(Icon(5), AsBytes("picture C"));
  for (int i : {2, 3, 4}) EXPECT_TRUE(IsDefaultIcon(Icon(i))) << i;
  EXPECT_EQ(OrvoGetTextEffectIcon(6), nullptr);
  const int userRecord = GetTextEffectMgr()->Entry(5)->iconId;
  EXPECT_NE(userRecord, 1);
  EXPECT_NE(userRecord, 2);
  EXPECT_NE(userRecord, int(kListRecord));

  // An icon file that does not read leaves the icon; one that does
  // replaces it in its own record.
  OrvoUpdateTextEffectIcon(0, empty.u16string().c_str());
  OrvoUpdateTextEffectIconEx(1, (dir_ / "none.jpg").u16string().c_str());
  OrvoUpdateTextEffectIcon(2, nullptr);
  EXPECT_EQ(Icon(0), AsBytes("picture A"));
  EXPECT_TRUE(IsDefaultIcon(Icon(2)));
  OrvoUpdateTextEffectIconEx(0x80000001u, b.u16string().c_str());
  OrvoUpdateTextEffectIcon(2, c.u16string().c_str());
  Reload();
  EXPECT_EQ(Icon(5), AsBytes("picture B"));
  EXPECT_EQ(GetTextEffectMgr()->Entry(5)->iconId, userRecord);
  EXPECT_EQ(Icon(2), AsBytes("picture C"));
  EXPECT_EQ(Icon(0), AsBytes("picture A"));

  // Deleting empties the icon's record and leaves every other readable.
  OrvoDeleteTextEffect(0);
  OrvoDeleteTextEffect(17);
  EXPECT_EQ(Record(1).size(), 1u);
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 5);
  EXPECT_EQ(Text(OrvoGetTextEffectName(0)), u"two");
  EXPECT_EQ(Icon(0), AsBytes("picture B"));
  EXPECT_EQ(Icon(1), AsBytes("picture C"));
  EXPECT_EQ(Icon(4), AsBytes("picture B"));

  // A new template may take the freed record again, never a held one.
  QVSaveAsEffectTemplate(u"again", a.u16string().c_str(), preview_, 0);
  EXPECT_EQ(Icon(5), AsBytes("picture A"));
  EXPECT_EQ(Icon(0), AsBytes("picture B"));
}

// Older stores gave a user template the record of its id's low 16 bits,
// which a delivered template may hold too.
TEST_F(TemplateStoreTest, SharedIconRecordOutlivesOneOfItsTemplates) {
  CQVMemoryStream record;
  record.WriteDword(2);
  Block(record, kGoodTag, u"delivered", 1, 1);
  Block(record, kGoodTag, u"user", 0x80000001u, int32_t(0x80000001u));
  WriteRecord(0xFFFFFFFE, record);
  CQVMemoryStream picture(reinterpret_cast<const unsigned char*>("shared"), 6);
  WriteRecord(1, picture);
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 2);

  // A new icon for one of them moves it to a record of its own.
  OrvoUpdateTextEffectIconEx(0x80000001u, WriteFile(dir_ / "own.jpg", "own").u16string().c_str());
  EXPECT_EQ(Icon(0), AsBytes("shared"));
  EXPECT_EQ(Icon(1), AsBytes("own"));
  OrvoDeleteTextEffect(1);
  EXPECT_EQ(Icon(0), AsBytes("shared"));

  // Without the move, deleting either keeps the other's picture.
  WriteRecord(0xFFFFFFFE, record);
  Reload();
  OrvoDeleteTextEffect(0);
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 1);
  EXPECT_EQ(Icon(0), AsBytes("shared"));
}

// Another program's list over the same store, read before this one
// changes: every change applies to what is stored, so no template and no
// id is lost.
TEST_F(TemplateStoreTest, TwoProgramsChangingTheListKeepEachOthersTemplates) {
  CTextEffectMgr other(store_.string());
  SaveDelivered(1);  // id 1, which the other list has not read
  other.SaveAs(u"theirs", nullptr, preview_, 1);
  ASSERT_EQ(other.GetCount(), 2);
  EXPECT_EQ(other.GetID(1), kUserTemplateIdBase + 1);
  QVSaveAsEffectTemplate(u"mine", nullptr, preview_, 1);  // a new id, not theirs again
  other.Rename(0, u"first");
  QVBeginUpdateTextEffectOrder();
  for (unsigned id : {kUserTemplateIdBase + 2, 1u}) QVUpdateTextEffectOrder(id);  // "theirs" left out
  other.SaveAs(u"late", nullptr, preview_, 1);  // saved while the reorder is open here
  EXPECT_EQ(QVEndUpdateTextEffectOrder(), 1);
  Reload();
  std::vector<std::pair<std::u16string, unsigned>> list;
  for (int i = 0; i < OrvoGetTextEffectCount(); ++i) list.emplace_back(Text(OrvoGetTextEffectName(i)), OrvoGetTextEffectID(i));
  EXPECT_EQ(list, (std::vector<std::pair<std::u16string, unsigned>>{
                      {u"mine", kUserTemplateIdBase + 2}, {u"first", 1}, {u"late", kUserTemplateIdBase + 3}}));
}

TEST_F(TemplateStoreTest, ReorderPutsTheNewOrderInPlaceAtEnd) {
  SaveDelivered(4);
  QVSaveAsEffectTemplate(u"iconic", WriteFile(dir_ / "i.jpg", "icon").u16string().c_str(), preview_, 0);  // id 5

  // Without Begin, or with nothing placed, nothing changes.
  EXPECT_EQ(QVUpdateTextEffectOrder(1), 0);
  EXPECT_EQ(QVEndUpdateTextEffectOrder(), 0);
  QVBeginUpdateTextEffectOrder();
  EXPECT_EQ(QVEndUpdateTextEffectOrder(), 0);
  EXPECT_EQ(OrvoGetTextEffectCount(), 5);

  // Reversed, with one id twice and an unknown one.
  QVBeginUpdateTextEffectOrder();
  for (unsigned id : {5u, 4u, 4u, 3u, 99u, 2u, 1u}) EXPECT_EQ(QVUpdateTextEffectOrder(id), 1);
  EXPECT_EQ(OrvoGetTextEffectID(0), 1u);  // the live list waits for End
  EXPECT_EQ(QVEndUpdateTextEffectOrder(), 1);
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(OrvoGetTextEffectID(i), unsigned(5 - i));
  EXPECT_EQ(Icon(0), AsBytes("icon"));

  // Templates left out go, with their icons.
  QVBeginUpdateTextEffectOrder();
  QVUpdateTextEffectOrder(2);
  QVUpdateTextEffectOrder(3);
  EXPECT_EQ(QVEndUpdateTextEffectOrder(), 1);
  EXPECT_EQ(Record(5).size(), 1u);
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 2);
  EXPECT_EQ(OrvoGetTextEffectID(0), 2u);
  EXPECT_EQ(OrvoGetTextEffectID(1), 3u);
  EXPECT_EQ(GetTextEffectMgr()->Entry(0)->context->GetEntranceDuration(), 2000000);

  // Another change between Begin and End drops the open reorder.
  QVBeginUpdateTextEffectOrder();
  QVUpdateTextEffectOrder(3);
  OrvoUpdateTextEffectCaption(0, u"renamed");
  EXPECT_EQ(QVUpdateTextEffectOrder(2), 0);
  EXPECT_EQ(QVEndUpdateTextEffectOrder(), 0);
  EXPECT_EQ(OrvoGetTextEffectCount(), 2);
  EXPECT_EQ(OrvoGetTextEffectID(0), 2u);
}

TEST_F(TemplateStoreTest, CopiesBetweenTemplatesAndContexts) {
  CTextEffectContext& live = *preview_->Context();
  QVSetTextEffectSynchronousType(SynchronousType::Stretch, preview_);
  QVSetEntranceEffectIndex(5, preview_);
  QVSetEntranceEffectDuration(2 * kSecond, preview_);
  QVSetExitEffectDirection(TextDirection::Bottom, preview_);
  QVSetTextEffectCaption(u"template caption", preview_);
  QVSaveAsEffectTemplate(u"saved", nullptr, preview_, 1);
  const std::vector<unsigned char> saved = RecordOf(live);

  // Onto a preview: the preview keeps its caption, font and track times.
  tagOrvoFont font{};
  font.size = 40;
  font.color = 0xFF00FF00;
  QVSetTextEffectFont(&font, preview_);
  QVSetTextEffectCaption(u"mine", preview_);
  QVSetTextEffectSynchronousType(SynchronousType::Truncated, preview_);
  QVSetEntranceEffectIndex(1, preview_);
  QVSetEntranceEffectDuration(kSecond, preview_);
  live.SetTrackStart(7);
  live.SetTrackLength(8);
  EXPECT_EQ(preview_->LoopLength(), 3 * kSecond);
  QVCopyFromEffectTemplate(0, preview_);
  EXPECT_EQ(Text(QVGetTextEffectCaption(preview_)), u"mine");
  tagOrvoFont out{};
  QVGetTextEffectFont(&out, preview_);
  EXPECT_EQ(out.size, 40);
  EXPECT_EQ(live.GetTrackStart(), 7);
  EXPECT_EQ(live.GetTrackLength(), 8);
  EXPECT_EQ(QVGetTextEffectSynchronousType(preview_), SynchronousType::Stretch);
  EXPECT_EQ(QVGetEntranceEffectIndex(preview_), 5);
  EXPECT_EQ(QVGetExitEffectDirection(preview_), TextDirection::Bottom);
  EXPECT_EQ(preview_->LoopLength(), 4 * kSecond);

  // By id, out of range and null do nothing.
  QVSetEntranceEffectIndex(1, preview_);
  QVCopyFromEffectTemplate(3, preview_);
  QVCopyFromEffectTemplateExEx(12345, preview_);
  QVCopyFromEffectTemplate(0, nullptr);
  EXPECT_EQ(QVGetEntranceEffectIndex(preview_), 1);
  QVCopyFromEffectTemplateExEx(0x80000001u, preview_);
  EXPECT_EQ(QVGetEntranceEffectIndex(preview_), 5);

  // Onto a bare context: synchronisation and selection stay too.
  CTextEffectContext* bare = TFMallocTextEffectContext();
  bare->SetSynchronousType(SynchronousType::Loop);
  bare->SetSelected(true);
  bare->SetTrackStart(11);
  QVCopyFromEffectTemplateEx(0x80000001u, bare);
  QVCopyFromEffectTemplateEx(0x80000001u, nullptr);
  EXPECT_EQ(bare->GetSynchronousType(), SynchronousType::Loop);
  EXPECT_TRUE(bare->GetSelected());
  EXPECT_EQ(bare->GetTrackStart(), 11);
  EXPECT_EQ(Text(bare->GetEffectCaption()), u"Input Text");
  EXPECT_EQ(bare->GetEntranceIndex(), 5);
  EXPECT_EQ(bare->GetEntranceDuration(), 2 * kSecond);
  TFFreeTextEffectContext(bare);

  // Update-to takes the preview's settings whole, caption included.
  QVUpdateToEffectTemplateEx(0x80000001u, preview_);
  QVUpdateToEffectTemplate(9, preview_);
  Reload();
  EXPECT_EQ(RecordOf(*GetTextEffectMgr()->Entry(0)->context), RecordOf(live));
  EXPECT_NE(RecordOf(live), saved);
}

// Icons, renames and deletes of two programs on one store.
TEST_F(TemplateStoreTest, TwoProgramsKeepEachOthersIconsAndNames) {
  CTextEffectMgr other(store_.string());  // opened before any of our saves
  QVSaveAsEffectTemplate(u"ours", WriteFile(dir_ / "x.jpg", "ours").u16string().c_str(), preview_, 1);
  other.SaveAs(u"theirs", WriteFile(dir_ / "y.jpg", "theirs").u16string().c_str(), preview_, 1);
  ASSERT_EQ(other.GetCount(), 2);
  EXPECT_EQ(other.GetID(1), 0x80000002u);
  EXPECT_NE(other.Entry(1)->iconId, GetTextEffectMgr()->Entry(0)->iconId);

  OrvoUpdateTextEffectCaption(0, u"ours renamed");
  ASSERT_EQ(OrvoGetTextEffectCount(), 2);
  EXPECT_EQ(Icon(0), AsBytes("ours"));
  EXPECT_EQ(Icon(1), AsBytes("theirs"));

  // A template the other program deleted meanwhile is not deleted twice.
  other.SaveAs(u"late", nullptr, preview_, 1);
  other.Delete(other.IndexOfID(0x80000001u));
  OrvoDeleteTextEffect(0);  // ours still shows it first
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 2);
  EXPECT_EQ(OrvoGetTextEffectID(0), 0x80000002u);
  EXPECT_EQ(OrvoGetTextEffectID(1), 0x80000003u);
  EXPECT_EQ(Icon(0), AsBytes("theirs"));

  // The store removed by hand: our list is written anew, not dropped.
  std::filesystem::remove(store_);
  OrvoUpdateTextEffectCaption(1, u"kept");
  Reload();
  ASSERT_EQ(OrvoGetTextEffectCount(), 2);
  EXPECT_EQ(Text(OrvoGetTextEffectName(1)), u"kept");
}

TEST_F(TemplateStoreTest, ShutdownDropsTheListAndTheNextCallReadsTheStore) {
  SaveDelivered(2);
  OrvoDeinitializeTextEffect();
  EXPECT_EQ(OrvoGetTextEffectCount(), 2);

  // Someone else rewrote the store meanwhile: the next list is read anew.
  CQVMemoryStream empty;
  empty.WriteDword(0);
  WriteRecord(0xFFFFFFFE, empty);
  EXPECT_EQ(OrvoGetTextEffectCount(), 2);
  OrvoDeinitializeTextEffect();
  EXPECT_EQ(OrvoGetTextEffectCount(), 0);
}

TEST(TextEffectDefaultStore, HoldsDeliveredTemplatesWithIcons) {
  OrvoDeinitializeTextEffect();
  const std::filesystem::path dir = testsupport::ScratchDir();
  const std::filesystem::path copy = dir / kTextEffectStoreName;
  std::filesystem::copy_file(QV_DEFAULT_TEXTEFFECT_STORE, copy);
  SetTextEffectStorePath(copy.string());
  const int count = OrvoGetTextEffectCount();
  EXPECT_GE(count, 4);
  EXPECT_FALSE(GetTextEffectMgr()->Damaged());
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(OrvoGetTextEffectID(i), unsigned(i + 1));
    EXPECT_NE(Text(OrvoGetTextEffectName(i)), u"");
    const std::vector<unsigned char> icon = Icon(i);
    // A JPG of its own, not the default bitmap.
    ASSERT_GT(icon.size(), 3u) << i;
    EXPECT_EQ(icon[0], 0xFF);
    EXPECT_EQ(icon[1], 0xD8);
  }
  // The built-in picture of templates without an icon, to look at.
  CQVMemoryStream fallback;
  ASSERT_TRUE(LoadDefaultTemplateIcon(&fallback));
  EXPECT_TRUE(IsDefaultIcon(Bytes(&fallback)));
  std::filesystem::create_directories(QV_CONTACT_SHEET_DIR);
  fallback.SaveToFile(win32::FromUtf8(std::string(QV_CONTACT_SHEET_DIR) + "/texteffect-default-icon.bmp").c_str());
  OrvoDeinitializeTextEffect();
  SetTextEffectStorePath("");
}

}  // namespace
