#pragma once
// Ground meshes made from a height function. assets/meshes/<name>.json describes one square of
// ground centred on the origin, and the patches of it that other meshes copy:
//
// {
//   "terrain": {
//     "size": 2000,          // side of the square
//     "cells": 120,          // quads along each side
//     "flatHalfSize": 650,   // where |x| and |z| are both within this, the ground is at height 0
//     "riseDistance": 200,   // beyond the flat square the hills grow to full height over this
//     "edgeHeight": 60,      // height gained evenly from the flat square's edge to the map's edge
//     "uvTile": 25,          // ground units per repeat of the ground texture (default 10)
//     "hills": [{"height": 70, "wavelength": [430, 370], "phase": [0.4, 1.9]}]
//   },
//   "patches": {"Hutan1": {"min": [x, z], "max": [x, z]}}
// }
//
// Mesh "<name>" is the whole square; mesh "<name>:Hutan1" the part of its grid that covers the
// patch's rectangle (widened to whole cells), with the very same vertices, so anything placed on
// a patch sits exactly on the ground. Every hill term is height * s(x) * s(z) with
// s(x) = (1 + sin(2 pi x / wavelength + phase)) / 2; the sum is at least 0.

#include <map>
#include <string>
#include <vector>

#include "scene/render_assets.h"
#include "scene/value.h"

namespace muatan {

struct TerrainHill {
  double height = 0;
  double wavelengthX = 1, wavelengthZ = 1;
  double phaseX = 0, phaseZ = 0;
};

struct TerrainShape {
  double size = 0;
  int cells = 1;
  double flatHalfSize = 0;
  double riseDistance = 0;
  double edgeHeight = 0;
  double uvTile = 10;
  std::vector<TerrainHill> hills;

  double Height(double x, double z) const;
  // Coordinate of grid line i (0 to cells) along either axis.
  double Line(int i) const { return -size / 2 + size * i / cells; }
};

struct TerrainPatch {
  double minX = 0, minZ = 0, maxX = 0, maxZ = 0;
};

struct TerrainFile {
  TerrainShape shape;
  std::map<std::string, TerrainPatch, std::less<>> patches;
};

inline constexpr int kMaxTerrainCells = 2048;
// No number of a terrain file may be larger than this (metres, or radians for phases).
inline constexpr double kMaxTerrainMagnitude = 1e6;
inline constexpr double kMinTerrainUvTile = 0.001;

// Throws LoadError naming `file` and the value that is wrong.
TerrainFile ParseTerrainFile(const Value& document, const std::string& file);
MeshRef BuildTerrainMesh(const TerrainShape& shape, std::string name);
// Throws LoadError when the patch lies outside the square.
MeshRef BuildTerrainPatch(const TerrainShape& shape, const TerrainPatch& patch, std::string name);

}  // namespace muatan
