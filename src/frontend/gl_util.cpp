#include "frontend/gl_util.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace muatan {

// Vectors are columns, so a * b applies b first and then a.
Mat4 operator*(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.At(row, k) * b.At(k, col);
      r.At(row, col) = s;
    }
  return r;
}

// The columns are the node's scaled axes after rotation: unrotated, a scale of (2, 1, 1) gives (2,
// 0, 0) as the first column. The bottom row keeps 0, 0, 0, 1 from Mat4's default.
Mat4 ModelMatrix(Vec3 position, Quat rotation, Vec3 scale) {
  const Vec3 axes[3] = {rotation * Vec3{scale.x, 0, 0}, rotation * Vec3{0, scale.y, 0}, rotation * Vec3{0, 0, scale.z}};
  Mat4 r;
  for (int col = 0; col < 3; ++col) {
    r.At(0, col) = axes[col].x;
    r.At(1, col) = axes[col].y;
    r.At(2, col) = axes[col].z;
  }
  r.At(0, 3) = position.x;
  r.At(1, 3) = position.y;
  r.At(2, 3) = position.z;
  return r;
}

namespace {
Vec3 Normalize(Vec3 v) {
  const float l = v.Length();
  // A vector too short to have a direction becomes +Z, so LookAt stays finite when eye and target
  // coincide.
  return l > 1e-8f ? v / l : Vec3{0, 0, 1};
}
}  // namespace

Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 forward = Normalize(target - eye);
  Vec3 right = Cross(up, forward);
  // The cross product vanishes when `up` lies along the view direction, so world Y is tried before
  // the fixed X axis.
  if (right.Length() < 1e-5f) right = Cross(Vec3{0, 1, 0}, forward);
  if (right.Length() < 1e-5f) right = Vec3{1, 0, 0};  // looking straight up or down
  right = Normalize(right);
  const Vec3 screenUp = Cross(forward, right);
  Mat4 r;
  const Vec3 rows[3] = {right, screenUp, forward};
  for (int row = 0; row < 3; ++row) {
    r.At(row, 0) = rows[row].x;
    r.At(row, 1) = rows[row].y;
    r.At(row, 2) = rows[row].z;
    // Puts the eye at the origin of view space: for the eye itself the two dot products cancel to
    // 0.
    r.At(row, 3) = -Dot(rows[row], eye);
  }
  return r;
}

Mat4 Perspective(float fieldOfViewDeg, float aspect, float nearM, float farM) {
  const float f = 1.0f / std::tan(fieldOfViewDeg * kDegToRad * 0.5f);
  Mat4 r;
  // The identity's 1 at (3, 3) would otherwise be added to w.
  r.m.fill(0);
  r.At(0, 0) = f / aspect;
  r.At(1, 1) = f;
  // The view space looks along +Z, so depth grows with z.
  r.At(2, 2) = (farM + nearM) / (farM - nearM);
  // With near 1 and far 3 the two depth terms are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3
  // gives 3 / 3 = 1.
  r.At(2, 3) = -2.0f * farM * nearM / (farM - nearM);
  r.At(3, 2) = 1;
  return r;
}

