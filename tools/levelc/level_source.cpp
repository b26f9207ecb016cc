// The level source's own vocabulary: tiles by map symbol, diagnostics, piece lookup.
// Reading is in level_reader.cpp, checking in level_checker.cpp.

#include "tools/levelc/level_source.h"

#include <algorithm>

namespace levelc {

// Classifies grid characters in two steps, character to tile and tile to floor or not, looks up
// placed pieces by label, and formats error positions.
std::string Diagnostic::ToString() const {
  std::string s = file;
  if (line > 0) s += ":" + std::to_string(line);
  if (line > 0 && column > 0) s += ":" + std::to_string(column);
  return s + ": error: " + message;
}

Tile TileOf(char c) {
  switch (c) {
    case ' ':
      return Tile::Void;
    case '.':
      return Tile::Floor;
    case '#':
      return Tile::Wall;
    case '=':
      return Tile::Cover;
    case 'S':
      return Tile::Start;
    case 'W':
      return Tile::WinPoint;
    case 'X':
      return Tile::EndPoint;
    case 'K':
      return Tile::Key;
    case 'L':
      return Tile::LockDoor;
    case 'D':
      return Tile::Door;
    case '^':
      return Tile::OneWayDoor;
    case '~':
      return Tile::LaserDoor;
    case 'G':
      return Tile::Glass;
    case 'T':
      return Tile::TNT;
    case '$':
      return Tile::Coin;
    // No character is rejected here: a mistyped 's' for 'S' becomes a label.
    default:
      return Tile::Label;
  }
}

bool IsFloorTile(Tile t) {
  switch (t) {
    case Tile::Void:
    case Tile::Wall:
    case Tile::Cover:
      return false;
    // Doors, glass and TNT count as floor too, and so will a new Tile value unless it is listed
    // above.
    default:
      return true;
  }
}

const Piece* LevelSource::Find(char label) const {
  auto it = pieceIndex.find(label);
  // The pointer goes into the pieces vector, so adding a piece can invalidate it.
  return it == pieceIndex.end() ? nullptr : &pieces[it->second];
}

bool LevelSource::HasBoss() const {
  return std::any_of(pieces.begin(), pieces.end(),
                     [](const Piece& p) { return p.kind == PieceKind::Boss; });
}

}  // namespace levelc
