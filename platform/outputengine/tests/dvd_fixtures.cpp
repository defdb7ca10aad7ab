/*
 * Supplies silent, single-colour menu pages and examines finished discs in two ways: by playing
 * them through libdvdnav and by parsing lsdvd's XML. A page needs Begin before NextVideo, since
 * Begin rewinds it and sets the step between frames. VisitDisc and ListDisc report an unreadable
 * disc in what they return and leave the judgement to the caller, while ExpectThreeAndTwoChapters
 * records test failures itself.
 */
#include "dvd_fixtures.h"

#include <dvdnav/dvdnav.h>
#include <gtest/gtest.h>

#include <cstring>
#include <pugixml.hpp>

#include "engine_fixtures.h"

namespace enginetest {

void FlatPage::Begin(int, int, int64_t frameDuration, int, int) {
  position_ = 0;
  duration_ = frameDuration;
}

bool FlatPage::NextVideo(tagVideoFrame& frame) {
  // The end is included: with a duration of a quarter of the length, frames at 0, 1, 2, 3 and 4
  // quarters make five.
  if (position_ > length_) return false;
  fillFrame(frame, argb_);
  position_ += duration_;
  return true;
}

bool FlatPage::NextAudio(tagAudioFrame& audio) {
  // Silence never runs out, so the caller decides when to stop; its buffer must hold 8192 bytes.
  std::memset(audio.data, 0, 8192);
  audio.valid = 8192;
  return true;
}

NavVisit VisitDisc(const std::filesystem::path& disc, const std::vector<int>& buttons, bool playThrough) {
  NavVisit visit;
  dvdnav_t* nav = nullptr;
  if (dvdnav_open(&nav, disc.c_str()) != DVDNAV_STATUS_OK) {
    visit.log = "cannot open the disc";
    return visit;
  }
  dvdnav_set_readahead_flag(nav, 0);
  dvdnav_set_PGC_positioning_flag(nav, 1);
  static uint8_t block[DVD_VIDEO_LB_LEN];
  size_t pressed = 0;
  int lastMenuPgc = -1;
  // A generous bound on blocks: the test discs are a few seconds long.
  for (int n = 0; n < 2000000; ++n) {
    int event = 0, length = 0;
    if (dvdnav_get_next_block(nav, block, &event, &length) != DVDNAV_STATUS_OK) {
      visit.log += std::string("error: ") + dvdnav_err_to_string(nav);
      break;
    }
    // Stills and waits would come back again and again without being skipped, and the visit would
    // not advance.
    if (event == DVDNAV_STILL_FRAME) dvdnav_still_skip(nav);
    if (event == DVDNAV_WAIT) dvdnav_wait_skip(nav);
    if (event == DVDNAV_STOP) {
      visit.log += " stop";
      break;
    }
    // Position and buttons are looked at only on navigation packets; other blocks just move
    // playback on.
    if (event != DVDNAV_NAV_PACKET) continue;
    int32_t title = 0, pgcn = 0, pgn = 0;
    dvdnav_current_title_program(nav, &title, &pgcn, &pgn);
    if (dvdnav_is_domain_vts(nav)) {
      // A nonzero visit.title also marks the visit's second half: the next menu seen is the one
      // the title returned to.
      if (visit.title == 0) {
        visit.title = title;
        visit.log += " title" + std::to_string(title);
        if (!playThrough) break;
      }
      continue;
    }
    if (!dvdnav_is_domain_vtsm(nav)) continue;
    if (pgcn != lastMenuPgc) visit.log += " menu" + std::to_string(pgcn);
    lastMenuPgc = pgcn;
    if (visit.title != 0) {
      visit.menuPgc = pgcn;
      break;
    }
    pci_t* pci = dvdnav_get_current_nav_pci(nav);
    // A menu packet without buttons uses up no press. With {3, 1}, button 3 goes to the first menu
    // that has buttons and 1 to the next such packet.
    if (pci && pci->hli.hl_gi.btn_ns > 0 && pressed < buttons.size()) {
      visit.log += " press" + std::to_string(buttons[pressed]);
      dvdnav_button_select_and_activate(nav, pci, buttons[pressed++]);
    }
  }
  dvdnav_close(nav);
  return visit;
}

DiscListing ListDisc(const std::filesystem::path& disc) {
  DiscListing listing;
  std::string xml;
  // ok stays false when lsdvd fails or its output does not parse, which tells an unreadable disc
  // from one without titles.
  if (RunProgram({"lsdvd", "-Ox", "-x", disc.string()}, &xml) != 0) return listing;
  pugi::xml_document doc;
  if (!doc.load_string(xml.c_str())) return listing;
  for (pugi::xml_node t : doc.child("lsdvd").children("track")) {
    DiscListing::Title title;
    title.seconds = t.child("length").text().as_double();
    title.width = t.child("width").text().as_int();
    title.height = t.child("height").text().as_int();
    title.aspect = t.child_value("aspect");
    title.format = t.child_value("format");
    for ([[maybe_unused]] pugi::xml_node c : t.children("chapter")) ++title.chapters;
    for (pugi::xml_node a : t.children("audio")) title.audioLanguages.push_back(a.child_value("langcode"));
    listing.titles.push_back(title);
  }
  listing.ok = true;
  return listing;
}

DiscListing ExpectThreeAndTwoChapters(const std::filesystem::path& disc) {
  SCOPED_TRACE(disc.string());
  const DiscListing listing = ListDisc(disc);
  EXPECT_TRUE(listing.ok);
  EXPECT_EQ(listing.titles.size(), 2u);
  // EXPECT does not stop the function, and ASSERT cannot be used in one that returns a value, so
  // this guards the indexing below.
  if (listing.titles.size() != 2) return listing;
  EXPECT_EQ(listing.titles[0].chapters, 3);
  EXPECT_EQ(listing.titles[1].chapters, 2);
  EXPECT_NEAR(listing.titles[0].seconds, 3.0, 0.5);
  EXPECT_NEAR(listing.titles[1].seconds, 2.0, 0.5);
  return listing;
}

}  // namespace enginetest
