/*
 * Holds the GLSL text of the renderer's programs and hands it out as named pairs of vertex and
 * fragment stages. The lit pair is assembled on first use in four variants, by putting defines in
 * front of one shared body; the shadow, sky and sprite pairs are fixed. None of the stored texts
 * has a version line: glslSource() adds it, with the precision defaults that the ES target needs,
 * so a body has to pass through it before it is compiled. Attribute locations are written into the
 * vertex stages and must agree with the vertex arrays that feed them.
 */
#include "app/viewer/Shaders.h"

namespace tri::viewer {

namespace {

// Shared by the stages that light or fog a colour: the display transform (a filmic curve, then the
// screen's gamma) and the fog. The gamma x^(1/2.2) is a fit in x^(1/2) and x^(1/4), within 0.72 of one
// step of an 8-bit screen over 0..1: square roots are single instructions where pow is a logarithm
// and an exponential per channel, which a CPU renderer pays for on every pixel.
#define TRI_COMMON                                                                  \
  "vec3 toDisplay(vec3 c) {\n"                                                      \
  "  c = max(c, vec3(0.0));\n"                                                      \
  "  c = clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0);\n" \
  "  vec3 s = sqrt(c);\n"                                                           \
  "  return 1.0078443 * s + 0.0675626 * sqrt(s) - 0.0772746 * c;\n"                 \
  "}\n"                                                                             \
  "uniform vec3 uFogColor;\n"                                                       \
  "uniform vec2 uFogRange;\n"                                                       \
  "vec3 applyFog(vec3 c, float distance) {\n"                                       \
  "  float f = clamp((distance - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);\n" \
  "  return mix(c, uFogColor, f * f * (3.0 - 2.0 * f));\n"                          \
  "}\n"

// The lit stages are written once and built in variants by the defines in front of them: TEXTURED
// (0: the surface has no image, so the sample is skipped) and SHADOW_TAPS (4 filtered compares for a
// soft edge, or 1 where every pixel is paid for by the CPU).
const char* const kLitVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aEmissiveRoughness;
layout(location = 5) in vec4 iModel0;
layout(location = 6) in vec4 iModel1;
layout(location = 7) in vec4 iModel2;
layout(location = 8) in vec4 iModel3;
layout(location = 9) in vec3 iNormal0;
layout(location = 10) in vec3 iNormal1;
layout(location = 11) in vec3 iNormal2;
layout(location = 12) in vec4 iTint;
layout(location = 13) in vec4 iEmissiveRoughness;
layout(location = 14) in vec2 iUvScale;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uAmbient;
out vec3 vWorld;
out vec3 vNormal;
#if TEXTURED
out vec2 vUv;
#endif
// What stays the same over a triangle (one material, one instance) is not interpolated.
flat out vec4 vColor;
flat out vec3 vEmissive;
flat out vec3 vSpecular;  // shininess, highlight strength, rim strength
out vec4 vLight;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
#if TEXTURED
  vUv = aUv;
  if (iUvScale.x > 0.0) {
    // Surfaces (ground, roads, walls) take their texture in world metres along the face's main axes,
    // so a stretched box keeps the texture's scale.
    vec3 n = abs(vNormal);
    vec2 w = n.y >= n.x && n.y >= n.z ? world.xz : (n.x >= n.z ? world.zy : world.xy);
    vUv = w / iUvScale.x;
  }
#endif
  vColor = aColor * iTint;
  // The renderer's material adds its glow to the mesh's and, when it gives one (w >= 0), sets the roughness.
  vEmissive = aEmissiveRoughness.xyz + iEmissiveRoughness.xyz;
  float r = clamp(iEmissiveRoughness.w >= 0.0 ? iEmissiveRoughness.w : aEmissiveRoughness.w, 0.04, 1.0);
  // Blinn-Phong with the shininess and strength that the roughness calls for.
  float shininess = exp2(10.0 * (1.0 - r) + 1.0);
  vSpecular = vec3(shininess, (shininess + 8.0) / 25.0 * mix(0.04, 0.005, r), (1.0 - r) * 0.25 * uAmbient);
  vLight = uLightViewProjection * world;
  gl_Position = uViewProjection * world;
}
)";

