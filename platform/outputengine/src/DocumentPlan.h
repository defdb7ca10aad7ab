#pragma once
// The disc plan of a DVD document: its settings, its titles' slideshow
// documents and its menu pages with their buttons at the pages' encode
// positions. The sources put back every setting they change.
#include <string>

#include "DiscPlan.h"

class CDVDDocument;

namespace outputengine {

// False, with a reason, when the document cannot make a disc.
bool PlanFromDocument(CDVDDocument* document, DiscPlan& plan, std::string& error);

}  // namespace outputengine
