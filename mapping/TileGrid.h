#pragma once

namespace orv {

/// How a W × H image splits into the 300 × 300 tiles of the final render; the
/// last column and row may be narrower. Tiles are numbered row by row.
struct TileGrid {
  static constexpr int kTileSize = 300;
  int width = 0;
  int height = 0;

  int Columns() const { return (width + kTileSize - 1) / kTileSize; }
  int Rows() const { return (height + kTileSize - 1) / kTileSize; }
  int Count() const { return Columns() * Rows(); }
  int TileWidth(int x) const { return width - x < kTileSize ? width - x : kTileSize; }
  int TileHeight(int y) const { return height - y < kTileSize ? height - y : kTileSize; }
  /// Top-left corner of tile `index`.
  int TileX(int index) const { return index % Columns() * kTileSize; }
  int TileY(int index) const { return index / Columns() * kTileSize; }
};

}  // namespace orv