// A point outside the shadow map's square or past its far end counts as lit, so the map's border
// leaves no dark edge. The bias grows from 1.5 texels where the surface faces the sun to 4.5 where
// the light only grazes it. Surfaces turned away skip the lookup, which is harmless because sun is
// ndl times shadow and ndl is zero there. With a fade range of 40 to 50 m, a fully shaded pixel at
// 45 m gets half the sunlight. Fog goes on before toDisplay(), since the fog colour is mixed in
// the same linear light as the surface.
const char* const kLitFragment = TRI_COMMON R"(in vec3 vWorld;
in vec3 vNormal;
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
flat in vec4 vColor;
flat in vec3 vEmissive;
flat in vec3 vSpecular;
in vec4 vLight;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uShadowOn;
uniform vec2 uShadowFade;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform float uAmbient;
uniform vec3 uCameraPosition;
out vec4 outColor;

float sunShadow(vec3 n) {
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (uShadowOn < 0.5 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Slope-scaled bias against acne.
  float bias = uShadowTexel * (1.5 + 3.0 * (1.0 - abs(dot(n, uSunDirection))));
  float z = p.z - bias;
#if SHADOW_TAPS == 1
  // One bilinear compare (4 texels).
  return texture(uShadowMap, vec3(p.xy, z));
#else
  // Four bilinear compares (16 texels) soften the edge.
  float d = uShadowTexel * 0.75;
  float s = texture(uShadowMap, vec3(p.xy + vec2(-d, -d), z));
  s += texture(uShadowMap, vec3(p.xy + vec2(d, -d), z));
  s += texture(uShadowMap, vec3(p.xy + vec2(-d, d), z));
  s += texture(uShadowMap, vec3(p.xy + vec2(d, d), z));
  return s * 0.25;
#endif
}

void main() {
#if TEXTURED
  vec4 base = texture(uTexture, vUv) * vColor;
#else
  vec4 base = vColor;
#endif
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 toLight = -uSunDirection;
  vec3 eye = uCameraPosition - vWorld;
  float eyeDistance = length(eye);
  vec3 toEye = eye / max(eyeDistance, 1e-4);
  float ndl = max(dot(n, toLight), 0.0);
  float shadow = ndl > 0.0 ? sunShadow(n) : 0.0;
  // Towards the shadow distance, where the far crowd casts none, the shade fades out rather than stops.
  shadow = mix(shadow, 1.0, smoothstep(uShadowFade.x, uShadowFade.y, eyeDistance));
  // Hemisphere ambient: the sky's light from above, the ground's bounce from below.
  vec3 sky = mix(uSkyHorizon, uSkyTop, clamp(n.y, 0.0, 1.0));
  vec3 ambient = mix(uGround, sky, n.y * 0.5 + 0.5) * uAmbient;
  // Half of the sky's tint: shade reads as shade, not as blue paint.
  ambient = mix(ambient, vec3(dot(ambient, vec3(0.333))), 0.5);
  vec3 h = normalize(toLight + toEye);
  float spec = pow(max(dot(n, h), 0.0), vSpecular.x) * vSpecular.y;
  float rim = 1.0 - max(dot(n, toEye), 0.0);
  float rim2 = rim * rim;
  float fresnel = rim2 * rim2 * rim * vSpecular.z;
  float sun = ndl * shadow;
  vec3 lit = base.rgb * (ambient + uSunColor * sun) + uSunColor * (spec * sun) + sky * fresnel + vEmissive;
  lit = applyFog(lit, eyeDistance);
  outColor = vec4(toDisplay(lit), base.a);
}
)";

