#include "app/viewer/FontAtlas.h"

#include "app/viewer/FontFile.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>

namespace tri::viewer {

std::unique_ptr<FontAtlas> FontAtlas::load(const std::filesystem::path& file, std::string* why) {
  // The rasteriser trusts every offset in the file: only a checked, whole TrueType file reaches it.
  std::vector<unsigned char> ttf;
  std::string reason;
  if (!readFontFile(file, ttf, reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, ttf.data(), 0)) {
    if (why) *why = "not a font the UI can draw with";
    return nullptr;
  }
  auto font = std::make_unique<FontAtlas>();
  font->alpha_.assign(static_cast<std::size_t>(kAtlas) * kAtlas, 0);
  stbtt_pack_context pack;
  // Small labels are drawn from the atlas's third mipmap (an eighth of its size); glyphs packed closer
  // than two of its texels bleed into each other there (a box round a letter).
  if (!stbtt_PackBegin(&pack, font->alpha_.data(), kAtlas, kAtlas, 0, kPadding, nullptr)) return nullptr;
  stbtt_PackSetOversampling(&pack, 2, 2);
  stbtt_packedchar packed[95];
  const int ok = stbtt_PackFontRange(&pack, ttf.data(), 0, kBakePixels, 32, 95, packed);
  stbtt_PackEnd(&pack);
  if (!ok) return nullptr;
  const float inv = 1.0f / kAtlas;
  for (int i = 0; i < 95; ++i) {
    const stbtt_packedchar& p = packed[i];
    font->glyphs_[i] = {p.x0 * inv, p.y0 * inv, p.x1 * inv, p.y1 * inv, p.xoff, p.yoff, p.xoff2, p.yoff2, p.xadvance};
  }
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  const float k = stbtt_ScaleForPixelHeight(&info, kBakePixels);
  font->ascent_ = static_cast<float>(ascent) * k;
  font->descent_ = static_cast<float>(descent) * k;
  return font;
}

float FontAtlas::lineWidth(std::string_view line, float pixelSize) const {
  float w = 0;
  for (unsigned char c : line)
    if (c < 0x80 || c >= 0xC0) w += glyph(c).advance;
  return w * pixelSize / kBakePixels;
}

glm::vec2 FontAtlas::measure(std::string_view text, float pixelSize) const {
  float widest = 0;
  int lines = 0;
  while (true) {
    auto nl = text.find('\n');
    widest = std::max(widest, lineWidth(text.substr(0, nl), pixelSize));
    ++lines;
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return {widest, lineHeight(pixelSize) * static_cast<float>(lines)};
}

}  // namespace tri::viewer
