#include "frontend/gl_util.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace muatan {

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
  return l > 1e-8f ? v / l : Vec3{0, 0, 1};
}
}  // namespace

Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 forward = Normalize(target - eye);
  Vec3 right = Cross(up, forward);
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
    r.At(row, 3) = -Dot(rows[row], eye);
  }
  return r;
}

Mat4 Perspective(float fieldOfViewDeg, float aspect, float nearM, float farM) {
  const float f = 1.0f / std::tan(fieldOfViewDeg * kDegToRad * 0.5f);
  Mat4 r;
  r.m.fill(0);
  r.At(0, 0) = f / aspect;
  r.At(1, 1) = f;
  // The view space looks along +Z, so depth grows with z.
  r.At(2, 2) = (farM + nearM) / (farM - nearM);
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
  const float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
  // The inverse transpose is the cofactor matrix over the determinant.
  float cof[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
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

GLuint LoadProgram(const std::filesystem::path& vertexFile, const std::filesystem::path& fragmentFile, std::string& error,
                   std::string_view fragmentDefines) {
  std::string vs, fs;
  if (!ReadSource(vertexFile, vs, error) || !ReadSource(fragmentFile, fs, error)) return 0;
  if (!fragmentDefines.empty()) {
    const size_t lineEnd = fs.find('\n');
    fs.insert(lineEnd == std::string::npos ? fs.size() : lineEnd + 1, fragmentDefines);
  }
  GLuint v = Compile(GL_VERTEX_SHADER, vs, vertexFile, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, fragmentFile, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = vertexFile.string() + " and " + fragmentFile.filename().string() + " do not link: " + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

GLuint UploadTexture(const ImageTexture& picture) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Texture coordinate v = 0 is the picture's bottom row, and GL stores the first row at v = 0.
  const size_t row = static_cast<size_t>(picture.width) * 4;
  std::vector<uint8_t> bottomUp(picture.rgba.size());
  for (int y = 0; y < picture.height; ++y)
    std::copy_n(&picture.rgba[static_cast<size_t>(picture.height - 1 - y) * row], row, &bottomUp[static_cast<size_t>(y) * row]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, picture.width, picture.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return texture;
}

}  // namespace muatan