// Owns the assembled sources of the lit variants together with the stages made from them. The
// stages are built from c_str() of strings in the same object, so those strings must stay
// unchanged and live as long as the stages are in use; copying or moving the struct would put that
// at risk.
struct LitVariants {
  // The position is the variant number: bit 0 means no texture, bit 1 means a single shadow tap.
  // The constructor and litShader() use the same numbering, so a change here has to be made in all
  // three places.
  static constexpr const char* kNames[4] = {"lit", "lit-plain", "lit-1tap", "lit-plain-1tap"};
  std::string vertex[4], fragment[4];
  ShaderStages stages[4];
  LitVariants() {
    for (int i = 0; i < 4; ++i) {
      // Bit 0 is inverted, being set when there is no texture. Variant 1 gets TEXTURED 0 and
      // SHADOW_TAPS 4; variant 2 gets TEXTURED 1 and SHADOW_TAPS 1.
      std::string defines = std::string("#define TEXTURED ") + ((i & 1) ? "0" : "1") + "\n#define SHADOW_TAPS " +
                            ((i & 2) ? "1" : "4") + "\n";
      // The defines must come before the body, whose #if lines test them. Both stages get the same
      // block, so vUv is declared in both or in neither and the pair still links.
      vertex[i] = defines + kLitVertex;
      fragment[i] = defines + kLitFragment;
      stages[i] = {kNames[i], vertex[i].c_str(), fragment[i].c_str()};
    }
  }
};

const LitVariants& litVariants() {
  // Built on the first call and kept until the program exits, so references and pointers into it
  // stay good for callers. C++ also guarantees that the construction runs once, even if several
  // threads arrive together.
  static const LitVariants v;
  return v;
}

// Only the position and the instance's model matrix are read, at the same locations (0 and 5 to 8)
// as in the lit vertex stage, so vertex arrays laid out for the lit pass can be used here too.
// Keep the two in step when a location changes. The colour written is a constant; the depth comes
// from gl_Position.
const ShaderStages kShadow{"shadow",
                           R"(layout(location = 0) in vec3 aPosition;
layout(location = 5) in vec4 iModel0;
layout(location = 6) in vec4 iModel1;
layout(location = 7) in vec4 iModel2;
layout(location = 8) in vec4 iModel3;
uniform mat4 uViewProjection;
void main() {
  gl_Position = uViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)",
                           R"(out vec4 outColor;
void main() { outColor = vec4(1.0); }
)"};

// Subtracting the near point from the far point cancels the camera's position and leaves a
// direction, normalized per pixel because interpolation changes its length. With z and w both 1
// the triangle lies at depth 1, the value an ordinary clear leaves, so a depth test has to accept
// equal depths for the sky to appear. The ground tint is reached in full at up = -0.25. The
// horizon band is 80% fog colour at up = 0 and about 20% at up = 0.1. t128 passes through the 32nd
// and 64th powers on its way.
const ShaderStages kSky{"sky",
                        R"(layout(location = 0) in vec2 aCorner;
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
  // One triangle over the whole screen at the far plane; the ray is the view direction there.
  vec4 far = uInverseViewProjection * vec4(aCorner, 1.0, 1.0);
  vec4 near = uInverseViewProjection * vec4(aCorner, -1.0, 1.0);
  vRay = far.xyz / far.w - near.xyz / near.w;
  gl_Position = vec4(aCorner, 1.0, 1.0);
}
)",
                        TRI_COMMON R"(in vec3 vRay;
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
out vec4 outColor;
void main() {
  vec3 ray = normalize(vRay);
  float up = ray.y;
  // up^0.55 as a fit in square roots (within 0.71 of an 8-bit step).
  float u = clamp(up, 0.0, 1.0), su = sqrt(u);
  vec3 sky = mix(uSkyHorizon, uSkyTop, 0.9512057 * su - 0.0472249 * sqrt(su) + 0.0979904 * u);
  // Below the horizon the far ground fades into the fog's haze.
  vec3 below = mix(uFogColor, uGround * 0.6 + uFogColor * 0.4, clamp(-up * 4.0, 0.0, 1.0));
  vec3 c = up >= 0.0 ? sky : below;
  float toSun = max(dot(ray, -uSunDirection), 0.0);
  // toSun^24 and toSun^900 by squaring (900 = 512 + 256 + 128 + 4).
  float t2 = toSun * toSun, t4 = t2 * t2, t8 = t4 * t4, t16 = t8 * t8;
  float t128 = t16 * t16;
  t128 = t128 * t128;
  t128 = t128 * t128;
  float t256 = t128 * t128, t512 = t256 * t256;
  c += uSunColor * (t512 * t256 * t128 * t4 * 6.0 + t16 * t8 * 0.18);
  // A band of the fog's colour hugs the horizon so that the fogged ground meets the sky.
  c = mix(c, uFogColor, exp(-abs(up) * 14.0) * 0.8);
  outColor = vec4(toDisplay(c), 1.0);
}
)"};

