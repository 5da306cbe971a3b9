/*
 * Implements weak references through a shared anchor: handles share it, and clearing its target
 * makes them all read null at once. It also builds the errors for null dereferences.
 */
#include "platform/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace tri {

Object::Object() = default;

Object::~Object() { detachHandles(); }

const std::shared_ptr<Anchor>& Object::anchor() const {
  if (!anchor_) {
    anchor_ = std::make_shared<Anchor>();
    anchor_->target = const_cast<Object*>(this);
  }
  return anchor_;
}

void Object::detachHandles() {
  if (anchor_) anchor_->target = nullptr;
}

void Object::reviveHandles() {
  // A count of 1 means only this object holds the anchor, so no old handle can come back to life.
  // Otherwise it is dropped, and anchor() makes a new one on demand.
  if (anchor_ && anchor_.use_count() == 1)
    anchor_->target = this;
  else
    anchor_.reset();
}

std::string readableTypeName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  // The demangler allocates with malloc; freeing null after a failure is harmless.
  std::free(name);
  if (out.rfind("tri::", 0) == 0) out = out.substr(5);
  return out;
}

void throwMissingReference(const std::type_info& type) {
  throw MissingReferenceError("missing reference: the " + readableTypeName(type) +
                              " it refers to is not set or has been destroyed");
}

void throwMissingReference(const std::string& what) { throw MissingReferenceError("missing reference: " + what); }

}  // namespace tri