std::array<float, 9> NormalMatrix(const Mat4& model) {
  float a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = model.At(r, c);
  const float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  // A model flattened to zero volume has no inverse; it gets a zero matrix instead of infinities.
  const float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
  // The inverse transpose is the cofactor matrix over the determinant.
  float cof[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Taking the indices cyclically builds the cofactor's sign in: r = 0, c = 1 gives a12 * a20
      // - a10 * a22, already negated.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      cof[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) * inv;
    }
  std::array<float, 9> out{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[static_cast<size_t>(c * 3 + r)] = cof[r][c];
  return out;
}

namespace {

bool ReadSource(const std::filesystem::path& file, std::string& source, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read the shader " + file.string();
    return false;
  }
  std::stringstream s;
  s << in.rdbuf();
  source = s.str();
  const std::string es = "#version 300 es";
  // Only the first match is replaced; a source without this text is compiled as it stands.
  if (auto at = source.find(es); at != std::string::npos) source.replace(at, es.size(), "#version 330 core");
  return true;
}

GLuint Compile(GLenum stage, const std::string& source, const std::filesystem::path& file, std::string& error) {
  GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = file.string() + " does not compile: " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

bool AttachProgramStages(GLuint program, const std::filesystem::path& vertexFile, const std::filesystem::path& fragmentFile,
                         std::string& error, std::string_view fragmentDefines) {
  std::string vs, fs;
  if (!ReadSource(vertexFile, vs, error) || !ReadSource(fragmentFile, fs, error)) return false;
  if (!fragmentDefines.empty()) {
    const size_t lineEnd = fs.find('\n');
    fs.insert(lineEnd == std::string::npos ? fs.size() : lineEnd + 1, fragmentDefines);
  }
  GLuint v = Compile(GL_VERTEX_SHADER, vs, vertexFile, error);
  if (!v) return false;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, fragmentFile, error);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  glAttachShader(program, v);
  glAttachShader(program, f);
  // Freed with the program.
  glDeleteShader(v);
  glDeleteShader(f);
  return true;
}

bool LinkProgramStages(GLuint program, const std::filesystem::path& vertexFile, const std::filesystem::path& fragmentFile,
                       std::string& error) {
  glLinkProgram(program);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return true;
  char log[2048] = {};
  glGetProgramInfoLog(program, sizeof log, nullptr, log);
  error = vertexFile.string() + " and " + fragmentFile.filename().string() + " do not link: " + log;
  return false;
}

GLuint LoadProgram(const std::filesystem::path& vertexFile, const std::filesystem::path& fragmentFile, std::string& error,
                   std::string_view fragmentDefines) {
  GLuint program = glCreateProgram();
  if (!AttachProgramStages(program, vertexFile, fragmentFile, error, fragmentDefines) ||
      !LinkProgramStages(program, vertexFile, fragmentFile, error)) {
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

namespace {
// Where each texel of a level `to` wide samples the level `from` wide: the two texels either side
// of its centre and the weight of the second, the edge clamped.
struct Tap {
  int first, second;
  int weight;  // of the second, in 256ths
};
// Two 8-bit values blended as the driver blends them, the step rounded to the nearest.
int Lerp(int a, int b, int weight) { return a + (((b - a) * weight + 128) >> 8); }
std::vector<Tap> TapsAcross(int from, int to) {
  std::vector<Tap> taps(static_cast<size_t>(to));
  const float scale = static_cast<float>(from) / static_cast<float>(to);
  for (int i = 0; i < to; ++i) {
    const float u = (static_cast<float>(i) + 0.5f) * scale - 0.5f;
    const float base = std::floor(u);
    const int a = static_cast<int>(base);
    taps[static_cast<size_t>(i)] = {std::clamp(a, 0, from - 1), std::clamp(a + 1, 0, from - 1), static_cast<int>((u - base) * 256 + 0.5f)};
  }
  return taps;
}
}  // namespace

MipChain MakeMipChain(int channels, int width, int height, std::vector<uint8_t> texels) {
  MipChain chain{channels, width, height, {}};
  chain.levels.push_back(std::move(texels));
  const size_t c = static_cast<size_t>(channels);
  while (width > 1 || height > 1) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    const std::vector<Tap> across = TapsAcross(width, w), down = TapsAcross(height, h);
    const std::vector<uint8_t>& above = chain.levels.back();
    std::vector<uint8_t> next(static_cast<size_t>(w) * static_cast<size_t>(h) * c, 0);
    const size_t row = static_cast<size_t>(width) * c;
    for (int y = 0; y < h; ++y) {
      const Tap& ty = down[static_cast<size_t>(y)];
      const uint8_t* top = &above[static_cast<size_t>(ty.first) * row];
      const uint8_t* bottom = &above[static_cast<size_t>(ty.second) * row];
      uint8_t* out = &next[static_cast<size_t>(y) * static_cast<size_t>(w) * c];
      for (int x = 0; x < w; ++x) {
        const Tap& tx = across[static_cast<size_t>(x)];
        const size_t l = static_cast<size_t>(tx.first) * c, r = static_cast<size_t>(tx.second) * c;
        for (size_t k = 0; k < c; ++k) {
          const int upper = Lerp(top[l + k], top[r + k], tx.weight), lower = Lerp(bottom[l + k], bottom[r + k], tx.weight);
          out[static_cast<size_t>(x) * c + k] = static_cast<uint8_t>(Lerp(upper, lower, ty.weight));
        }
      }
    }
    chain.levels.push_back(std::move(next));
    width = w;
    height = h;
  }
  return chain;
}

void UploadMipChain(GLenum internalFormat, GLenum format, const MipChain& chain) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  int w = chain.width, h = chain.height;
  for (size_t level = 0; level < chain.levels.size(); ++level) {
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(internalFormat), w, h, 0, format, GL_UNSIGNED_BYTE,
                 chain.levels[level].data());
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
}

void UploadMipmapped(GLenum internalFormat, GLenum format, int channels, int width, int height, std::vector<uint8_t> texels) {
  UploadMipChain(internalFormat, format, MakeMipChain(channels, width, height, std::move(texels)));
}

MipChain PictureMipChain(const ImageTexture& picture) {
  // Texture coordinate v = 0 is the picture's bottom row, and GL stores the first row at v = 0.
  const size_t row = static_cast<size_t>(picture.width) * 4;
  std::vector<uint8_t> bottomUp(picture.rgba.size());
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(&picture.rgba[static_cast<size_t>(picture.height - 1 - y) * row], row, &bottomUp[static_cast<size_t>(y) * row]);
  return MakeMipChain(4, picture.width, picture.height, std::move(bottomUp));
}

GLuint UploadTexture(const MipChain& picture) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  UploadMipChain(GL_RGBA8, GL_RGBA, picture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return texture;
}

GLuint UploadTexture(const ImageTexture& picture) { return UploadTexture(PictureMipChain(picture)); }

}  // namespace muatan
