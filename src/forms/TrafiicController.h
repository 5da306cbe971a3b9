#pragma once
#include "platform/core/Component.h"

namespace tri {

// A marker that traffic scenes carry; it has no fields and does nothing, but a scene naming it
// must still load.
class TrafiicController : public Behaviour {};

}  // namespace tri
