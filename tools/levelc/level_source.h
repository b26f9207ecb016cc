#pragma once
// A level map in its source form (content/Levels/level_NN.txt) and its reader.
//
// A source is a few header lines, a grid of characters between `map` and `end` that is
// the level seen from above (top row = far end, the player walks up the screen), and a
// list of placed pieces that need more than one character to describe. docs/levels.md is
// the designer's reference; the short form:
//
//   title Guards on patrol            // one line for the docs
//   teaches Wait for a guard's back.  // what the level is for
//   map
//   #######
//   #..X..#                           // X end point, W win point, S player start
//   #..W..#                           // # wall, = low cover, . floor, space: nothing
//   #.a.b.#                           // K key, L locked door, D sliding door,
//   #..1..#                           // ~ laser door, G glass wall, T TNT barrel,
//   #.$S$.#                           // ^ one-way door, $ coin; any other character:
//   #######                           // a label, defined below
//   end
//   1 enemy D rewind a b              // a guard that walks S-a-b and back
//
// Every problem is reported as "file:line:column: message", all of them, not just the
// first.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace levelc {

struct Diagnostic {
  std::string file;
  int line = 0;    // 1-based
  int column = 0;  // 1-based; 0 for the whole line or file
  std::string message;

  // "file:line:column: error: message"
  std::string ToString() const;
};

struct Cell {
  int col = 0;  // 0 = leftmost grid column
  int row = 0;  // 0 = top grid row (the far end of the level)
  bool operator==(const Cell&) const = default;
};

// What a grid character stands for.
enum class Tile {
  Void,        // ' '  no floor
  Floor,       // '.'
  Wall,        // '#'
  Cover,       // '='  waist-high crates: block walking, not sight
  Start,       // 'S'
  WinPoint,    // 'W'
  EndPoint,    // 'X'
  Key,         // 'K'
  LockDoor,    // 'L'  a straight run of them is one door
  Door,        // 'D'  sliding door, a run is one door
  OneWayDoor,  // '^'  sliding door that shuts for good behind a player going up the screen
  LaserDoor,   // '~'  a run is one laser door
  Glass,       // 'G'  a run is one glass wall
  TNT,         // 'T'
  Coin,        // '$'  a coin the player picks up (floor otherwise)
  Label,       // anything else: a floor cell named in the piece list
};

// The tile of a grid character (Label for every character that is not a fixed symbol).
Tile TileOf(char c);
// True for tiles the player can stand on (labels included).
bool IsFloorTile(Tile t);

enum class PieceKind { Point, Enemy, Boss, Camera, Turn, Hint };
enum class PatrolMode { None, Rewind, Loop, FacingOnly };

// One entry of the piece list, tied to the label's cell in the grid.
struct Piece {
  char label = 0;
  PieceKind kind = PieceKind::Point;
  int line = 0, column = 0;  // where the definition is (or the first reference)
  Cell cell;

  char letter = 0;  // Enemy, Boss: the character kind
  PatrolMode mode = PatrolMode::None;
  std::vector<char> points;          // Enemy: the path; Camera: its two sweep ends; Turn: end
  std::optional<float> faceYaw;      // Enemy, Boss: degrees, 0 = up the screen (+z)
  float range = 3.0f;                // Camera: radius of the watched circle, world units
  float toAngle = 0, fromAngle = 0;  // Turn: camera angle at the end and at the start
  std::string hint;                  // Hint: which hint ("KillHost")
};

struct LevelSource {
  std::string file;
  std::string title;
  std::string teaches;
  float cellSize = 2.0f;  // world units per grid cell

  // Grid rows with the common indentation removed, padded with spaces to `cols`.
  std::vector<std::string> grid;
  int rows = 0, cols = 0;
  int gridFirstLine = 0;  // source line of grid row 0
  int gridIndent = 0;     // columns removed in front of every row

  // Pieces in the order they were defined; labels only referenced become Points.
  std::vector<Piece> pieces;
  std::map<char, size_t> pieceIndex;  // label -> index in pieces
  std::map<char, Cell> labelCells;    // where each label sits in the grid

  char tutorialTarget = 0;
  int tutorialLine = 0;

  Tile TileAt(Cell c) const { return TileOf(grid[size_t(c.row)][size_t(c.col)]); }
  char CharAt(Cell c) const { return grid[size_t(c.row)][size_t(c.col)]; }
  bool InGrid(Cell c) const { return c.row >= 0 && c.row < rows && c.col >= 0 && c.col < cols; }
  const Piece* Find(char label) const;
  bool HasBoss() const;
  // Source position of a grid cell.
  int LineOf(Cell c) const { return gridFirstLine + c.row; }
  int ColumnOf(Cell c) const { return gridIndent + c.col + 1; }
};

// Limits that keep a typo from making a huge map.
inline constexpr int kMaxRows = 200;
inline constexpr int kMaxCols = 64;

// Reads a source. Returns false when anything was wrong; `out` then holds what could be
// read and `diagnostics` every problem found.
bool ParseLevelSource(const std::string& text, const std::string& file, LevelSource& out,
                      std::vector<Diagnostic>& diagnostics);

// Checks what the reader cannot see line by line: one start, the win and end points (or
// a boss), straight door runs, labels used and defined, patrol legs a guard can walk in a
// straight line, and that the win and end points (or the boss) can be reached from the
// start, using keys on locked doors.
bool CheckLevel(const LevelSource& level, std::vector<Diagnostic>& diagnostics);

}  // namespace levelc