// A non-zero axis selects a streak; otherwise the quad faces the camera, turned by w in radians.
// When the axis points straight along the line of sight the cross product vanishes, so the
// camera's right stands in for the side. The discard is needed because (1 - r2) squared rises
// again outside the circle: at r2 = 2, a corner, it would be 1. Within it, r2 = 0.5 gives 0.25.
// Additive sprites carry their strength in the colour, scaled before toDisplay(), with alpha fixed
// at 1; the others leave it in alpha for blending.
const ShaderStages kSprite{"sprite",
                           R"(layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iAxisRotation;
layout(location = 3) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
uniform vec3 uCameraPosition;
out vec2 vCorner;
out vec4 vColor;
out float vStreak;
out float vDistance;
void main() {
  vec3 centre = iPositionSize.xyz;
  float size = iPositionSize.w;
  vec3 axis = iAxisRotation.xyz;
  vec3 world;
  if (dot(axis, axis) > 1e-6) {
    // A streak from centre - axis to centre, turned about its axis to face the camera.
    vec3 side = cross(axis, centre - uCameraPosition);
    side = dot(side, side) > 1e-8 ? normalize(side) : uCameraRight;
    world = centre - axis * (0.5 - 0.5 * aCorner.y) + side * aCorner.x * size * 0.5;
    vStreak = 1.0;
  } else {
    float c = cos(iAxisRotation.w), s = sin(iAxisRotation.w);
    vec2 k = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y);
    world = centre + (uCameraRight * k.x + uCameraUp * k.y) * size * 0.5;
    vStreak = 0.0;
  }
  vCorner = aCorner;
  vColor = iColor;
  vDistance = distance(world, uCameraPosition);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)",
                           TRI_COMMON R"(in vec2 vCorner;
in vec4 vColor;
in float vStreak;
in float vDistance;
uniform float uAdditive;
out vec4 outColor;
void main() {
  float a;
  if (vStreak > 0.5) {
    // Bright core across the width, fading toward the tail.
    a = (1.0 - vCorner.x * vCorner.x) * (0.35 + 0.65 * (vCorner.y * 0.5 + 0.5));
  } else {
    float r2 = dot(vCorner, vCorner);
    if (r2 >= 1.0) discard;
    a = (1.0 - r2) * (1.0 - r2);
  }
  a *= vColor.a;
  vec3 c = vColor.rgb;
  // Light-like sprites fade out in the fog; covering ones take its colour.
  float f = clamp((vDistance - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
  if (uAdditive > 0.5) {
    outColor = vec4(toDisplay(c * a * (1.0 - f)), 1.0);
  } else {
    outColor = vec4(toDisplay(applyFog(c, vDistance)), a);
  }
}
)"};

}  // namespace

// GLSL wants the version line ahead of everything else but comments and blank space, so the body
// must not bring its own. A target other than Core330 gets the ES header. ES fragment stages have
// no default precision for float, nor ES 3.00 for sampler2DShadow, so without these lines the lit
// fragment stage would not compile there.
std::string glslSource(const char* body, GlslTarget target) {
  std::string s = target == GlslTarget::Core330
                      ? "#version 330 core\n"
                      : "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
  return s + body;
}

const ShaderStages& litShader(bool textured, int shadowTaps) {
  // An untextured surface with one tap gives 1 + 2 = 3, "lit-plain-1tap". A tap count other than 1
  // selects the four-tap variants.
  return litVariants().stages[(textured ? 0 : 1) + (shadowTaps == 1 ? 2 : 0)];
}
const ShaderStages& shadowShader() { return kShadow; }
const ShaderStages& skyShader() { return kSky; }
const ShaderStages& spriteShader() { return kSprite; }
// Lists the four lit variants first, then the fixed pairs. A new pair has to be added here by hand
// to be included.
std::vector<const ShaderStages*> allShaders() {
  std::vector<const ShaderStages*> all;
  // The loop variable must be a reference: the address of a copy would dangle once the iteration
  // ends.
  for (const ShaderStages& lit : litVariants().stages) all.push_back(&lit);
  for (const ShaderStages* s : {&kShadow, &kSky, &kSprite}) all.push_back(s);
  return all;
}

}  // namespace tri::viewer
