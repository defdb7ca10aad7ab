// The shipped catalogue walked entry by entry, the sub-id queries of the
// output window's categories, quality levels, and damaged catalogues.
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <set>
#include <string>

#include "Fmtcat.h"
#include "test_paths.h"
#include "win32/module.h"
#include "win32/wstring.h"

namespace {

using win32::ToUtf8;

std::string ShippedCatalogue() { return win32::ModuleFolder(nullptr) + "Fmtcat.xml"; }

// The catalogue is global to the library, so each test loads it afresh and drops it afterwards. A
// failed ASSERT in SetUp keeps the test body from running.
class FmtcatTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(fmtcat::InitializeFrom(ShippedCatalogue())); }
  void TearDown() override { OrvoDeInitializeProfile(); }
};

// Holds both kinds of key, since some calls take positions and others XML ids.
struct Visible {
  int profileIndex, formatIndex, profileXml, formatXml;
};

// Collects what a user would be offered, going through the sub-id queries with any high half and a
// low half of 0. Properties 1 and 3 mark hidden entries, for profiles and formats alike.
std::vector<Visible> VisibleFormats() {
  std::vector<Visible> out;
  const int n = KFGetProfileCountBySubID(0xFFFF0000);
  for (int i = 0; i < n; ++i) {
    const int p = KFGetProfileIndexBySubID(0xFFFF0000, i);
    if (OrvoGetProfileProperty(p) == 1 || OrvoGetProfileProperty(p) == 3) continue;
    for (int j = 0; j < KFGetFormatCountBySubID(0xFFFF0000, p); ++j) {
      const int f = KFGetFormatIndexBySubID(0xFFFF0000, p, j);
      if (OrvoGetFormatProperty(p, f) == 1 || OrvoGetFormatProperty(p, f) == 3) continue;
      out.push_back({p, f, OrvoGetProfileXmlID(p), OrvoGetFormatXmlID(p, f)});
    }
  }
  return out;
}

// Doesn't check the index, so the list must have a valid default.
const tagFmtcatEntry& Default(const tagFmtcatList& l) { return *l.entries[l.defaultIndex]; }

TEST_F(FmtcatTest, IdsFitSixteenBitsAndAreUniqueInTheirParent) {
  std::set<int> profiles;
  // The id call answers -1 past the end, which stops the walk without a separate count.
  for (int p = 0; OrvoGetProfileXmlID(p) >= 0; ++p) {
    const int id = OrvoGetProfileXmlID(p);
    EXPECT_LE(id, 0xFFFF);
    EXPECT_TRUE(profiles.insert(id).second) << "profile " << id;
    std::set<int> formats;
    for (int f = 0; OrvoGetFormatXmlID(p, f) >= 0; ++f) {
      EXPECT_LE(OrvoGetFormatXmlID(p, f), 0xFFFF);
      EXPECT_TRUE(formats.insert(OrvoGetFormatXmlID(p, f)).second);
      // The lookup returns the first match, so a repeated id would give an earlier position here.
      EXPECT_EQ(OrvoGetFormatIndexByXmlID(p, OrvoGetFormatXmlID(p, f)), f);
    }
    EXPECT_EQ(OrvoGetProfileIndexByXmlID(id), p);
  }
  EXPECT_GE(profiles.size(), 5u);
}

TEST_F(FmtcatTest, EveryCategoryFindsAVisibleProfileAndHiddenOnesStayHidden) {
  // The first four values ask for one high half each with any low half; the last asks for any high
  // half with a low half of 0.
  for (unsigned subId : {0x0002FFFFu, 0x0205FFFFu, 0x0203FFFFu, 0x0109FFFFu, 0xFFFF0000u}) {
    bool visible = false;
    for (int i = 0; i < KFGetProfileCountBySubID(subId); ++i) {
      const int p = KFGetProfileIndexBySubID(subId, i);
      // Stops the test before -1 could be used as a position.
      ASSERT_GE(p, 0);
      const int property = OrvoGetProfileProperty(p);
      if (property != 1 && property != 3 && KFGetFormatCountBySubID(subId, p) > 0) visible = true;
    }
    EXPECT_TRUE(visible) << std::hex << subId;
  }
  // Every profile is a video profile; no other kind and no unknown family.
  EXPECT_EQ(KFGetProfileCountBySubID(0xFFFF0001), 0);
  EXPECT_EQ(KFGetProfileCountBySubID(0x7777FFFF), 0);
  // Positions run from 0 to count - 1, so asking with the count itself is one past the end.
  EXPECT_EQ(KFGetProfileIndexBySubID(0x0002FFFF, KFGetProfileCountBySubID(0x0002FFFF)), -1);
  int all = 0;
  while (OrvoGetProfileXmlID(all) >= 0) ++all;
  // Equality with the plain walk shows that every profile has a low half of 0 and that the query
  // doesn't filter out hidden ones.
  EXPECT_EQ(KFGetProfileCountBySubID(0xFFFF0000), all);
  // The catalogue keeps entries it does not offer.
  int hidden = 0;
  for (int p = 0; p < all; ++p) {
    hidden += OrvoGetProfileProperty(p) == 3;
    for (int f = 0; OrvoGetFormatXmlID(p, f) >= 0; ++f) hidden += OrvoGetFormatProperty(p, f) == 1;
  }
  EXPECT_GE(hidden, 2);
  EXPECT_GE(VisibleFormats().size(), 15u);
}

