/*
 * Enters the demo components in the type registry under the names by which they can be looked up.
 */
#include "app/DemoTypes.h"

#include "app/DemoReporter.h"
#include "app/DemoSpawner.h"
#include "app/DemoSpinner.h"
#include "platform/core/Reflection.h"

namespace tri {
void registerDemoTypes() {
  TypeRegistry::add<DemoSpinner, Behaviour>("DemoSpinner");
  TypeRegistry::add<DemoSpawner, Behaviour>("DemoSpawner");
  TypeRegistry::add<DemoReporter, Behaviour>("DemoReporter");
}
}  // namespace tri
