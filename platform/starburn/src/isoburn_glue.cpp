/*
 * Forwards drive calls to libisoburn, casting the untyped pointers back to its own types, so that
 * callers can keep libburn's namespaced view of the same structures. Acquire hands out an info
 * array; the drive passed to the other calls comes from that array and is usable until Release.
 * All of this belongs between Initialize and Finish.
 */
#include "isoburn_glue.h"

#include <libburn/libburn.h>
#include <stdint.h>
#include <libisofs/libisofs.h>
#include <libisoburn/libisoburn.h>

namespace starburn::isoburn {

int Initialize(char message[1024]) { return isoburn_initialize(message, 0); }
void Finish() { isoburn_finish(); }

int Acquire(void** infos, void** drive, const char* address, int flags) {
  ::burn_drive_info* list = nullptr;
  int r = isoburn_drive_aquire(&list, const_cast<char*>(address), flags);
  *infos = list;
  *drive = nullptr;
  // A positive result without a list is turned into 0, so 1 means the caller has an array to free.
  if (r <= 0 || !list) {
    *infos = nullptr;
    return r <= 0 ? r : 0;
  }
  // burn_drive_info is opaque here; its drive pointer is read by the caller.
  return 1;
}

void Release(void* drive, int eject) { isoburn_drive_release(static_cast<::burn_drive*>(drive), eject); }
int DiscStatus(void* drive) { return static_cast<int>(isoburn_disc_get_status(static_cast<::burn_drive*>(drive))); }
int Erasable(void* drive) { return isoburn_disc_erasable(static_cast<::burn_drive*>(drive)); }
void Erase(void* drive, int fast) { isoburn_disc_erase(static_cast<::burn_drive*>(drive), fast); }
long long AvailableSpace(void* drive) {
  return static_cast<long long>(isoburn_disc_available_space(static_cast<::burn_drive*>(drive), nullptr));
}
int ReadIsoHead(void* drive, int lba, int* blocks) {
  return isoburn_read_iso_head(static_cast<::burn_drive*>(drive), lba, blocks, nullptr, 0);
}
int TrackLbaNwa(void* drive, int* lba, int* nwa) {
  return isoburn_disc_track_lba_nwa(static_cast<::burn_drive*>(drive), nullptr, 0, lba, nwa);
}

}  // namespace starburn::isoburn