TEST_F(FmtcatTest, DefaultBlockMatchesTheDescriptionOfEveryVisibleFormat) {
  for (const Visible& v : VisibleFormats()) {
    const std::string name = ToUtf8(OrvoGetFileFormatNameByXmlID(v.profileXml, v.formatXml));
    SCOPED_TRACE(name);
    EXPECT_EQ(name, ToUtf8(OrvoGetFileFormatName(v.profileIndex, v.formatIndex)));
    EXPECT_FALSE(ToUtf8(OrvoGetFmtcat(v.profileIndex, v.formatIndex)).empty());
    tagFileFormatContext block;
    // Fills the block with a nonzero pattern, so that the zeros checked below must have been
    // written by the call.
    std::memset(&block, 0x5A, sizeof block);
    ASSERT_TRUE(OrvoGetFileFormatDefaultByXmlID(v.profileXml, v.formatXml, &block));
    const tagFmtcatDescription* d = nullptr;
    ASSERT_TRUE(OrvoGetFmtcatExByXmlID(v.profileXml, v.formatXml, &d));
    ASSERT_NE(d, nullptr);

    EXPECT_EQ(block.filePath[0], 0);
    EXPECT_GE(block.containerType, 0);
    EXPECT_LE(block.containerType, 28);
    EXPECT_EQ(block.containerType, d->containerType);
    EXPECT_FALSE(fmtcat::MuxerOf(block.containerType).empty());
    for (uint8_t b : block.catalogue1) EXPECT_EQ(b, 0);
    for (uint8_t b : block.catalogue3) EXPECT_EQ(b, 0);

    // The block has to agree with the default codec and, within it, the default entry of each
    // list.
    const tagFmtcatCodec& vc = *d->videoCodecs[d->defaultVideoCodec];
    EXPECT_EQ(block.videoCodecId, vc.id);
    EXPECT_EQ(ToUtf8(block.videoCodecName), ToUtf8(vc.name));
    EXPECT_FALSE(fmtcat::VideoEncoderOf(vc.id).empty());
    EXPECT_EQ(block.resolution[0], Default(vc.listA).first);
    EXPECT_EQ(block.resolution[1], Default(vc.listA).second);
    EXPECT_GT(block.resolution[0], block.resolution[1]) << "width first";
    EXPECT_EQ(block.frameRate[0], Default(vc.listB).first);
    EXPECT_EQ(block.frameRate[1], Default(vc.listB).second);
    // The list holds kbps and the block bits per second, so an entry of 1000 must appear as
    // 1000000.
    EXPECT_EQ(block.videoBitrate, Default(vc.listC).first * 1000);

    const tagFmtcatCodec& ac = *d->audioCodecs[d->defaultAudioCodec];
    EXPECT_EQ(block.audioCodecId, ac.id);
    EXPECT_EQ(ToUtf8(block.audioCodecName), ToUtf8(ac.name));
    EXPECT_FALSE(fmtcat::AudioEncoderOf(ac.id).empty());
    EXPECT_EQ(block.sampleRate, Default(ac.listA).first);
    EXPECT_EQ(block.channels, Default(ac.listB).first);
    // Some codecs list the audio bitrate in bits per second already, and their factor is 1.
    EXPECT_EQ(block.audioBitrate, Default(ac.listD).first * (fmtcat::AudioBitrateIsBits(ac.id) ? 1 : 1000));

    // Each level reads back, and its bitrates are entries the detail lists
    // can show.
    for (int level = 2; level >= -2; --level) {
      // Each level starts from a fresh copy of the defaults, so that the video step can be shown
      // to leave the audio bitrate alone before the audio step changes it.
      tagFileFormatContext q = block;
      ASSERT_TRUE(KFEstimateFileQuality(v.profileIndex, v.formatIndex, &q, level, kFmtcatQualityPartVideo));
      EXPECT_EQ(q.audioBitrate, block.audioBitrate);
      ASSERT_TRUE(KFEstimateFileQuality(v.profileIndex, v.formatIndex, &q, level, kFmtcatQualityPartAudio));
      // Reading back the same level also requires the five bitrates to differ: if two were equal,
      // the tie would go to the higher level and the lower one would fail here.
      EXPECT_EQ(KFGetCurrentVideoQuality(v.profileIndex, v.formatIndex, &q), level);
      EXPECT_EQ(KFGetCurrentAudioQuality(v.profileIndex, v.formatIndex, &q), level);
      bool videoListed = false, audioListed = false;
      for (int i = 0; i < vc.listC.count; ++i) videoListed |= vc.listC.entries[i]->first * 1000 == q.videoBitrate;
      // The factor of 1000 holds only while the default audio codec is listed in kbps; one counted
      // in bits would also fail the read-back above.
      for (int i = 0; i < ac.listD.count; ++i) audioListed |= ac.listD.entries[i]->first * 1000 == q.audioBitrate;
      EXPECT_TRUE(videoListed && audioListed) << "level " << level;
    }

    const BYTE* icon = nullptr;
    int length = 0;
    ASSERT_TRUE(OrvoGetFileFormatIcon(v.profileIndex, v.formatIndex, &icon, &length));
    // The bytes are borrowed from the catalogue; decoding them shows that pointer and length
    // describe a whole PNG.
    EXPECT_FALSE(QImage::fromData(icon, length, "PNG").isNull());
    ASSERT_TRUE(OrvoGetDefaultProfileIcon(v.profileIndex, &icon, &length));
    EXPECT_FALSE(QImage::fromData(icon, length, "PNG").isNull());
  }
}

