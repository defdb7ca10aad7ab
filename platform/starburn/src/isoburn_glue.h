#pragma once
// libisoburn declares libburn's structures outside the namespace libburn's
// own header puts them in for C++, so its calls live in a file of their own
// and pass drives as untyped pointers.
namespace starburn::isoburn {

int Initialize(char message[1024]);
void Finish();
// *infos gets the drive array (free with burn_drive_info_free after
// Release), *drive its one drive. 1 on success.
int Acquire(void** infos, void** drive, const char* address, int flags);
void Release(void* drive, int eject);
int DiscStatus(void* drive);  // a burn_disc_status
int Erasable(void* drive);
void Erase(void* drive, int fast);
long long AvailableSpace(void* drive);
int ReadIsoHead(void* drive, int lba, int* blocks);
int TrackLbaNwa(void* drive, int* lba, int* nwa);

}  // namespace starburn::isoburn
