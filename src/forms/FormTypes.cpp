#include "mission/GameTypes.h"

namespace tri {
void registerFormTypes() {}
}  // namespace tri