TEST_F(FmtcatTest, DescriptionListsCarryNamesAndTheLosslessBitRule) {
  // HD QuickTime offers 16-bit PCM (codec 4): its bitrate entry is bits
  // per second and keeps its value through the quality levels.
  const tagFmtcatDescription* d = nullptr;
  ASSERT_TRUE(OrvoGetFmtcatExByXmlID(1, 4, &d));
  const tagFmtcatCodec* pcm = nullptr;
  // Found by id, so the test doesn't depend on the order of the codecs in the format.
  for (int k = 0; k < d->audioCodecCount; ++k)
    if (d->audioCodecs[k]->id == 4) pcm = d->audioCodecs[k];
  ASSERT_NE(pcm, nullptr);
  // 48000 samples x 2 channels x 16 bits = 1536000 bits per second.
  EXPECT_EQ(Default(pcm->listD).first, 1536000);
  EXPECT_EQ(ToUtf8(Default(pcm->listD).name), "1536 kbps");
  tagFileFormatContext block{};
  block.audioCodecId = 4;
  block.audioBitrate = 1536000;
  // The lowest level is asked for, yet the block must keep its bitrate. What decides this is the
  // block's codec id, not the codecs of the format at position 3.
  EXPECT_TRUE(KFEstimateFileQuality(OrvoGetProfileIndexByXmlID(1), 3, &block, -2, kFmtcatQualityPartAudio));
  EXPECT_EQ(block.audioBitrate, 1536000);

  // Names of the other kinds of entry; frame rates numerator first.
  const tagFmtcatCodec& video = *d->videoCodecs[0];
  EXPECT_EQ(ToUtf8(Default(video.listA).name), "1280x720");
  bool ntsc = false;
  // 30000 / 1001 is about 29.97, the rate shown in the name.
  for (int i = 0; i < video.listB.count; ++i)
    if (video.listB.entries[i]->first == 30000) {
      ntsc = true;
      EXPECT_EQ(video.listB.entries[i]->second, 1001);
      EXPECT_EQ(ToUtf8(video.listB.entries[i]->name), "29.97 fps");
    }
  EXPECT_TRUE(ntsc);
  const tagFmtcatCodec& aac = *d->audioCodecs[d->defaultAudioCodec];
  EXPECT_EQ(ToUtf8(Default(aac.listA).name), "48000 Hz");
  EXPECT_EQ(ToUtf8(Default(aac.listB).name), "Stereo");

  // Unknown entries.
  EXPECT_FALSE(OrvoGetFmtcatExByXmlID(1, 999, &d));
  EXPECT_EQ(d, nullptr);
  EXPECT_FALSE(OrvoGetFileFormatDefaultByXmlID(999, 1, &block));
  // Level 3 is just past the top of the range -2 to 2.
  EXPECT_FALSE(KFEstimateFileQuality(0, 0, &block, 3, kFmtcatQualityPartVideo));
  EXPECT_EQ(fmtcat::MuxerOf(12), "");  // a container type this build cannot write
}

