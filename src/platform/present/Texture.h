#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Math.h"

namespace tri {

// An image by asset name: assets/textures/NAME.png, .ppm or .json (a placeholder description
// {"width": 64, "height": 64, "color": [r, g, b, a]}, every key optional). Only the name, the size and a
// flat colour are kept; a window may load the pixels from file() when it draws. Immutable once loaded.
class Texture {
 public:
  Texture(std::string name, std::string assetName, std::filesystem::path file, int width, int height, Color color)
      : name_(std::move(name)),
        assetName_(std::move(assetName)),
        file_(std::move(file)),
        width_(width),
        height_(height),
        color_(color) {}

  const std::string& name() const { return name_; }            // the file's stem ("robot1")
  const std::string& assetName() const { return assetName_; }  // "textures/robot1.png"
  const std::filesystem::path& file() const { return file_; }
  int width() const { return width_; }  // pixels; 0 when the file does not say
  int height() const { return height_; }
  Color color() const { return color_; }  // placeholder tint; white for image files

 private:
  std::string name_;
  std::string assetName_;
  std::filesystem::path file_;
  int width_;
  int height_;
  Color color_;
};

// Asset loader for textures: checks the file's signature and reads its size. Null with `error` set for
// an unknown extension or a file that is not what its extension says.
std::shared_ptr<Texture> loadTextureFile(const std::filesystem::path& file, const std::string& assetName,
                                         std::string& error);

}  // namespace tri
