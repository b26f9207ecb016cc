// Checking a level that read cleanly: counts of starts, exits and bosses, closed edges,
// straight door runs, clear patrol legs, and that every goal and key can be reached from
// the player start (with the keys in reach opening locked doors, and one-way doors shutting
// behind the player).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>

#include "tools/levelc/level_source.h"

namespace levelc {

namespace {

// The four neighbours of a cell (columns, rows).
constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

class Checker {
 public:
  Checker(const LevelSource& level, std::vector<Diagnostic>& diags) : l_(level), diags_(diags) {}

  bool Run() {
    if (l_.rows == 0) return false;
    CheckCounts();
    CheckRuns();
    CheckPieces();
    if (ok_) CheckReachable();
    return ok_;
  }

 private:
  void Error(Cell c, const std::string& m) { Error(l_.LineOf(c), l_.ColumnOf(c), m); }
  void Error(int line, int col, const std::string& m) {
    diags_.push_back({l_.file, line, col, m});
    ok_ = false;
  }

  std::vector<Cell> CellsOf(Tile t) const {
    std::vector<Cell> out;
    for (int r = 0; r < l_.rows; ++r)
      for (int c = 0; c < l_.cols; ++c)
        if (l_.TileAt({c, r}) == t) out.push_back({c, r});
    return out;
  }

  size_t Cells() const { return size_t(l_.rows) * size_t(l_.cols); }
  size_t Index(Cell c) const { return size_t(c.row) * size_t(l_.cols) + size_t(c.col); }

  // The one flood fill: the cells reached from `starts` (marked in `seen`) through
  // neighbours that `enter` lets in, in the order reached. Starts already seen are skipped.
  template <class Enter>
  std::vector<Cell> Fill(const std::vector<Cell>& starts, std::vector<uint8_t>& seen,
                         Enter enter) const {
    std::vector<Cell> reached;
    for (Cell s : starts)
      if (!seen[Index(s)]) {
        seen[Index(s)] = 1;
        reached.push_back(s);
      }
    for (size_t next = 0; next < reached.size(); ++next) {
      Cell cur = reached[next];
      for (auto& step : kSteps) {
        Cell n{cur.col + step[0], cur.row + step[1]};
        if (!l_.InGrid(n) || seen[Index(n)] || !enter(n)) continue;
        seen[Index(n)] = 1;
        reached.push_back(n);
      }
    }
    return reached;
  }

  void CheckCounts() {
    auto starts = CellsOf(Tile::Start), wins = CellsOf(Tile::WinPoint),
         ends = CellsOf(Tile::EndPoint);
    if (starts.empty()) Error(l_.gridFirstLine, 0, "the map has no player start 'S'");
    for (size_t i = 1; i < starts.size(); ++i) Error(starts[i], "a second player start 'S'");
    int bosses = 0;
    for (auto& p : l_.pieces)
      if (p.kind == PieceKind::Boss && ++bosses > 1)
        Error(p.line, p.column, "a level holds one boss");
    if (bosses > 0) {
      // The boss's death ends a boss level; an exit would let the player walk past it.
      for (auto& w : wins) Error(w, "a boss level has no win point 'W': killing the boss wins it");
      for (auto& e : ends) Error(e, "a boss level has no end point 'X': killing the boss wins it");
    } else {
      if (wins.empty()) Error(l_.gridFirstLine, 0, "the map has no win point 'W' (and no boss)");
      if (ends.empty()) Error(l_.gridFirstLine, 0, "the map has no end point 'X' (and no boss)");
      for (size_t i = 1; i < wins.size(); ++i) Error(wins[i], "a second win point 'W'");
      for (size_t i = 1; i < ends.size(); ++i) Error(ends[i], "a second end point 'X'");
    }
    for (int r = 0; r < l_.rows; ++r)
      for (int c = 0; c < l_.cols; ++c) {
        Cell cell{c, r};
        if (!IsFloorTile(l_.TileAt(cell))) continue;
        // A floor cell on the edge of the grid, or next to nothing, lets the player walk off.
        for (auto& step : kSteps) {
          Cell n{c + step[0], r + step[1]};
          if (!l_.InGrid(n) || l_.TileAt(n) == Tile::Void) {
            Error(cell, "floor at the edge of the level: close it with a wall '#'");
            break;
          }
        }
      }
  }

