/*
 * Gives components their names for messages, their enabled state and their calls by operation
 * name. Engine callbacks and immediate calls go through Scene::guarded, while delayed calls are
 * handed to the scene's schedule with an absolute due time.
 */
#include "platform/core/Component.h"

#include "platform/core/EngineCore.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace tri {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

Scene& Component::scene() const { return owner_->scene(); }

// The type is null until the component is added to an object; "?" stands in for it.
std::string Component::displayName() const { return owner_->path() + "#" + (type_ ? type_->name() : std::string("?")); }

bool Component::destroyRequested() const { return destroyMarked_ || owner_->destroyRequested(); }

// On an inactive object only the flag changes and no callback runs here. Both flags are written
// before the callback, so an OnEnable that calls setEnabled(false) gets its OnDisable at once,
// nested inside.
void Behaviour::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  GameObject& go = gameObject();
  go.scene().findablesChanged();
  if (!go.activeInHierarchy()) return;
  if (on) {
    if (!live_) {
      live_ = true;
      go.scene().componentBecameLive(*this);
      Scene::guarded(*this, "OnEnable", [&] { OnEnable(); });
    }
  } else if (live_) {
    live_ = false;
    Scene::guarded(*this, "OnDisable", [&] { OnDisable(); });
  }
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject().activeInHierarchy(); }

void Behaviour::invoke(std::string_view name, float seconds) {
  const CallInfo* call = typeInfo().call(name);
  if (!call) {
    Debug::logError("invoke: " + typeInfo().name() + " on '" + gameObject().path() + "' has no operation '" +
                    std::string(name) + "'");
    return;
  }
  if (call->arg != ArgKind::None) {
    Debug::logError("invoke: operation '" + std::string(name) + "' of " + typeInfo().name() + " on '" +
                    gameObject().path() + "' takes an argument; delayed calls take none");
    return;
  }
  if (!(seconds >= 0)) seconds = 0;  // negative or NaN delays run at the next due check
  // With the clock at 12.5, a 7 second delay is due at 19.5; with no engine running, time counts
  // from 0.
  double now = EngineCore::tryCurrent() ? EngineCore::current().clock().time : 0.0;
  gameObject().scene().schedule(*this, *call, now + static_cast<double>(seconds));
}

bool Behaviour::callOperation(std::string_view name) {
  std::string error;
  bool ok = false;
  // `ok` starts false and turns true only when invokeOperation reports success.
  Scene::guarded(*this, std::string(name).c_str(), [&] { ok = invokeOperation(*this, name, CallArg{}, &error); });
  if (!ok && !error.empty()) Debug::logError(error);
  return ok;
}

}  // namespace tri
