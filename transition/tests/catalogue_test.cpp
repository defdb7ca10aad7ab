#include "TransitionCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/d3dtransitions.h"
#include "render_checks.h"
#include "win32/wstring.h"

namespace {

std::string Name(const TransitionEntry& row) { return win32::ToUtf8(row.name); }

TEST(TransitionCatalogue, HoldsTheTwoHundredAndNineteenIdsOnceEach) {
  const auto table = TransitionTable();
  ASSERT_EQ(table.size(), 219u);
  std::set<int32_t> ids;
  int pixel = 0, drawn = 0;
  std::set<int32_t> threeD;
  for (const TransitionEntry& row : table) {
    EXPECT_TRUE(ids.insert(row.id).second) << "repeated id " << row.id;
    pixel += row.id >= 0 && row.id <= 99;
    drawn += row.id >= 200 && row.id <= 315;
    if (row.id >= 400) threeD.insert(row.id);
  }
  EXPECT_EQ(pixel, 100);
  EXPECT_EQ(drawn, 112);
  EXPECT_EQ(threeD, (std::set<int32_t>{400, 401, 4000, 4002, 403, 404, 405}));
  for (int32_t absent : {244, 245, 268, 269}) EXPECT_EQ(FindTransition(absent), nullptr) << absent;
}

TEST(TransitionCatalogue, NamesAndOrderAreTheCataloguesOwn) {
  const auto table = TransitionTable();
  const struct {
    size_t index;
    int32_t id;
    const char* name;
  } rows[] = {
      {0, 0, "None"},
      {4, 6, "Up"},
      {7, 4, "Fade Down"},
      {9, 10, "Fade Left "},
      {85, 85, "alpha Interlace"},
      {100, 200, "Slide Left to Right "},
      {117, 217, "Slide Corner(upright) Crush In "},
      {144, 246, "Page"},
      {211, 315, "Fan Open from top -2 pass"},
      {214, 4000, "3D Rotate Dbl"},
      {218, 405, "3D Water Wave"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(table[r.index].id, r.id) << r.index;
    EXPECT_EQ(Name(table[r.index]), r.name) << r.index;
  }
  // Exactly three names end in a blank.
  std::set<int32_t> trailing;
  for (const TransitionEntry& row : table)
    if (Name(row).back() == ' ') trailing.insert(row.id);
  EXPECT_EQ(trailing, (std::set<int32_t>{10, 200, 217}));
}

TEST(TransitionCatalogue, TheBuiltFamiliesHaveRegisteredEveryRow) {
  std::set<int32_t> rendered;
  for (const TransitionEntry& row : TransitionTable())
    if (row.render) rendered.insert(row.id);
  std::set<int32_t> expected;
  for (int id = 0; id <= 99; ++id) expected.insert(id);
  for (int id = 200; id <= 243; ++id) expected.insert(id);
  for (int id = 246; id <= 267; ++id) expected.insert(id);
  for (int id = 270; id <= 315; ++id) expected.insert(id);
  for (const D3DTransitionRow& row : kD3DTransitionRows) expected.insert(row.id);
  EXPECT_EQ(rendered, expected);
  // A row is registered once; unknown ids are not taken.
  EXPECT_FALSE(RegisterTransitionRenderer(3, RenderNone));
  EXPECT_FALSE(RegisterTransitionRenderer(244, RenderNone));
  EXPECT_EQ(FindTransition(244), nullptr);
}

TEST(TransitionCatalogue, EveryDrawnRowShowsAAtTheStartAndBAtTheEnd) {
  // Rows whose own geometry keeps them from a whole frame at one end; their
  // own tests hold them there. At the start: the soft bands of the Smooth
  // wipes already stand in the frame, as do the streams' ragged fronts and
  // the speckles of "Dissolve Down"; the bars over B keep B in the few
  // rows their eleven bands leave out; A's shrinking rectangles leave B
  // in the frame's last column; the stepped grids open
  // with their first line; the fading zoom starts from A enlarged. At the
  // end: B's growing rectangles leave A there; the Smooth diagonal wipes
  // may keep their band's last lines in the corner B took last. The interlaces
  // leave the last column of alternate bands on the other picture at both
  // ends.
  const std::set<int32_t> smoothDiagonals = {35, 38, 41, 44, 47, 50, 53, 56};
  std::set<int32_t> notAAtStart = {5,  8,  11, 14,  17,  20,  23,  26,  29,  32,  59,  62,  65,  68,
                                   71, 74, 77, 80,  81,  85,  97,  229, 270, 273, 300, 303, 304, 305, 306};
  std::set<int32_t> notBAtEnd = {85, 86, 301};
  notAAtStart.insert(smoothDiagonals.begin(), smoothDiagonals.end());
  notBAtEnd.insert(smoothDiagonals.begin(), smoothDiagonals.end());
  TestFrame a = PictureA(96, 54), b = PictureB(96, 54), out(96, 54);
  for (int32_t id : BuiltRows(0, 399)) {
    ASSERT_TRUE(RenderRow(id, a, b, out, kTestDuration)) << id;
    if (!notBAtEnd.count(id)) {
      EXPECT_LE(LargestByteDifference(out, b), 1) << id;
    }
    ASSERT_TRUE(RenderRow(id, a, b, out, 0)) << id;
    if (!notAAtStart.count(id)) {
      EXPECT_LE(LargestByteDifference(out, a), 1) << id;
    }
  }
}

// Every row draws opaque pixels all through (the fast blend of two opaque
// bytes gives 254) and leaves its inputs as they were, on an even and an
// odd frame size; the rows run in
// slices so that the slices share the machine's cores. Left out: the two
// rows that shrink A to nothing and grow B from nothing over transparent
// black, and the rippled crossfade, whose blended alpha is its own.
struct OpaqueSlice {
  int w, h;
  size_t first;  // rows first .. first + kOpaqueSliceRows - 1 of the table
};

constexpr size_t kOpaqueSliceRows = 28;

class EveryRowIsOpaque : public ::testing::TestWithParam<OpaqueSlice> {};

TEST_P(EveryRowIsOpaque, AtTwentyOnePositions) {
  const auto [w, h, first] = GetParam();
  const std::set<int32_t> leftOut = {302, 307, 405};
  const auto table = TransitionTable();
  TestFrame a = PictureA(w, h), b = PictureB(w, h), out(w, h);
  // Production keeps a held picture in its frame from one transition frame
  // to the next: no row may write into its inputs.
  const std::vector<uint32_t> pictureA = a.Pixels(), pictureB = b.Pixels();
  for (size_t i = first; i < std::min(table.size(), first + kOpaqueSliceRows); ++i) {
    const int32_t id = table[i].id;
    if (leftOut.count(id)) continue;
    for (int k = 0; k <= 20; ++k) {
      const int64_t position = kTestDuration * k / 20;
      const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
      const tagTransitionParam param = {id, kTestDuration, position};
      ASSERT_TRUE(DispatchTransition(&frames, &param)) << id << " at " << position;
      int clear = 0;
      for (uint32_t v : out.Pixels()) clear += v >> 24 < 0xFE;
      EXPECT_EQ(clear, 0) << "id " << id << " at " << position << " (" << w << " x " << h << ")";
    }
    ASSERT_TRUE(a.Pixels() == pictureA && b.Pixels() == pictureB) << "id " << id << " wrote into its inputs";
  }
}

std::vector<OpaqueSlice> OpaqueSlices() {
  std::vector<OpaqueSlice> slices;
  for (auto [w, h] : {std::pair{640, 360}, std::pair{641, 361}})
    for (size_t first = 0; first < 219; first += kOpaqueSliceRows) slices.push_back({w, h, first});
  return slices;
}

INSTANTIATE_TEST_SUITE_P(Slices, EveryRowIsOpaque, ::testing::ValuesIn(OpaqueSlices()),
                         [](const ::testing::TestParamInfo<OpaqueSlice>& info) {
                           const OpaqueSlice& s = info.param;
                           return std::to_string(s.w) + "x" + std::to_string(s.h) + "_from_" + std::to_string(s.first);
                         });

struct DispatchCase {
  int32_t id;
  int64_t duration, position;
  bool result;
  bool showsA;
};

TEST(TransitionDispatch, UnknownIdsAndNoneShowTheNearerFrame) {
  const DispatchCase cases[] = {
      {244, kTestDuration, 4'999'999, false, true},
      {244, kTestDuration, 5'000'000, false, false},
      {0, kTestDuration, 0, true, true},
      {0, kTestDuration, 4'999'999, true, true},
      {0, kTestDuration, kTestDuration, true, false},
      {0, kTestDuration, -7, true, true},
      {0, 0, 0, true, false},
  };
  TestFrame a = CoordinateFrame(40, 30), b = PictureB(40, 30), out(40, 30);
  for (const DispatchCase& c : cases) {
    out.Fill(0x12345678);
    const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
    const tagTransitionParam param = {c.id, c.duration, c.position};
    EXPECT_EQ(DispatchTransition(&frames, &param), c.result) << c.id << " at " << c.position;
    EXPECT_EQ(out.Pixels(), (c.showsA ? a : b).Pixels()) << c.id << " at " << c.position;
  }
}

TEST(TransitionDispatch, PositionsOutsideTheTransitionAreTakenAsItsEnds) {
  TestFrame a = CoordinateFrame(64, 36), b = PictureB(64, 36), out(64, 36), expected(64, 36);
  for (int32_t id : {3, 200, 232}) {
    const tagTransitionFrames frames = {a.get(), b.get(), out.get()};
    tagTransitionParam param = {id, kTestDuration, -2'500'000};
    ASSERT_TRUE(DispatchTransition(&frames, &param));
    ASSERT_TRUE(RenderRow(id, a, b, expected, 0));
    EXPECT_EQ(out.Pixels(), expected.Pixels()) << id;
    param.position = 3 * kTestDuration;
    ASSERT_TRUE(DispatchTransition(&frames, &param));
    ASSERT_TRUE(RenderRow(id, a, b, expected, kTestDuration));
    EXPECT_EQ(out.Pixels(), expected.Pixels()) << id;
  }
}

TEST(TransitionDispatch, MissingFramesOrParametersWriteNothing) {
  TestFrame a = CoordinateFrame(8, 8), out(8, 8);
  out.Fill(0x01020304);
  const tagTransitionFrames noB = {a.get(), nullptr, out.get()};
  const tagTransitionParam unknown = {244, kTestDuration, 0}, none = {0, kTestDuration, 0};
  EXPECT_FALSE(DispatchTransition(&noB, &unknown));
  EXPECT_FALSE(DispatchTransition(&noB, &none));
  EXPECT_FALSE(DispatchTransition(nullptr, &none));
  const tagTransitionFrames frames = {a.get(), a.get(), out.get()};
  EXPECT_FALSE(DispatchTransition(&frames, nullptr));
  EXPECT_EQ(out.at(3, 3), 0x01020304u);
}

TEST(TransitionCatalogue, ContactSheetsOfTheBandWipesAndTheSlides) {
  WriteContactSheet("transitions-bandwipes.png", BuiltRows(3, 26));
  WriteContactSheet("transitions-slides.png", BuiltRows(200, 235));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(QV_CONTACT_SHEET_DIR) / "transitions-slides.png"));
}

}  // namespace