  // Door, laser and glass cells form straight runs, one piece per run.
  void CheckRuns() {
    for (Tile t : {Tile::LockDoor, Tile::Door, Tile::OneWayDoor, Tile::LaserDoor, Tile::Glass}) {
      std::vector<uint8_t> seen(Cells(), 0);
      for (Cell c : CellsOf(t)) {
        if (seen[Index(c)]) continue;
        std::vector<Cell> group = Fill({c}, seen, [&](Cell n) { return l_.TileAt(n) == t; });
        bool oneRow =
            std::all_of(group.begin(), group.end(), [&](Cell g) { return g.row == c.row; });
        bool oneCol =
            std::all_of(group.begin(), group.end(), [&](Cell g) { return g.col == c.col; });
        if (!oneRow && !oneCol)
          Error(c, std::string("the '") + l_.CharAt(c) +
                       "' cells touching here are not one straight row or column");
        else if (t == Tile::OneWayDoor && !OneWayAcross(group))
          Error(c,
                "a one-way door '^' lies across the way up the screen: a run along one row with "
                "floor above and below every cell (it shuts behind a player going up)");
      }
    }
  }

  // A one-way door closes once the player is beyond it up the screen, so it must bar a
  // way that runs up the screen.
  bool OneWayAcross(const std::vector<Cell>& run) const {
    for (Cell g : run) {
      if (g.row != run.front().row) return false;
      for (int dr : {-1, 1}) {
        Cell n{g.col, g.row + dr};
        if (!l_.InGrid(n) || !IsFloorTile(l_.TileAt(n)) || l_.TileAt(n) == Tile::OneWayDoor)
          return false;
      }
    }
    return true;
  }

  bool Blocks(Cell c, bool doorsOpen) const {
    if (!l_.InGrid(c)) return true;
    switch (l_.TileAt(c)) {
      case Tile::Void:
      case Tile::Wall:
      case Tile::Cover:
      case Tile::Glass:
      case Tile::TNT:
        return true;
      case Tile::LockDoor:
        return !doorsOpen;
      default:
        return false;
    }
  }

  // A guard walks its legs in straight lines: every leg must cross only open cells.
  bool LegClear(Cell a, Cell b) const {
    float ax = a.col + 0.5f, ay = a.row + 0.5f, bx = b.col + 0.5f, by = b.row + 0.5f;
    float len = std::hypot(bx - ax, by - ay);
    if (len == 0) return true;
    float nx = -(by - ay) / len, ny = (bx - ax) / len;
    int steps = int(len * 10) + 1;
    for (int s = 0; s <= steps; ++s) {
      float t = float(s) / float(steps);
      for (float off : {-0.3f, 0.0f, 0.3f}) {
        float x = ax + (bx - ax) * t + nx * off, y = ay + (by - ay) * t + ny * off;
        if (Blocks({int(std::floor(x)), int(std::floor(y))}, false)) return false;
      }
    }
    return true;
  }

  void CheckPieces() {
    for (auto& p : l_.pieces) {
      if (!l_.InGrid(p.cell)) continue;
      if (p.kind == PieceKind::Enemy &&
          (p.mode == PatrolMode::Rewind || p.mode == PatrolMode::Loop)) {
        std::vector<Cell> path{p.cell};
        std::vector<char> names{p.label};
        for (char pt : p.points)
          if (const Piece* q = l_.Find(pt)) {
            path.push_back(q->cell);
            names.push_back(pt);
          }
        size_t legs = p.mode == PatrolMode::Loop ? path.size() : path.size() - 1;
        for (size_t i = 0; i < legs; ++i) {
          size_t j = (i + 1) % path.size();
          if (!LegClear(path[i], path[j]))
            Error(p.line, p.column,
                  std::string("enemy '") + p.label + "' cannot walk straight from '" + names[i] +
                      "' to '" + names[j] + "': something blocks the way (add a corner point)");
        }
      }
      if (p.kind == PieceKind::Camera && p.points.size() == 2 && p.points[0] == p.points[1])
        Error(p.line, p.column,
              std::string("camera '") + p.label + "' sweeps between two different points");
      if (p.kind == PieceKind::Turn && !p.points.empty() && l_.Find(p.points[0]) &&
          l_.Find(p.points[0])->cell == p.cell)
        Error(p.line, p.column, "a turn's end is not its start");
    }
  }

  // Numbers the runs of a door tile (one door per run): run index per cell, -1 elsewhere.
  int NumberRuns(Tile t, std::vector<int>& runOf) const {
    runOf.assign(Cells(), -1);
    int runs = 0;
    std::vector<uint8_t> numbered(Cells(), 0);
    for (Cell c : CellsOf(t)) {
      if (numbered[Index(c)]) continue;
      for (Cell d : Fill({c}, numbered, [&](Cell n) { return l_.TileAt(n) == t; }))
        runOf[Index(d)] = runs;
      ++runs;
    }
    return runs;
  }

  // Where the player is in the walk through the level: which locked doors it has opened,
  // which one-way doors it has gone through (each now shut behind it), which keys it has
  // picked up, and the cell it stands on (the start, or the cell just past the last
  // one-way door).
  struct WalkState {
    uint32_t open = 0, passed = 0, keys = 0;
    Cell at;
    auto Key() const { return std::tuple(open, passed, keys, at.col, at.row); }
  };

