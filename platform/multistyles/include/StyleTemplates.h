#pragma once
// The style templates of the library ("StyleTemplates.dat" beside it for the
// user's own): several objects, each with its motion.
#include "MotionTemplates.h"

namespace multistyles {
QV_API motiondef::CMotionTemplateStore& StyleTemplates();
}
