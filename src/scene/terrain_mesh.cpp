#include "scene/terrain_mesh.h"

#include <algorithm>
#include <cmath>

#include "scene/registry.h"

namespace muatan {

namespace {

// Every number of a terrain file is a distance, a height or an angle of the map: far beyond any
// of them, vertices would not fit a float, nor grid lines an int.
bool InRange(double v) { return std::fabs(v) <= kMaxTerrainMagnitude; }
const std::string kRangeText = "must be within -" + std::to_string(static_cast<long>(kMaxTerrainMagnitude)) + " to " +
                               std::to_string(static_cast<long>(kMaxTerrainMagnitude));

// A number the member `key` holds, finite; anything else throws naming `where`.
bool FiniteNumber(const Value* v) { return v && v->IsNumber() && std::isfinite(v->AsNumber()); }

double Number(const Value& v, const char* key, const std::string& where) {
  const Value* m = v.Find(key);
  if (!m) throw LoadError(where + ": \"" + key + "\" is missing");
  if (!FiniteNumber(m)) throw LoadError(where + ": \"" + key + "\" must be a number");
  if (!InRange(m->AsNumber())) throw LoadError(where + ": \"" + key + "\" " + kRangeText);
  return m->AsNumber();
}

double NumberOr(const Value& v, const char* key, double fallback, const std::string& where) {
  return v.Has(key) ? Number(v, key, where) : fallback;
}

void Pair(const Value& v, const char* key, double& a, double& b, const std::string& where) {
  const Value* m = v.Find(key);
  if (!m) throw LoadError(where + ": \"" + key + "\" is missing");
  if (!m->IsList() || m->AsList().size() != 2 || !FiniteNumber(&m->AsList()[0]) || !FiniteNumber(&m->AsList()[1]))
    throw LoadError(where + ": \"" + key + "\" must be [a, b]");
  a = m->AsList()[0].AsNumber();
  b = m->AsList()[1].AsNumber();
  if (!InRange(a) || !InRange(b)) throw LoadError(where + ": \"" + key + "\" " + kRangeText);
}

// The grid lines i0..i1 x j0..j1 of the square as a mesh.
MeshRef BuildGrid(const TerrainShape& s, int i0, int i1, int j0, int j1, std::string name) {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = std::move(name);
  const int w = i1 - i0 + 1, h = j1 - j0 + 1;
  const size_t vertices = static_cast<size_t>(w) * static_cast<size_t>(h);
  mesh->positions.resize(vertices);
  mesh->normals.resize(vertices);
  mesh->uv0.resize(vertices);
  const double step = s.size / s.cells;
  for (int j = j0; j <= j1; ++j) {
    const double z = s.Line(j);
    for (int i = i0; i <= i1; ++i) {
      const double x = s.Line(i);
      const size_t k = static_cast<size_t>(j - j0) * w + (i - i0);
      mesh->positions[k] = {static_cast<float>(x), static_cast<float>(s.Height(x, z)), static_cast<float>(z)};
      // Slopes from the neighbouring grid lines, inside the patch or not, so a patch's normals
      // match the whole square's.
      const double dx = (s.Height(x + step, z) - s.Height(x - step, z)) / (2 * step);
      const double dz = (s.Height(x, z + step) - s.Height(x, z - step)) / (2 * step);
      const double len = std::sqrt(dx * dx + 1 + dz * dz);
      mesh->normals[k] = {static_cast<float>(-dx / len), static_cast<float>(1 / len), static_cast<float>(-dz / len)};
      mesh->uv0[k] = {static_cast<float>(x / s.uvTile), static_cast<float>(z / s.uvTile)};
    }
  }
  mesh->indices.resize(static_cast<size_t>(w - 1) * (h - 1) * 6);
  size_t n = 0;
  for (int j = 0; j + 1 < h; ++j)
    for (int i = 0; i + 1 < w; ++i) {
      const auto at = [&](int di, int dj) { return static_cast<uint32_t>((j + dj) * w + i + di); };
      // Both triangles face up (+y), wound as the built-in quad is.
      for (uint32_t k : {at(0, 0), at(1, 1), at(1, 0), at(0, 0), at(0, 1), at(1, 1)}) mesh->indices[n++] = k;
    }
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace

double TerrainShape::Height(double x, double z) const {
  const double d = std::max(std::fabs(x), std::fabs(z)) - flatHalfSize;
  if (d <= 0) return 0;
  double ramp = riseDistance > 0 ? std::min(1.0, d / riseDistance) : 1.0;
  ramp = ramp * ramp * (3 - 2 * ramp);
  const double margin = size / 2 - flatHalfSize;
  double height = margin > 0 ? edgeHeight * std::min(1.0, d / margin) : 0;
  constexpr double kTwoPi = 6.283185307179586;
  for (const TerrainHill& hill : hills)
    height += hill.height * 0.25 * (1 + std::sin(kTwoPi * x / hill.wavelengthX + hill.phaseX)) *
              (1 + std::sin(kTwoPi * z / hill.wavelengthZ + hill.phaseZ));
  return ramp * height;
}

TerrainFile ParseTerrainFile(const Value& doc, const std::string& file) {
  const Value* t = doc.Find("terrain");
  if (!t || !t->IsRecord()) throw LoadError(file + ": expected an object with \"terrain\"");
  for (const auto& [key, v] : doc.AsRecord())
    if (key != "terrain" && key != "patches") throw LoadError(file + ": unknown key \"" + key + "\"");
  const std::string where = file + ": terrain";
  TerrainFile out;
  TerrainShape& s = out.shape;
  s.size = Number(*t, "size", where);
  if (!(s.size > 0)) throw LoadError(where + ": \"size\" must be above 0");
  const Value* cellsValue = t->Find("cells");
  // A whole number as a file writes one: 2.0 is not.
  if (!cellsValue || !cellsValue->IsInteger()) throw LoadError(where + ": \"cells\" must be a whole number");
  const long long cells = cellsValue->kind() == Value::Kind::Unsigned ? static_cast<long long>(cellsValue->AsUnsigned())
                                                                      : cellsValue->AsInt();
  if (cells < 1 || cells > kMaxTerrainCells)
    throw LoadError(where + ": \"cells\" must be 1 to " + std::to_string(kMaxTerrainCells) + ", not " + std::to_string(cells));
  s.cells = static_cast<int>(cells);
  s.flatHalfSize = NumberOr(*t, "flatHalfSize", 0, where);
  s.riseDistance = NumberOr(*t, "riseDistance", 0, where);
  s.edgeHeight = NumberOr(*t, "edgeHeight", 0, where);
  s.uvTile = NumberOr(*t, "uvTile", 10, where);
  if (s.flatHalfSize < 0 || s.riseDistance < 0) throw LoadError(where + ": distances must not be negative");
  if (!(s.uvTile >= kMinTerrainUvTile)) throw LoadError(where + ": \"uvTile\" must be at least 0.001");
  const std::vector<std::string> known{"size", "cells", "flatHalfSize", "riseDistance", "edgeHeight", "uvTile", "hills"};
  for (const auto& [key, v] : t->AsRecord())
    if (std::find(known.begin(), known.end(), key) == known.end())
      throw LoadError(where + ": unknown key \"" + key + "\"");
  if (const Value* hills = t->Find("hills")) {
    if (!hills->IsList()) throw LoadError(where + ": \"hills\" must be a list");
    for (size_t i = 0; i < hills->AsList().size(); ++i) {
      const Value& h = hills->AsList()[i];
      const std::string at = where + ": hill " + std::to_string(i);
      if (!h.IsRecord()) throw LoadError(at + " must be an object");
      TerrainHill hill;
      hill.height = Number(h, "height", at);
      Pair(h, "wavelength", hill.wavelengthX, hill.wavelengthZ, at);
      if (h.Has("phase")) Pair(h, "phase", hill.phaseX, hill.phaseZ, at);
      if (!(hill.wavelengthX > 0) || !(hill.wavelengthZ > 0)) throw LoadError(at + ": wavelengths must be above 0");
      if (hill.height < 0) throw LoadError(at + ": \"height\" must not be negative");
      s.hills.push_back(hill);
    }
  }
  if (const Value* patches = doc.Find("patches")) {
    if (!patches->IsRecord()) throw LoadError(file + ": \"patches\" must be an object");
    for (const auto& [name, v] : patches->AsRecord()) {
      const std::string at = file + ": patch \"" + name + "\"";
      if (!v.IsRecord()) throw LoadError(at + " must be an object");
      TerrainPatch p;
      Pair(v, "min", p.minX, p.minZ, at);
      Pair(v, "max", p.maxX, p.maxZ, at);
      if (!(p.minX < p.maxX) || !(p.minZ < p.maxZ)) throw LoadError(at + ": \"min\" must lie below \"max\" on both axes");
      out.patches.emplace(name, p);
    }
  }
  return out;
}

MeshRef BuildTerrainMesh(const TerrainShape& shape, std::string name) {
  return BuildGrid(shape, 0, shape.cells, 0, shape.cells, std::move(name));
}

MeshRef BuildTerrainPatch(const TerrainShape& shape, const TerrainPatch& patch, std::string name) {
  const double step = shape.size / shape.cells;
  // Clamped while still a double: a patch far outside a small ground must not overflow the int.
  const auto line = [&](double v) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(shape.cells))); };
  auto first = [&](double v) { return line(std::floor((v + shape.size / 2) / step + 1e-9)); };
  auto last = [&](double v) { return line(std::ceil((v + shape.size / 2) / step - 1e-9)); };
  const int i0 = first(patch.minX), i1 = last(patch.maxX), j0 = first(patch.minZ), j1 = last(patch.maxZ);
  if (i1 <= i0 || j1 <= j0) throw LoadError("patch " + name + " lies outside its ground");
  return BuildGrid(shape, i0, i1, j0, j1, std::move(name));
}

}  // namespace muatan
