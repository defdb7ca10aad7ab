/*
 * Passes the call on as UpdateMenu(true); the owner must not be null.
 */
#include "OwnerLink.h"

#include "DVDDocument.h"

namespace dvdmenu {
void RebalanceOwnerPages(CDVDDocument* owner) { owner->UpdateMenu(true); }
}  // namespace dvdmenu
