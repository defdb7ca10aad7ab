/*
 * Checks the clip list through its public calls and through the text notices that an attached
 * observer records. The editing tests fill it with one-letter items, so the order reads as a
 * string, then compare order and notices after a call. Reading the observer's log empties it, so
 * call order matters: an unread notice would turn up in the next comparison. List and observer are
 * linked from both sides, so either may be destroyed first.
 */
#include <gtest/gtest.h>

#include "fake_items.h"

namespace {

void Select(CClipList& list, std::initializer_list<int> positions) {
  for (int p : positions) list.SetSelected(p, true);
}

std::string Hex(const CQVMemoryStream& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep both digits within 0 to 15; a signed byte of 0x80 or more would give a
  // negative index.
  auto* p = static_cast<const unsigned char*>(s.GetData());
  for (int i = 0; i < s.GetLength(); ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

}  // namespace

TEST(ClipList, ListStartRecordIsTheTagWithItsNul) {
  FakeList list;
  CQVMemoryStream s;
  ASSERT_TRUE(list.WriteToStream(&s));
  EXPECT_EQ(Hex(s), "4C006900730074002000530074006100720074000000");
  EXPECT_FALSE(list.WriteToStream(nullptr));
  EXPECT_FALSE(list.ReadFromStream(nullptr));
  // Writing left the position behind the record. Ten characters and a NUL at two bytes each make
  // 22.
  s.Seek(0, QVSeekBegin);
  EXPECT_TRUE(list.ReadFromStream(&s));
  EXPECT_EQ(s.Tell(), 22);

  auto* bytes = static_cast<unsigned char*>(s.GetData());
  CQVMemoryStream changed(bytes, 22);
  static_cast<unsigned char*>(changed.GetData())[8] = 'T';  // "LisT Start"
  EXPECT_FALSE(list.ReadFromStream(&changed));
  EXPECT_EQ(changed.Tell(), 0);
  CQVMemoryStream shortOne(bytes, 21);
  EXPECT_FALSE(list.ReadFromStream(&shortOne));
}

TEST(ClipList, MovedSelected) {
  // The target is a gap in the old order, not a final index. In the first case B and D leave A C E
  // and go in before old position 4, the E, giving ACBDE. The notice packs the range touched,
  // lower end in the high half: moving 3 and 4 to 0 reports 0 and 4. Target 99 is cut to the
  // count, 5.
  struct Case {
    std::string start;
    std::initializer_list<int> selected;
    int target;
    std::string result;
    std::vector<std::string> notices;
  } cases[] = {
      {"ABCDE", {1, 3}, 4, "ACBDE", {"notice 103 0 " + std::to_string((1LL << 32) | 4)}},
      {"ABCD", {1, 2}, 2, "ABCD", {"notice 103 0 " + std::to_string((1LL << 32) | 2)}},
      {"ABCDE", {}, 2, "ABCDE", {}},
      {"ABCDE", {3, 4}, 0, "DEABC", {"notice 103 0 " + std::to_string(4)}},
      {"ABCDE", {0}, 99, "BCDEA", {"notice 103 0 " + std::to_string(5)}},
  };
  for (const Case& c : cases) {
    FakeList list;
    AddNamed(list, c.start);
    Select(list, c.selected);
    RecordingObserver obs;
    list.AddObserver(&obs);
    obs.AddSubject(&list);
    list.MovedSelected(c.target);
    EXPECT_EQ(list.Names(), c.result) << c.start << " to " << c.target;
    EXPECT_EQ(obs.Take(), c.notices) << c.start << " to " << c.target;
  }
}

TEST(ClipList, MoveExchangeDeleteAndUpdate) {
  FakeList list;
  AddNamed(list, "ABCDE");
  RecordingObserver obs;
  list.AddObserver(&obs);
  obs.AddSubject(&list);

  // Here the target is a final index, so 10 is cut to 4, the last place, not to the count.
  list.MoveClip(0, 10);
  EXPECT_EQ(list.Names(), "BCDEA");
  list.MoveClip(2, 2);
  list.MoveClip(-1, 2);
  EXPECT_EQ(obs.Take(), std::vector<std::string>{"notice 103 0 " + std::to_string(4)});

  // An exchange with itself is still announced, unlike a move to the same place.
  list.ExchangeObject(1, 1);
  list.ExchangeObject(0, 4);
  EXPECT_EQ(list.Names(), "ACDEB");
  EXPECT_EQ(obs.Take(), (std::vector<std::string>{"notice 105 0 " + std::to_string((1LL << 32) | 1),
                                                   "notice 105 0 " + std::to_string(4)}));

  const int before = FakeItem::alive;
  Select(list, {1, 3});
  list.DeleteSelected();
  EXPECT_EQ(list.Names(), "ADB");
  EXPECT_EQ(FakeItem::alive, before - 2);
  EXPECT_EQ(obs.Take(), std::vector<std::string>{"notice 104 1 0"});
  list.DeleteSelected();  // nothing selected: no notice
  EXPECT_TRUE(obs.Take().empty());

  list.SetSelected(1, true);
  auto* fresh = new FakeItem("X");
  EXPECT_EQ(list.UpdateObject(1, fresh), 1);
  EXPECT_EQ(list.Names(), "AXB");
  EXPECT_TRUE(list.GetSelected(1));
  EXPECT_EQ(obs.Take(), std::vector<std::string>{"notice 108 1 0"});
  // The list takes over a new item only for a valid index. This one is on the stack, so the list
  // must never delete it.
  FakeItem outside("Y");
  EXPECT_EQ(list.UpdateObject(7, &outside), 7);  // stays the caller's
  EXPECT_TRUE(obs.Take().empty());

  WCHAR name[] = u"P";
  EXPECT_EQ(list.UpdateFile(9, name, nullptr), 9);
  EXPECT_EQ(list.Names(), "AXB");

  EXPECT_EQ(list.GetSelectIndex(nullptr), 1);
  int last = 0;
  list.SetSelected(2, true);
  EXPECT_EQ(list.GetSelectIndex(&last), 1);
  EXPECT_EQ(last, 2);
  // The result tells whether any selection changed, so the second call returns false.
  EXPECT_TRUE(list.SelectedAll(false));
  EXPECT_FALSE(list.SelectedAll(false));
  EXPECT_EQ(list.GetSelectedObject(), nullptr);
  EXPECT_EQ(list.GetNextObject(list.GetObjectW(0)), list.GetObjectW(1));
  EXPECT_EQ(list.GetPrevousObject(list.GetObjectW(0)), nullptr);
  EXPECT_TRUE(list.CheckItemExist(list.GetObjectW(2)));
  EXPECT_FALSE(list.CheckItemExist(&outside));

  list.Clear(true);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(obs.Take(), std::vector<std::string>{"notice 110 0 0"});
}

TEST(ClipList, ObserversAreCappedUniqueAndUnhookBothWays) {
  std::vector<std::unique_ptr<RecordingObserver>> observers(257);
  auto list = std::make_unique<FakeList>();
  for (auto& o : observers) {
    o = std::make_unique<RecordingObserver>();
    list->AddObserver(o.get());
    // The last of the 257 finds the list full and slot 255 taken by another, so it gets no link to
    // a list that does not know it.
    if (list->GetObserverCount() == 256 && list->GetObserverObject(255) != o.get()) continue;  // refused
    o->AddSubject(list.get());
  }
  list->AddObserver(observers[0].get());
  EXPECT_EQ(list->GetObserverCount(), 256);
  EXPECT_EQ(list->GetObserverObject(255), observers[255].get());
  EXPECT_EQ(list->GetObserverObject(256), nullptr);

  observers[3].reset();  // a destroyed observer leaves the list
  EXPECT_EQ(list->GetObserverCount(), 255);
  EXPECT_EQ(list->GetObserverObject(3), observers[4].get());

  list.reset();  // a destroyed list tells its observers
  EXPECT_EQ(observers[0]->GetSubjectCount(), 0);
}

TEST(ClipList, IteratorWalksUpToTheEndOrCount) {
  FakeList list;
  COrvoIterator* it = list.CreateIterator();
  EXPECT_EQ(list.CreateIterator(), it);
  it->First(0);
  EXPECT_FALSE(it->IsDone(-1));
  AddNamed(list, "ABCDE");
  std::string seen;
  // IsDone is true while there is a current item, so it serves as the loop condition. Its argument
  // limits the walk: -1 means no limit, 2 stops after A and B.
  for (it->First(0); it->IsDone(-1); it->Next()) seen += static_cast<FakeItem*>(it->CurrentObject())->Name();
  EXPECT_EQ(seen, "ABCDE");
  seen.clear();
  for (it->First(0); it->IsDone(2); it->Next()) seen += static_cast<FakeItem*>(it->CurrentObject())->Name();
  EXPECT_EQ(seen, "AB");
}
