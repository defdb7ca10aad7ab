#include "OwnerLink.h"

namespace dvdmenu {
// No document type carries pages yet: nothing to re-balance.
void RebalanceOwnerPages(CDVDDocument*) {}
}  // namespace dvdmenu
