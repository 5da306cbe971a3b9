/*
 * Turns an image file or a small JSON description into a Texture that holds a name, a size and a
 * flat colour; no pixels are decoded. loadTextureFile picks the route by lower-cased extension:
 * .png and .ppm have the size taken from the first 512 bytes, .json is parsed and checked key by
 * key. The helpers only report success or failure, which the loader turns into an error text and a
 * null result.
 */
#include "platform/present/Texture.h"

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/core/FileRead.h"
#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

namespace tri {

namespace {

constexpr int kMaxSide = 16384;

bool readHead(const std::filesystem::path& file, std::size_t n, std::vector<unsigned char>& out) {
  std::string text;
  if (!readRegularFileHead(file, n, text).ok()) return false;
  out.assign(text.begin(), text.end());
  return true;
}

bool pngSize(const std::vector<unsigned char>& h, int& w, int& hgt) {
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width and height at 16 and 20.
  if (h.size() < 24 || !std::equal(sig, sig + 8, h.begin())) return false;
  if (!(h[12] == 'I' && h[13] == 'H' && h[14] == 'D' && h[15] == 'R')) return false;
  auto be = [&](std::size_t i) {
    // Big-endian, so 00 00 01 00 gives 256. The top byte is widened before the shift so that a
    // value of 2^31 or more stays positive and fails the upper limit below.
    return static_cast<long long>(h[i]) << 24 | h[i + 1] << 16 | h[i + 2] << 8 | h[i + 3];
  };
  long long ww = be(16), hh = be(20);
  if (ww < 1 || hh < 1 || ww > kMaxSide || hh > kMaxSide) return false;
  w = static_cast<int>(ww);
  hgt = static_cast<int>(hh);
  return true;
}

// "P3"/"P6", then width, height and maximum value, with '#' comments between them.
bool ppmSize(const std::vector<unsigned char>& h, int& w, int& hgt) {
  if (h.size() < 2 || h[0] != 'P' || (h[1] != '3' && h[1] != '6')) return false;
  std::size_t i = 2;
  long long v[3] = {0, 0, 0};
  for (long long& out : v) {
    while (i < h.size() && (std::isspace(h[i]) || h[i] == '#')) {
      if (h[i] == '#')
        while (i < h.size() && h[i] != '\n') ++i;
      else
        ++i;
    }
    if (i >= h.size() || !std::isdigit(h[i])) return false;
    while (i < h.size() && std::isdigit(h[i]) && out <= kMaxSide * 10LL) out = out * 10 + (h[i++] - '0');
  }
  if (v[0] < 1 || v[1] < 1 || v[0] > kMaxSide || v[1] > kMaxSide || v[2] < 1 || v[2] > 65535) return false;
  w = static_cast<int>(v[0]);
  hgt = static_cast<int>(v[1]);
  return true;
}

}  // namespace

std::shared_ptr<Texture> loadTextureFile(const std::filesystem::path& file, const std::string& assetName,
                                         std::string& error) {
  std::string ext = file.extension().string();
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string stem = file.stem().string();
  auto fail = [&](const std::string& why) -> std::shared_ptr<Texture> {
    error = why;  // the assets cache names the file around it
    return nullptr;
  };
  std::vector<unsigned char> head;
  if (ext == ".png" || ext == ".ppm") {
    if (!readHead(file, 512, head)) return fail("cannot read the file");
    int w = 0, h = 0;
    if (ext == ".png" ? !pngSize(head, w, h) : !ppmSize(head, w, h))
      return fail(std::string("not a valid ") + (ext == ".png" ? "PNG" : "PPM") + " image");
    return std::make_shared<Texture>(stem, assetName, file, w, h, Color{});
  }
  if (ext != ".json") return fail("unknown texture format '" + ext + "'; use .png, .ppm or .json");
  std::string text;
  if (!Assets::readFile(file, 1u << 20, text, error)) return nullptr;
  // With exceptions off, malformed text yields a discarded value, which the next line tests.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  int size[2] = {1, 1};
  const char* keys[2] = {"width", "height"};
  for (int k = 0; k < 2; ++k) {
    if (!j.contains(keys[k])) continue;
    const auto& v = j[keys[k]];
    // 64.0 is refused because it is stored as a float. An unsigned value too big for long long
    // turns negative in the conversion and fails the lower bound.
    if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > kMaxSide)
      return fail(std::string("'") + keys[k] + "' must be a whole number from 1 to 16384");
    size[k] = v.get<int>();
  }
  Color color;
  if (j.contains("color")) {
    const auto& c = j["color"];
    if (!c.is_array() || (c.size() != 3 && c.size() != 4)) return fail("'color' must be [r, g, b] or [r, g, b, a]");
    // Alpha starts at 1, so a three-element colour comes out opaque.
    float rgba[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < c.size(); ++i) {
      if (!c[i].is_number() || !(std::fabs(c[i].get<double>()) <= 1e6))
        return fail("'color' holds a value that is not a number of at most a million");
      rgba[i] = c[i].get<float>();
    }
    color = {rgba[0], rgba[1], rgba[2], rgba[3]};
  }
  for (const auto& [k, v] : j.items())
    if (k != "width" && k != "height" && k != "color")
      return fail("unknown key '" + printable(k, kMaxQuotedText) + "'");
  return std::make_shared<Texture>(stem, assetName, file, size[0], size[1], color);
}

}  // namespace tri