  // The cells the player can walk to from `s.at` without going through another door that
  // changes the state: opened locked doors let it through, one-way doors do not (going
  // through one is a step of the walk, and a passed one is shut).
  std::vector<uint8_t> Flood(const WalkState& s) const {
    std::vector<uint8_t> seen(Cells(), 0);
    Fill({s.at}, seen, [&](Cell n) {
      if (l_.TileAt(n) == Tile::LockDoor) return ((s.open >> lockRun_[Index(n)]) & 1) != 0;
      return l_.TileAt(n) != Tile::OneWayDoor && !Blocks(n, false);
    });
    return seen;
  }

  void CheckReachable() {
    const int locks = NumberRuns(Tile::LockDoor, lockRun_);
    const int oneWays = NumberRuns(Tile::OneWayDoor, oneWayRun_);
    std::vector<Cell> keys = CellsOf(Tile::Key);
    if (locks > 12 || oneWays > 12 || keys.size() > 12) {
      Error(l_.gridFirstLine, 0,
            "more than 12 locked doors, one-way doors or keys; the checker gives up");
      return;
    }
    std::vector<Cell> goals;
    std::vector<std::string> goalNames;
    for (Cell w : CellsOf(Tile::WinPoint))
      goals.push_back(w), goalNames.push_back("the win point 'W'");
    for (Cell e : CellsOf(Tile::EndPoint))
      goals.push_back(e), goalNames.push_back("the end point 'X'");
    for (auto& p : l_.pieces)
      if (p.kind == PieceKind::Boss)
        goals.push_back(p.cell), goalNames.push_back(std::string("the boss '") + p.label + "'");

    // Any key opens any door, but a key spent on a door to nowhere is lost, and a one-way
    // door leaves behind it whatever the player did not take along: walk every order of
    // opening doors and going through one-way doors, and take what any of them reaches.
    std::vector<uint8_t> reached(Cells(), 0);
    std::set<std::tuple<uint32_t, uint32_t, uint32_t, int, int>> visited;
    std::vector<WalkState> stack;
    for (Cell s : CellsOf(Tile::Start)) stack.push_back({0, 0, 0, s});
    while (!stack.empty()) {
      WalkState state = stack.back();
      stack.pop_back();
      if (!visited.insert(state.Key()).second) continue;
      std::vector<uint8_t> seen = Flood(state);
      for (size_t i = 0; i < seen.size(); ++i) reached[i] |= seen[i];
      for (size_t k = 0; k < keys.size(); ++k)
        if (seen[Index(keys[k])]) state.keys |= 1u << k;
      const bool keyInHand = std::popcount(state.keys) > std::popcount(state.open);
      for (int r = 0; r < l_.rows; ++r)
        for (int c = 0; c < l_.cols; ++c) {
          const Cell cell{c, r};
          const Tile t = l_.TileAt(cell);
          if (t == Tile::LockDoor && keyInHand) {
            // A locked door next to the area reached so far takes one key.
            const int run = lockRun_[Index(cell)];
            if ((state.open >> run) & 1) continue;
            for (auto& step : kSteps) {
              Cell n{c + step[0], r + step[1]};
              if (l_.InGrid(n) && seen[Index(n)]) {
                WalkState next = state;
                next.open |= 1u << run;
                stack.push_back(next);
                break;
              }
            }
          } else if (t == Tile::OneWayDoor) {
            // Going through a one-way door up the screen: from the cell below to the one
            // above, and the door shuts for good.
            const int run = oneWayRun_[Index(cell)];
            const Cell below{c, r + 1}, above{c, r - 1};
            if ((state.passed >> run) & 1 || !l_.InGrid(below) || !seen[Index(below)] ||
                !l_.InGrid(above) || Blocks(above, false))
              continue;
            WalkState next = state;
            next.passed |= 1u << run;
            next.at = above;
            stack.push_back(next);
          }
        }
    }
    std::string hint;
    if (locks > 0) hint += " (count the keys 'K' for the locked doors 'L')";
    if (oneWays > 0)
      hint += " (a one-way door '^' shuts behind the player: nothing past it leads back)";
    for (size_t g = 0; g < goals.size(); ++g)
      if (!reached[Index(goals[g])])
        Error(goals[g], goalNames[g] + " cannot be reached from the player start" + hint);
    for (Cell k : keys)
      if (!reached[Index(k)]) Error(k, "this key cannot be reached from the player start");
    // A coin out of reach (in a sealed room, behind glass) is a promise the level breaks.
    for (Cell c : CellsOf(Tile::Coin))
      if (!reached[Index(c)]) Error(c, "this coin cannot be reached from the player start");
  }

  const LevelSource& l_;
  std::vector<Diagnostic>& diags_;
  std::vector<int> lockRun_, oneWayRun_;
  bool ok_ = true;
};

}  // namespace

bool CheckLevel(const LevelSource& level, std::vector<Diagnostic>& diagnostics) {
  return Checker(level, diagnostics).Run();
}

}  // namespace levelc
