// The 3D transitions take their catalogue rows from the family's own table.
#include "TransitionCatalogue.h"
#include "render/d3dtransitions.h"

namespace {

const TransitionFamily k3DTransitions(kD3DTransitionRows);

}  // namespace
