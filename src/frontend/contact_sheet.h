#pragma once
// Screenshots tiled on one picture with their names under them, for a person to look over many
// screens at once (tools/tour writes one for each window size).

#include <string>
#include <vector>

#include "frontend/text.h"
#include "media/image.h"

namespace muatan {

class ContactSheet {
 public:
  static constexpr int kTileWidth = 480, kColumns = 6, kGap = 8, kNameHeight = 28;
  // Keeps `picture` scaled down to the tile width (its aspect kept), named `name`.
  void Add(std::string name, const ImageTexture& picture);
  bool Empty() const { return tiles_.empty(); }
  // The tiles row by row on a dark ground, each name written under its tile in `font`.
  ImageTexture Compose(FontFace& font) const;

 private:
  struct Tile {
    std::string name;
    ImageTexture picture;
  };
  std::vector<Tile> tiles_;
};

}  // namespace muatan
