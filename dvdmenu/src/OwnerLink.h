#pragma once
// How the title list reaches the document that owns it.
class CDVDDocument;

namespace dvdmenu {
// The owner re-balances its menu pages after the titles changed.
void RebalanceOwnerPages(CDVDDocument* owner);
}  // namespace dvdmenu