// A catalogue that is missing or damaged fails start-up, and every query
// then answers empty.
TEST(FmtcatStartUp, MissingOrDamagedCatalogueFailsCleanly) {
  // A minimal catalogue that loads. Each case below changes one piece of it, so a failure can be
  // put down to that piece.
  const std::string good =
      R"(<fmtcat><containers><container type="5" muxer="mp4"/></containers>
         <codecs><video id="4" name="H.264" encoder="libx264"/><audio id="2" name="AAC" encoder="aac"/></codecs>
         <profile id="1" subid="0x00020000" name="P">
           <format id="1" name="F" container="5">
             <video codec="4" sizes="*640x360" rates="25" kbps="1000"/>
             <audio codec="2" rates="48000" channels="2" kbps="128"/>
             <quality levels="5/5 4/4 3/3 2/2 1/1"/></format></profile></fmtcat>)";
  struct Case {
    const char* what;
    std::string from, to;
  };
  // Every "from" text must occur in the good catalogue, and only its first occurrence is replaced.
  // 65536 is the first id that no longer fits in 16 bits.
  const Case cases[] = {
      {"not XML", "<fmtcat>", "<fmtcat"},
      {"another root", "<fmtcat>", "<catalogue>"},
      {"profile id past 16 bits", R"(profile id="1")", R"(profile id="65536")"},
      {"format id given twice", R"(<format id="1")", R"(<format id="1" name="G" container="5"/><format id="1")"},
      {"unknown codec", R"(<video codec="4")", R"(<video codec="9")"},
      {"bad size", "*640x360", "640by360"},
      {"zero rate", R"(rates="25")", R"(rates="0")"},
      {"four quality levels", "5/5 4/4 3/3 2/2 1/1", "5/5 4/4 3/3 2/2"},
      {"unknown shared list", R"(kbps="1000")", R"(kbps="@none")"},
      {"bad subid", "0x00020000", "0xZZ"},
  };
  const auto dir = testsupport::ScratchDir();
  {
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before it is loaded.
    std::ofstream(dir / "good.xml") << good;
    ASSERT_TRUE(fmtcat::InitializeFrom((dir / "good.xml").string()));
    // Both halves are wildcards here, so the count covers the single profile whatever its sub-id.
    EXPECT_EQ(KFGetProfileCountBySubID(0xFFFFFFFF), 1);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    const size_t at = text.find(c.from);
    // Catches a case whose text no longer occurs in the catalogue; without it, replace would
    // throw.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    std::ofstream(dir / "bad.xml") << text;
    EXPECT_FALSE(fmtcat::InitializeFrom((dir / "bad.xml").string()));
    // The good catalogue was still loaded when the first case ran, so an empty answer also shows
    // that a failed load drops the old one.
    EXPECT_EQ(KFGetProfileCountBySubID(0xFFFFFFFF), 0);
    EXPECT_EQ(KFGetProfileIndexBySubID(0xFFFFFFFF, 0), -1);
    EXPECT_EQ(ToUtf8(OrvoGetFileFormatNameByXmlID(1, 1)), "");
    EXPECT_EQ(ToUtf8(OrvoGetDefaultProfileDes(0)), "");
    tagFileFormatContext block{};
    EXPECT_FALSE(OrvoGetFileFormatDefaultByXmlID(1, 1, &block));
    EXPECT_EQ(fmtcat::MuxerOf(5), "");
  }
  EXPECT_FALSE(fmtcat::InitializeFrom((dir / "missing.xml").string()));
  EXPECT_EQ(OrvoGetProfileXmlID(0), -1);
  // The shipped one beside the library loads.
  EXPECT_EQ(OrvoInitializeProfile(0), 1);
  EXPECT_GT(KFGetProfileCountBySubID(0xFFFF0000), 0);
  // This test has no fixture, so it must release the catalogue itself.
  OrvoDeInitializeProfile();
  EXPECT_EQ(KFGetProfileCountBySubID(0xFFFF0000), 0);
}

}  // namespace
