/*
 * Makes the presentation layer known to the engine by name: first the asset loaders, then the
 * component types, then the UI widgets' types. A process-wide flag lets the whole sequence run
 * once, however often it is called.
 */
#include "platform/EngineModules.h"
#include "platform/core/Reflection.h"
#include "platform/present/Animator.h"
#include "platform/present/AnimatorController.h"
#include "platform/present/AudioClip.h"
#include "platform/present/AudioSource.h"
#include "platform/present/Camera.h"
#include "platform/present/Environment.h"
#include "platform/present/Material.h"
#include "platform/present/MeshRenderer.h"
#include "platform/present/Model.h"
#include "platform/present/ParticleSystem.h"
#include "platform/present/Texture.h"
#include "platform/present/TrailRenderer.h"
#include "platform/scene/Assets.h"

namespace tri {

void registerUiTypes();  // the UI widgets' module

void registerPresentTypes() {
  // Set before the work starts, so a call made during registration returns at once too.
  static bool done = false;
  if (done) return;
  done = true;
  Assets::registerLoader<AnimatorController>("animator controller", loadAnimatorControllerFile);
  Assets::registerLoader<AudioClip>("audio clip", loadAudioClipFile);
  Assets::registerLoader<Texture>("texture", loadTextureFile);
  Assets::registerLoader<Material>("material", loadMaterialFile);
  Assets::registerLoader<Model>("model", loadModelFile);

  // The second template argument names the base class, here Behaviour for each component; the
  // string is the name the type is registered under.
  TypeRegistry::add<Animator, Behaviour>("Animator");
  TypeRegistry::add<AudioSource, Behaviour>("AudioSource");
  TypeRegistry::add<ParticleSystem, Behaviour>("ParticleSystem");
  TypeRegistry::add<Camera, Behaviour>("Camera");
  TypeRegistry::add<MeshRenderer, Behaviour>("MeshRenderer");
  TypeRegistry::add<Environment, Behaviour>("Environment");
  TypeRegistry::add<TrailRenderer, Behaviour>("TrailRenderer");

  // Sits behind the same flag, so repeated calls of this function do not register the UI types
  // again.
  registerUiTypes();
}

}  // namespace tri
