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

std::string FragmentShaderSource(const PipelineKey& key) {
  std::string s = "#version 300 es\nprecision highp float;\nin vec4 vColor;\n";
  for (int i = 0; i < key.texCoords; ++i) s += "in vec2 vTex" + Index(i) + ";\n";
  for (int i = 0; i < kStages; ++i) s += "uniform sampler2D uTex" + Index(i) + ";\nuniform mat2 uBump" + Index(i) + ";\n";
  s += "out vec4 fragColor;\nvoid main() {\n";
  s += "  vec4 diffuse = vColor;\n  vec4 current = diffuse;\n  vec2 offset = vec2(0.0);\n  vec4 tex;\n";
  for (int i = 0; i < kStages; ++i) {
    const PipelineKey::Stage& st = key.stages[i];
    if (st.colorOp == D3DTOP_DISABLE) break;  // the chain ends at the first disabled stage
    const std::string coord =
        st.texCoordIndex < key.texCoords ? "vTex" + Index(st.texCoordIndex) + " + offset" : "offset";
    // An empty stage reads opaque black, as the interface defines.
    s += "  tex = " + (st.texture ? "texture(uTex" + Index(i) + ", " + coord + ")" : std::string("vec4(0.0, 0.0, 0.0, 1.0)")) +
         ";\n";
    const std::string rgb = Operation(st.colorOp, Argument(st.colorArg1) + ".rgb", Argument(st.colorArg2) + ".rgb",
                                      "current.rgb");
    const std::string alpha =
        Operation(st.alphaOp, Argument(st.alphaArg1) + ".a", Argument(st.alphaArg2) + ".a", "current.a");
    s += "  current = vec4(" + rgb + ", " + alpha + ");\n";
    // A bump stage's (du, dv) shifts the next stage's lookup only.
    s += st.colorOp == D3DTOP_BUMPENVMAP ? "  offset = uBump" + Index(i) + " * tex.xy;\n" : "  offset = vec2(0.0);\n";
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
  return &programs_.emplace(key, p).first->second;
}

}  // namespace d3d9impl
