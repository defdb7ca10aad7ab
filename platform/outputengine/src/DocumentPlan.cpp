/*
 * Reads a DVD document into a disc plan: first the settings, then one title per slideshow, then
 * the menu pages with their buttons. Titles are numbered through the whole disc, while a page
 * knows only its own title frames, so both the plan and the page source add up the frames of the
 * earlier pages to match them. A page source changes the document's frame rate and sound format
 * between Begin and End, so each Begin needs its End.
 */
#include "DocumentPlan.h"

#include <vector>

#include "DVDDocument.h"
#include "MenuDocument.h"
#include "TimeLineDoc.h"
#include "win32/wstring.h"

namespace outputengine {
namespace {

// A menu page as a source: it renders at the size it is given (its
// canvas), and the titles it shows move at the menu's frame rate while it
// is encoded.
class MenuPageSource : public FrameSource {
 public:
  MenuPageSource(CDVDDocument* document, int page) : doc_(document), index_(page) {}
  int64_t Length() override {
    CMenuDocument* page = doc_->GetMenuDocument(index_);
    return page ? page->GetLength() : 0;
  }
  // The size is ignored, because a page renders at its own canvas size. The old settings are saved
  // before the new ones are set, and page_ stays null when the document has no such page, which
  // makes the later calls do nothing.
  void Begin(int, int, int64_t frameDuration, int sampleRate, int channels) override {
    page_ = doc_->GetMenuDocument(index_);
    if (!page_) return;
    savedDuration_ = page_->GetFrameDuration();
    page_->GetSampleFormat(rate_, channels_, bits_);
    page_->SetFrameDuration(frameDuration);
    page_->SetSampleFormat(sampleRate, channels, 16);
    // The slideshows shown in the page's frames must step at the same frame duration as the page,
    // so each one's own duration is remembered beside it for End.
    const int first = FirstTitle();
    for (int f = 0; f < page_->GetTitleCount(); ++f)
      if (CTimeLineDoc* title = doc_->GetTitleDocument(first + f)) {
        titles_.push_back({title, title->GetFrameDuration()});
        title->SetFrameDuration(frameDuration);
      }
    page_->Seek(0);
  }
  bool NextVideo(tagVideoFrame& frame) override { return page_ && page_->GetNextVideoFrame(frame); }
  bool NextAudio(tagAudioFrame& audio) override { return page_ && page_->GetNextAudioFrame(audio); }
  // Puts back what Begin saved. Clearing page_ last makes a second End harmless and NextVideo and
  // NextAudio return false until the next Begin.
  void End() override {
    if (!page_) return;
    page_->SetFrameDuration(savedDuration_);
    page_->SetSampleFormat(rate_, channels_, bits_);
    for (const auto& [title, duration] : titles_) title->SetFrameDuration(duration);
    titles_.clear();
    page_->Seek(0);
    page_ = nullptr;
  }

 private:
  // The disc-wide index of this page's first title: with pages of 4, 4 and 2 frames, the third
  // page starts at title 8.
  int FirstTitle() {
    int first = 0;
    for (int p = 0; p < index_; ++p)
      if (CMenuDocument* page = doc_->GetMenuDocument(p)) first += page->GetTitleCount();
    return first;
  }

  CDVDDocument* doc_;
  int index_;
  CMenuDocument* page_ = nullptr;
  int64_t savedDuration_ = 0;
  int rate_ = 0, channels_ = 0, bits_ = 0;
  std::vector<std::pair<CTimeLineDoc*, int64_t>> titles_;
};

DiscRect Rect(const SpumuxButton& b) { return {b.x, b.y, b.width, b.height}; }

// The document's language code as the DVD tools take it (two lower-case
// letters); empty when it holds anything else.
std::string LanguageCode(const WCHAR* code) {
  std::string out;
  // Reading goes on to a third letter so that a longer code is told from a two-letter one: "EN"
  // gives "en", but "eng" reaches size 3 and gives an empty string. A null code also ends up
  // empty.
  for (int i = 0; code && code[i] && out.size() < 3; ++i) {
    const char16_t c = code[i];
    if (c >= u'A' && c <= u'Z')
      out += static_cast<char>(c - u'A' + 'a');
    else if (c >= u'a' && c <= u'z')
      out += static_cast<char>(c);
    else
      return {};
  }
  return out.size() == 2 ? out : std::string();
}

}  // namespace

bool PlanFromDocument(CDVDDocument* doc, DiscPlan& plan, std::string& error) {
  // The comma sets the reason and then yields false; the same form is used for the other failures.
  // The plan may be partly filled by then.
  if (!doc) return error = "no DVD document", false;
  plan.pal = doc->GetDVDStandard() != DVDStandardNTSC;  // SECAM discs are authored as PAL
  plan.wide = doc->GetDVDAspect() != DVDAspectNormal;
  plan.ac3 = doc->GetDVDAudioCodec() != AudioCodeMP2;
  plan.safeMode = doc->GetDVDSafeMode() != 0;
  plan.language = LanguageCode(doc->GetDVDLanguageName());
  plan.folder = win32::ToUtf8(doc->GetDVDFilePath());
  plan.tempFolder = win32::ToUtf8(doc->GetDVDTempPath());
  if (doc->GetCreateISOImage()) {
    plan.isoPath = win32::ToUtf8(doc->GetISOImage());
    if (plan.isoPath.empty()) return error = "no path for the ISO image", false;
  }
  plan.label = doc->GetBurnLabel();
  plan.burn = doc->GetBurnDVD() != 0;
  plan.burnerIndex = doc->GetBurnerIndex();

  const int titles = doc->GetTitleCount();
  for (int t = 0; t < titles; ++t) {
    CTimeLineDoc* title = doc->GetTitleDocument(t);
    if (!title) return error = "a title has no document", false;
    plan.titles.push_back(MakeTimelineTitle(title, doc->ConverteToMenuIndex(t)));
  }
  // The disc-wide index of the first title on the page at hand, moved on by that page's frame
  // count at the end of each round.
  int first = 0;
  for (int p = 0; p < doc->GetMenuCount(); ++p) {
    CMenuDocument* page = doc->GetMenuDocument(p);
    if (!page) continue;
    DiscPage disc;
    disc.source = std::make_unique<MenuPageSource>(doc, p);
    disc.canvasWidth = page->GetWidth();
    disc.canvasHeight = page->GetHeight();
    const int frames = page->GetTitleCount();
    // The last page may have more frames than titles left: with 6 titles, a page of 4 frames that
    // starts at title 4 gets buttons for titles 4 and 5 only.
    for (int f = 0; f < frames && first + f < titles; ++f)
      disc.buttons.push_back({DiscButtonKind::Title, Rect(page->GetTitleEncodePos(f)), first + f});
    // Play starts the page's first title, so a page without a title gets no such button.
    if (frames > 0 && first < titles)
      disc.buttons.push_back({DiscButtonKind::Play, Rect(page->GetPlayBtnEncodePos()), first});
    if (page->GetPreviousValidate() && p > 0)
      disc.buttons.push_back({DiscButtonKind::Previous, Rect(page->GetPreviousBtnEncodePos()), p - 1});
    if (page->GetNextValidate() && p + 1 < doc->GetMenuCount())
      disc.buttons.push_back({DiscButtonKind::Next, Rect(page->GetNextBtnEncodePos()), p + 1});
    first += frames;
    plan.pages.push_back(std::move(disc));
  }
  return true;
}

}  // namespace outputengine
