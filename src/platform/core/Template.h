#pragma once
#include <memory>
#include <string>

#include "platform/core/Scene.h"

namespace tri {

// A loaded template: an inert prototype tree that Scene::instantiate copies. Never runs callbacks.
class TemplateAsset {
 public:
  TemplateAsset(std::string name, std::unique_ptr<Scene> prototype, GameObject* root)
      : name_(std::move(name)), prototype_(std::move(prototype)), root_(root) {}
  const std::string& name() const { return name_; }
  const GameObject& root() const { return *root_; }

 private:
  std::string name_;
  std::unique_ptr<Scene> prototype_;
  GameObject* root_;
};

}  // namespace tri
