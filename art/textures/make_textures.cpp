// Writes the surface textures of assets/textures: small tileable greyscale-ish images that a material's
// colour tints (ground, road, concrete, metal). Each is made from wrapped value noise, so it repeats
// without seams. Build and run it from the repository's root when a texture should change:
//
//   g++ -std=c++20 -O2 -I/usr/include/stb art/textures/make_textures.cpp -o /tmp/make_textures \
//     && /tmp/make_textures assets/textures
//
// and commit the PNGs it writes; the build and the tests only read them.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 128;

// Hash of a lattice point wrapped to `period` cells: a repeatable pseudo-random value in 0..1.
float lattice(int x, int y, int period, std::uint32_t seed) {
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Smoothly interpolated noise with `period` cells across the image, so it tiles.
float noise(float u, float v, int period, std::uint32_t seed) {
  float x = u * static_cast<float>(period), y = v * static_cast<float>(period);
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
  float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float fractal(float u, float v, int period, std::uint32_t seed, int octaves) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += noise(u, v, period << o, seed + static_cast<std::uint32_t>(o)) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

struct Rgb {
  float r, g, b;
};

bool write(const std::string& dir, const char* name, const std::function<Rgb(float, float)>& shade) {
  std::vector<unsigned char> px(kSize * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      Rgb c = shade((static_cast<float>(x) + 0.5f) / kSize, (static_cast<float>(y) + 0.5f) / kSize);
      unsigned char* p = &px[static_cast<std::size_t>(y * kSize + x) * 3];
      p[0] = static_cast<unsigned char>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
      p[1] = static_cast<unsigned char>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
      p[2] = static_cast<unsigned char>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
    }
  std::string file = dir + "/" + name;
  if (!stbi_write_png(file.c_str(), kSize, kSize, 3, px.data(), kSize * 3)) {
    std::fprintf(stderr, "make_textures: cannot write %s\n", file.c_str());
    return false;
  }
  std::printf("wrote %s\n", file.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_textures OUTPUT_FOLDER\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = true;
  // Grass: patches of lighter and darker ground with fine blades of speckle; a slight yellow-green cast.
  ok &= write(dir, "ground.png", [](float u, float v) {
    float patches = fractal(u, v, 4, 11, 3);
    float blades = fractal(u, v, 32, 12, 2);
    float l = 0.78f + (patches - 0.5f) * 0.35f + (blades - 0.5f) * 0.22f;
    return Rgb{l * 0.97f, l, l * 0.9f};
  });
  // Asphalt: fine grain with the odd pale stone and a few darker stains.
  ok &= write(dir, "road.png", [](float u, float v) {
    float grain = noise(u, v, 64, 21);
    float stones = noise(u, v, 48, 22) > 0.82f ? 0.12f : 0.0f;
    float stains = fractal(u, v, 3, 23, 3);
    float l = 0.82f + (grain - 0.5f) * 0.16f + stones - (stains > 0.62f ? (stains - 0.62f) * 0.6f : 0.0f);
    return Rgb{l, l, l * 1.02f};
  });
  // Concrete: soft blotches, pores and a seam along two edges (panels when it repeats).
  ok &= write(dir, "concrete.png", [](float u, float v) {
    float blotch = fractal(u, v, 4, 31, 4);
    float pores = noise(u, v, 64, 32) < 0.12f ? -0.1f : 0.0f;
    float seam = (u < 0.012f || v < 0.012f) ? -0.22f : 0.0f;
    float l = 0.84f + (blotch - 0.5f) * 0.22f + pores + seam;
    return Rgb{l, l * 0.99f, l * 0.96f};
  });
  // Metal: brushed streaks along u, a panel seam and rivets near the corners.
  ok &= write(dir, "metal.png", [](float u, float v) {
    float streak = noise(u * 0.25f, v, 64, 41);
    float wear = fractal(u, v, 4, 42, 3);
    float seam = (v < 0.015f || u < 0.015f) ? -0.3f : 0.0f;
    float rivet = 0;
    for (float cx : {0.08f, 0.92f})
      for (float cy : {0.08f, 0.92f}) {
        float d = std::hypot(u - cx, v - cy);
        if (d < 0.025f) rivet = 0.18f - d * 4;
      }
    float l = 0.8f + (streak - 0.5f) * 0.14f + (wear - 0.5f) * 0.12f + seam + rivet;
    return Rgb{l * 0.98f, l, l * 1.03f};
  });
  return ok ? 0 : 1;
}
