#pragma once
// Small pieces the renderers share: 4x4 matrices (column-major, as GL reads them), shader
// programs from the asset folder, and textures from pictures.

#include <epoxy/gl.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/math.h"
#include "scene/components.h"

namespace muatan {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float& At(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
  float At(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
  friend Mat4 operator*(const Mat4& a, const Mat4& b);
};

// Translation, rotation and scale of a node in world space.
Mat4 ModelMatrix(Vec3 position, Quat rotation, Vec3 scale);
// A camera at `eye` looking at `target` (Y up, the camera looks along its +Z as nodes do).
Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up = {0, 1, 0});
// Perspective for that view; depth from near to far maps to -1..1.
Mat4 Perspective(float fieldOfViewDeg, float aspect, float nearM, float farM);
// The inverse transpose of the upper 3x3, for normals; column-major.
std::array<float, 9> NormalMatrix(const Mat4& model);

// A program from two shader files. Sources written for GLSL ES 3.00 are compiled as GLSL 3.30
// core, which reads them the same. 0 with `error` set (the file and the compiler's words).
// `fragmentDefines` (lines such as "#define SHADOWS 1\n") go in after the fragment stage's first
// line, for a variant of one source without the parts a draw does not need.
GLuint LoadProgram(const std::filesystem::path& vertexFile, const std::filesystem::path& fragmentFile, std::string& error,
                   std::string_view fragmentDefines = {});
// LoadProgram in two steps, for a program whose link can wait until it is first drawn with:
// the two stages compiled and attached to `program` (false with `error` set when one does not
// compile), then linked (false with `error` set when they do not link).
bool AttachProgramStages(GLuint program, const std::filesystem::path& vertexFile, const std::filesystem::path& fragmentFile,
                         std::string& error, std::string_view fragmentDefines = {});
bool LinkProgramStages(GLuint program, const std::filesystem::path& vertexFile, const std::filesystem::path& fragmentFile,
                       std::string& error);

// A picture's mipmap levels, made on the CPU (on any thread) and uploaded apart: level 0 the
// texels as given, `channels` bytes a texel, rows packed; each smaller level the linear sample of
// the one above at its texels' centres, as the driver's own mipmap pass makes them.
struct MipChain {
  int channels = 4, width = 0, height = 0;
  std::vector<std::vector<uint8_t>> levels;
};
MipChain MakeMipChain(int channels, int width, int height, std::vector<uint8_t> texels);
// An RGBA picture's chain, its rows turned bottom first as GL stores them.
MipChain PictureMipChain(const ImageTexture& picture);
// The chain as every level of the bound 2D texture.
void UploadMipChain(GLenum internalFormat, GLenum format, const MipChain& chain);

// An RGBA8 texture with mipmaps, repeating.
GLuint UploadTexture(const ImageTexture& picture);
GLuint UploadTexture(const MipChain& picture);
// Uploads `texels` (`channels` bytes a texel, rows packed) as level 0 of the bound 2D texture and
// every smaller level made from it here, each texel the linear sample of the level above at its
// centre, as the driver's own mipmap pass makes them. A software driver builds a program for that
// pass the first time it meets a format or an odd size, tens of milliseconds each, which at
// start-up was most of the first menu frame.
void UploadMipmapped(GLenum internalFormat, GLenum format, int channels, int width, int height, std::vector<uint8_t> texels);

}  // namespace muatan
