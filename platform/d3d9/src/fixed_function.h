#pragma once
// The fixed-function pipeline of the device written as GLSL: one program
// per combination of the states that change the code, made on first use.
#include <GLES3/gl3.h>

#include <compare>
#include <cstdint>
#include <map>

namespace d3d9impl {

constexpr int kStages = 2;        // texture stages (and samplers) the device offers
constexpr int kMaxTexCoords = 3;  // texture coordinate pairs a vertex may carry
constexpr int kMaxLayers = 4;     // layers one pass may draw (texture units after the stages')

// Vertex attribute locations.
constexpr GLuint kPositionAttribute = 0;
constexpr GLuint kDiffuseAttribute = 1;
constexpr GLuint kTexCoordAttribute = 2;  // first of kMaxTexCoords

struct PipelineKey {
  struct Stage {
    uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint8_t texCoordIndex = 0;
    bool texture = false;  // a texture is bound to the stage
    auto operator<=>(const Stage&) const = default;
  };
  bool lighting = false;
  bool diffuse = false;  // vertices carry a diffuse colour
  uint8_t texCoords = 0;
  Stage stages[kStages];
  // Above 0: the last stage of the chain is run once per layer, each with
  // its own texture and alpha, and each result laid over the one before
  // with the byte arithmetic of the target's "source alpha over" blend,
  // starting from a known colour: the bytes as many blended passes give.
  uint8_t layers = 0;
  // The known colour under the layers has no red, green or blue: the first
  // layer is laid over it as its own scaled colour.
  bool blackUnder = false;
  auto operator<=>(const PipelineKey&) const = default;
};

struct Program {
  GLuint id = 0;
  GLint matrix = -1;         // mat4: world * view * projection, row-vector order
  GLint emissive = -1;       // vec3: lit colour
  GLint materialAlpha = -1;  // float: lit alpha without a vertex colour
  GLint bump[kStages] = {-1, -1};  // mat2 per bump stage
  GLint layerAlpha[kMaxLayers] = {-1, -1, -1, -1};  // float: a layer's diffuse alpha
  GLint under = -1;  // vec4: the bytes under the layers, in the chain's R, G, B, A order
};

class ProgramCache {
 public:
  // The program for key, compiled on first use with the context bound;
  // null when it does not compile (a fault of this layer, not of the caller).
  const Program* Get(const PipelineKey& key);

 private:
  std::map<PipelineKey, Program> programs_;
};

}  // namespace d3d9impl
