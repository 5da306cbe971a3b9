#include "mission/GameTypes.h"

namespace tri {
void registerMenuTypes() {}
}  // namespace tri
