#pragma once
// The UI's typeface: printable ASCII rasterised once into an alpha atlas (2x2 oversampled, glyphs
// padded apart so that scaled-down text never samples its neighbour's edge), with the metrics to lay
// text out. No GL: the renderer uploads the atlas, and tests measure labels with the same numbers the
// screen shows.
#include <filesystem>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace tri::viewer {

class FontAtlas {
 public:
  static constexpr float kBakePixels = 48;
  static constexpr int kAtlas = 1024;
  static constexpr int kPadding = 16;   // atlas texels between glyphs
  static constexpr int kMipLevels = 3;  // the smallest mipmap drawn from: kPadding / 2^3 = 2 texels apart

  struct Glyph {
    float u0, v0, u1, v1;    // atlas coordinates, 0..1, v down
    float x0, y0, x1, y1;    // quad relative to the pen at the bake size, y down from the baseline
    float advance;           // pen advance at the bake size
  };

  // Null, with `why` set when given, when the file cannot be read or is not a whole TrueType font.
  static std::unique_ptr<FontAtlas> load(const std::filesystem::path& file, std::string* why = nullptr);

  const std::vector<unsigned char>& alpha() const { return alpha_; }  // kAtlas x kAtlas
  float ascent() const { return ascent_; }    // at the bake size, > 0
  float descent() const { return descent_; }  // at the bake size, < 0
  // The glyph of a byte; bytes outside printable ASCII show as '?'.
  const Glyph& glyph(unsigned char c) const { return glyphs_[(c >= 32 && c < 127 ? c : '?') - 32]; }
  // Width of one line at `pixelSize`, one glyph per UTF-8 sequence.
  float lineWidth(std::string_view line, float pixelSize) const;
  // Distance between baselines at `pixelSize`.
  float lineHeight(float pixelSize) const { return (ascent_ - descent_) * pixelSize / kBakePixels * 1.15f; }
  // Size of a block of lines ('\n' separated) at `pixelSize`: the widest line by the lines' height.
  glm::vec2 measure(std::string_view text, float pixelSize) const;

 private:
  std::vector<unsigned char> alpha_;
  Glyph glyphs_[95] = {};
  float ascent_ = 0, descent_ = 0;
};

}  // namespace tri::viewer
