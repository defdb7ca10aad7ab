#include "fixed_function.h"

#include <string>

#include "d3d9/d3d9.h"

namespace d3d9impl {
namespace {

std::string Index(int i) { return std::to_string(i); }

std::string VertexShaderSource(const PipelineKey& key) {
  std::string s = "#version 300 es\nuniform mat4 uMatrix;\n";
  s += "layout(location = " + Index(kPositionAttribute) + ") in vec3 aPosition;\n";
  if (key.diffuse) s += "layout(location = " + Index(kDiffuseAttribute) + ") in vec4 aDiffuse;\n";
  if (key.lighting) s += "uniform vec3 uEmissive;\nuniform float uMaterialAlpha;\n";
  for (int i = 0; i < key.texCoords; ++i) {
    s += "layout(location = " + Index(kTexCoordAttribute + i) + ") in vec2 aTex" + Index(i) + ";\n";
    s += "out vec2 vTex" + Index(i) + ";\n";
  }
  for (int i = 0; i < key.layers; ++i)
    s += "uniform float uLayerAlpha" + Index(i) + ";\nout float vLayerAlpha" + Index(i) + ";\n";
  s += "out vec4 vColor;\nvoid main() {\n";
  // The matrix arrives as rows of the row-vector form, which GL reads as
  // columns: its product with a column vector is the row-vector product.
  s += "  vec4 p = uMatrix * vec4(aPosition, 1.0);\n";
  // Depth 0..w of the left-handed clip space becomes GL's -w..w.
  s += "  gl_Position = vec4(p.x, p.y, 2.0 * p.z - p.w, p.w);\n";
  // A vertex colour is a 0xAARRGGBB word: bytes B, G, R, A.
  const std::string diffuse = key.diffuse ? "aDiffuse.zyxw" : "vec4(1.0)";
  if (key.lighting)
    // No lights: only the emissive colour and the diffuse alpha remain.
    s += "  vColor = vec4(uEmissive, " + std::string(key.diffuse ? "aDiffuse.w" : "uMaterialAlpha") + ");\n";
  else
    s += "  vColor = " + diffuse + ";\n";
  for (int i = 0; i < key.texCoords; ++i) s += "  vTex" + Index(i) + " = aTex" + Index(i) + ";\n";
  // A layer's alpha reaches the fragments as a lit vertex's alpha does.
  for (int i = 0; i < key.layers; ++i) s += "  vLayerAlpha" + Index(i) + " = uLayerAlpha" + Index(i) + ";\n";
  s += "}\n";
  return s;
}

std::string Argument(uint8_t arg) {
  switch (arg) {
    case D3DTA_DIFFUSE: return "diffuse";
    case D3DTA_TEXTURE: return "tex";
    default: return "current";
  }
}

std::string Operation(uint8_t op, const std::string& a1, const std::string& a2, const std::string& keep) {
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    default: return keep;
  }
}

// A stage's lookup, shifted by the bump stage before it.
std::string Lookup(const PipelineKey& key, int stage, const std::string& sampler) {
  const PipelineKey::Stage& st = key.stages[stage];
  const std::string coord =
      st.texCoordIndex < key.texCoords ? "vTex" + Index(st.texCoordIndex) + " + offset" : "offset";
  // An empty stage reads opaque black, as the interface defines.
  return st.texture ? "texture(" + sampler + ", " + coord + ")" : std::string("vec4(0.0, 0.0, 0.0, 1.0)");
}

// A stage's colour and alpha operations on `tex`.
std::string Combine(const PipelineKey::Stage& st, const std::string& tex) {
  auto argument = [&](uint8_t arg) { return arg == D3DTA_TEXTURE ? tex : Argument(arg); };
  const std::string rgb =
      Operation(st.colorOp, argument(st.colorArg1) + ".rgb", argument(st.colorArg2) + ".rgb", "current.rgb");
  const std::string alpha = Operation(st.alphaOp, argument(st.alphaArg1) + ".a", argument(st.alphaArg2) + ".a", "current.a");
  return "  current = vec4(" + rgb + ", " + alpha + ");\n";
}

// A bump stage's (du, dv) shifts the next stage's lookup only.
std::string NextOffset(const PipelineKey::Stage& st, int stage, const std::string& tex) {
  return st.colorOp == D3DTOP_BUMPENVMAP ? "  offset = uBump" + Index(stage) + " * " + tex + ".xy;\n"
                                         : "  offset = vec2(0.0);\n";
}

int EnabledStages(const PipelineKey& key) {
  int n = 0;
  while (n < kStages && key.stages[n].colorOp != D3DTOP_DISABLE) ++n;
  return n;
}

// The layers' chains: every stage before the last looked up once (none of
// their lookups depends on the diffuse colour), the last once per layer;
// each layer's result converted to bytes and blended over the bytes below
// as the target's blend does: the product of two bytes is
// (p + (p >> 8) + 128) >> 8 with p = x * y, the sum saturates, alpha stays.
std::string LayerChains(const PipelineKey& key) {
  const int last = EnabledStages(key) - 1;
  std::string s;
  for (int i = 0; i < last; ++i) {
    s += "  vec4 tex" + Index(i) + " = " + Lookup(key, i, "uTex" + Index(i)) + ";\n";
    s += NextOffset(key.stages[i], i, "tex" + Index(i));
  }
  for (int l = 0; l < key.layers; ++l)
    s += "  vec4 layer" + Index(l) + " = " + Lookup(key, last, "uLayer" + Index(l)) + ";\n";
  s += "  vec4 under = uUnder;\n";
  for (int l = 0; l < key.layers; ++l) {
    s += "  diffuse = vec4(vColor.rgb, vLayerAlpha" + Index(l) + ");\n  current = diffuse;\n";
    for (int i = 0; i < last; ++i) s += Combine(key.stages[i], "tex" + Index(i));
    s += Combine(key.stages[last], "layer" + Index(l));
    s += l == 0 && key.blackUnder ? "  under = OverBlack(current, under);\n" : "  under = Over(current, under);\n";
  }
  s += "  fragColor = (under / 255.0).bgra;\n";
  return s;
}

std::string FragmentShaderSource(const PipelineKey& key) {
  std::string s = "#version 300 es\nprecision highp float;\nin vec4 vColor;\n";
  for (int i = 0; i < key.texCoords; ++i) s += "in vec2 vTex" + Index(i) + ";\n";
  for (int i = 0; i < kStages; ++i) s += "uniform sampler2D uTex" + Index(i) + ";\nuniform mat2 uBump" + Index(i) + ";\n";
  s += "out vec4 fragColor;\n";
  if (key.layers) {
    for (int i = 0; i < key.layers; ++i) s += "uniform sampler2D uLayer" + Index(i) + ";\nin float vLayerAlpha" + Index(i) + ";\n";
    // Bytes held in floats: every value is a whole number below 2^24, so
    // the arithmetic is exact, and cheaper than integer lanes.
    s += "uniform vec4 uUnder;\n"
         "vec3 Scale(vec3 c, float a) {\n  vec3 p = c * a;\n  return floor((p + floor(p / 256.0) + 128.0) / 256.0);\n}\n"
         "vec4 Over(vec4 colour, vec4 under) {\n"
         "  vec4 c = roundEven(clamp(colour, 0.0, 1.0) * 255.0);\n"
         "  return vec4(min(Scale(c.rgb, c.a) + Scale(under.rgb, 255.0 - c.a), vec3(255.0)), under.a);\n}\n"
         // Over zeros the second product is zero and the sum at most 255.
         "vec4 OverBlack(vec4 colour, vec4 under) {\n"
         "  vec4 c = roundEven(clamp(colour, 0.0, 1.0) * 255.0);\n"
         "  return vec4(Scale(c.rgb, c.a), under.a);\n}\n";
  }
  s += "void main() {\n";
  s += "  vec4 diffuse = vColor;\n  vec4 current = diffuse;\n  vec2 offset = vec2(0.0);\n  vec4 tex;\n";
  if (key.layers) return s + LayerChains(key) + "}\n";
  for (int i = 0; i < EnabledStages(key); ++i) {
    s += "  tex = " + Lookup(key, i, "uTex" + Index(i)) + ";\n";
    s += Combine(key.stages[i], "tex");
    s += NextOffset(key.stages[i], i, "tex");
  }
  // The target keeps bytes B, G, R, A in its R, G, B, A channels, so that a
  // plain read gives the back buffer's own byte order.
  s += "  fragColor = current.bgra;\n}\n";
  return s;
}

GLuint Compile(GLenum type, const std::string& source) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

const Program* ProgramCache::Get(const PipelineKey& key) {
  if (auto it = programs_.find(key); it != programs_.end()) return &it->second;
  GLuint vs = Compile(GL_VERTEX_SHADER, VertexShaderSource(key));
  GLuint fs = Compile(GL_FRAGMENT_SHADER, FragmentShaderSource(key));
  GLuint id = 0;
  if (vs && fs) {
    id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
      glDeleteProgram(id);
      id = 0;
    }
  }
  if (vs) glDeleteShader(vs);
  if (fs) glDeleteShader(fs);
  if (!id) return nullptr;

  Program p;
  p.id = id;
  p.matrix = glGetUniformLocation(id, "uMatrix");
  p.emissive = glGetUniformLocation(id, "uEmissive");
  p.materialAlpha = glGetUniformLocation(id, "uMaterialAlpha");
  glUseProgram(id);
  for (int i = 0; i < kStages; ++i) {
    p.bump[i] = glGetUniformLocation(id, ("uBump" + Index(i)).c_str());
    glUniform1i(glGetUniformLocation(id, ("uTex" + Index(i)).c_str()), i);
  }
  for (int i = 0; i < key.layers; ++i) {
    p.layerAlpha[i] = glGetUniformLocation(id, ("uLayerAlpha" + Index(i)).c_str());
    glUniform1i(glGetUniformLocation(id, ("uLayer" + Index(i)).c_str()), kStages + i);
  }
  p.under = glGetUniformLocation(id, "uUnder");
  return &programs_.emplace(key, p).first->second;
}

}  // namespace d3d9impl
