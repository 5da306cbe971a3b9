#include "mission/GameTypes.h"

namespace tri {
void registerMissionTypes() {}
}  // namespace tri
