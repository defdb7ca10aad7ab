/*
 * Writes an ISO image to a disc through the StarBurn kit, reporting rising percentages on the way.
 * BurnIsoImage starts the kit, picks the burner by index, opens it and checks disc, image and free
 * space before writing. The kit calls OnKitEvent with a BurnContext that carries the caller's
 * progress function. Once the burner is open, every outcome runs through the single release at the
 * end.
 */
#include "DiscBurn.h"

#include <algorithm>

#include "starburn/StarBurn.h"

namespace outputengine {
namespace {

struct BurnContext {
  const std::function<void(int)>* progress;
  // Starting at -1 lets 0 percent be reported once.
  int lastPercent = -1;
};

void OnKitEvent(LONG event, void* context, void* special1, void* special2) {
  if (event != CN_CDVD_WRITE_PROGRESS || !special1 || !special2) return;
  auto& c = *static_cast<BurnContext*>(context);
  // The event carries the total first and the amount done second: 1,000 done of 4,000 gives 25. A
  // zero total counts as 0 percent instead of dividing by it.
  const ULONGLONG total = *static_cast<const ULONGLONG*>(special1), done = *static_cast<const ULONGLONG*>(special2);
  const int percent = total ? static_cast<int>(done * 100 / total) : 0;
  // Repeated or falling values are dropped, so the caller sees each percentage at most once; an
  // empty progress function is skipped.
  if (percent > c.lastPercent && *c.progress) (*c.progress)(percent);
  c.lastPercent = std::max(c.lastPercent, percent);
}

}  // namespace

bool BurnIsoImage(const std::filesystem::path& iso, int burnerIndex, const std::function<void(int)>& progress,
                  bool& trayOpen, std::string& error) {
  trayOpen = false;
  STARBURN_ERROR e{};
  // The kit stays started for its other users; it is idle between calls.
  if (StarBurn_UpStartEx(&e) != EN_SUCCESS) return error = std::string("the burning kit: ") + e.text, false;
  const std::vector<std::string> names = starburn::WritableDeviceNames();
  if (burnerIndex < 0 || burnerIndex >= static_cast<int>(names.size()))
    return error = "no burner at index " + std::to_string(burnerIndex), false;
  // Lives on this stack frame and is handed to the kit by address, so the grabber must be released
  // before the function returns.
  BurnContext context{&progress};
  void* grabber = nullptr;
  if (StarBurn_CdvdBurnerGrabber_CreateEx(&grabber, &e, OnKitEvent, &context, names[burnerIndex].c_str(), 16, TRUE) !=
      EN_SUCCESS)
    return error = "cannot open the burner " + names[burnerIndex] + ": " + e.text, false;
  bool ok = false;
  LONG disc = DISC_TYPE_UNKNOWN;
  ULONGLONG free = 0;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(iso, ec);
  if (StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(grabber, &e, &disc) != EN_SUCCESS) {
    error = std::string("the burner does not answer: ") + e.text;
  } else if (disc == DISC_TYPE_NO_MEDIA) {
    trayOpen = true;
    error = "no disc in the burner";
  } else if (ec) {
    error = "cannot read the image " + iso.string() + ": " + ec.message();
  } else if (StarBurn_CdvdBurnerGrabber_GetDiscFreeSpace(grabber, &e, &free) != EN_SUCCESS) {
    error = std::string("the burner does not tell the disc's free space: ") + e.text;
  } else if (size > free) {
    // Refused before writing: the disc would be spent on an image that cannot fit.
    error = "Disk Full, " + std::to_string(size) + " UCHARs of ISO9660/Joliet image will not fit into " +
            std::to_string(free) + " UCHARs of free space in '" + names[burnerIndex] + "'";
  } else if (StarBurn_CdvdBurnerGrabber_DiscAtOncePQFromFile(grabber, &e, iso.c_str()) != EN_SUCCESS) {
    error = std::string("writing the disc failed: ") + e.text;
  } else {
    ok = true;
  }
  StarBurn_CdvdBurnerGrabber_Release(grabber);
  return ok;
}

}  // namespace outputengine
