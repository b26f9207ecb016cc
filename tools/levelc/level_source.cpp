#include "tools/levelc/level_source.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <set>
#include <sstream>

namespace levelc {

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
    case '~':
      return Tile::LaserDoor;
    case 'G':
      return Tile::Glass;
    case 'T':
      return Tile::TNT;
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
    default:
      return true;
  }
}

const Piece* LevelSource::Find(char label) const {
  auto it = pieceIndex.find(label);
  return it == pieceIndex.end() ? nullptr : &pieces[it->second];
}

bool LevelSource::HasBoss() const {
  return std::any_of(pieces.begin(), pieces.end(),
                     [](const Piece& p) { return p.kind == PieceKind::Boss; });
}

namespace {

struct Token {
  std::string text;
  int column;  // 1-based
};

std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out.push_back({line.substr(start, i - start), int(start) + 1});
  }
  return out;
}

// The text of a line without its comment ("//" to the end).
std::string StripComment(const std::string& line) {
  size_t c = line.find("//");
  return c == std::string::npos ? line : line.substr(0, c);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool ParseNumber(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

std::optional<float> DirectionYaw(const std::string& d) {
  static const std::pair<const char*, float> dirs[] = {{"n", 0},    {"ne", 45}, {"e", 90},
                                                       {"se", 135}, {"s", 180}, {"sw", 225},
                                                       {"w", 270},  {"nw", 315}};
  for (auto& [name, yaw] : dirs)
    if (d == name) return yaw;
  return std::nullopt;
}

class Reader {
 public:
  Reader(const std::string& file, LevelSource& out, std::vector<Diagnostic>& diags)
      : out_(out), diags_(diags) {
    out_.file = file;
  }

  void Error(int line, int column, const std::string& message) {
    diags_.push_back({out_.file, line, column, message});
    ok_ = false;
  }
  bool ok() const { return ok_; }

  void Read(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    std::istringstream in(text);
    while (std::getline(in, cur)) {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
    }
    bool inMap = false, sawMap = false, mapClosed = false;
    std::vector<std::pair<int, std::string>> gridLines;
    for (size_t i = 0; i < lines.size(); ++i) {
      const int lineNo = int(i) + 1;
      const std::string& raw = lines[i];
      if (inMap) {
        if (Trim(raw) == "end") {
          inMap = false;
          mapClosed = true;
          continue;
        }
        gridLines.emplace_back(lineNo, raw);
        continue;
      }
      std::string body = StripComment(raw);
      std::vector<Token> tokens = Tokenize(body);
      if (tokens.empty()) continue;
      const std::string& head = tokens[0].text;
      if (head == "map") {
        if (tokens.size() > 1)
          Error(lineNo, tokens[1].column, "nothing may follow 'map' on its line");
        if (sawMap) Error(lineNo, tokens[0].column, "a second 'map'; a level has one grid");
        sawMap = inMap = true;
      } else if (head == "end") {
        Error(lineNo, tokens[0].column, "'end' without a 'map' before it");
      } else if (head == "title" || head == "teaches") {
        std::string rest = Trim(body.substr(size_t(tokens[0].column - 1) + head.size()));
        if (rest.empty()) Error(lineNo, tokens[0].column, "'" + head + "' needs a text after it");
        (head == "title" ? out_.title : out_.teaches) = rest;
      } else if (head == "cell") {
        float v = 0;
        if (tokens.size() != 2 || !ParseNumber(tokens[1].text, v) || v < 0.5f || v > 10.0f)
          Error(lineNo, tokens.size() > 1 ? tokens[1].column : tokens[0].column,
                "'cell' takes one size in world units between 0.5 and 10");
        else
          out_.cellSize = v;
      } else if (head == "tutorial") {
        if (tokens.size() != 2 || tokens[1].text.size() != 1) {
          Error(lineNo, tokens[0].column, "'tutorial' takes the label of the enemy it points at");
        } else {
          out_.tutorialTarget = tokens[1].text[0];
          out_.tutorialLine = lineNo;
        }
      } else if (head.size() == 1) {
        ReadPiece(lineNo, tokens);
      } else {
        Error(lineNo, tokens[0].column,
              "unknown line starting with '" + head +
                  "' (expected title, teaches, cell, tutorial, map, or a one-character label)");
      }
    }
    if (inMap) Error(int(lines.size()), 0, "the map has no 'end' line");
    if (!sawMap) Error(0, 0, "no 'map' section");
    if (sawMap && (mapClosed || inMap)) ReadGrid(gridLines);
    ResolvePieces();
  }

 private:
  void ReadPiece(int lineNo, const std::vector<Token>& t) {
    Piece p;
    p.label = t[0].text[0];
    p.line = lineNo;
    p.column = t[0].column;
    if (TileOf(p.label) != Tile::Label || p.label < 33 || p.label > 126) {
      Error(lineNo, t[0].column,
            "'" + t[0].text +
                "' cannot be a label: it is a map symbol (or not a printable character)");
      return;
    }
    if (out_.pieceIndex.count(p.label)) {
      Error(lineNo, t[0].column,
            std::string("label '") + p.label + "' is defined twice (first on line " +
                std::to_string(out_.pieces[out_.pieceIndex[p.label]].line) + ")");
      return;
    }
    // Whatever goes wrong below, the label counts as defined, so that one bad line does not
    // also report its label as unused.
    [&] {
      if (t.size() < 2) {
        Error(lineNo, t[0].column,
              std::string("label '") + p.label +
                  "' needs a kind: enemy, boss, camera, turn, hint or point");
        return;
      }
      const std::string& kind = t[1].text;
      size_t i = 2;
      auto need = [&](const char* what) -> const Token* {
        if (i < t.size()) return &t[i++];
        Error(lineNo, int(t.back().column + t.back().text.size()), std::string("missing ") + what);
        return nullptr;
      };
      auto letter = [&](bool boss) -> bool {
        const Token* tok =
            need(boss ? "the boss's kind letter (U to Z)" : "the enemy's kind letter");
        if (!tok) return false;
        if (tok->text.size() != 1 || tok->text[0] < 'A' || tok->text[0] > 'Z') {
          Error(lineNo, tok->column,
                "a character kind is one capital letter, got '" + tok->text + "'");
          return false;
        }
        if (tok->text[0] == 'A') {
          Error(lineNo, tok->column, "kind A is the parasite itself, not an enemy");
          return false;
        }
        p.letter = tok->text[0];
        return true;
      };
      auto pointLabel = [&](const Token& tok) -> bool {
        if (tok.text.size() != 1) {
          Error(lineNo, tok.column, "expected a one-character point label, got '" + tok.text + "'");
          return false;
        }
        p.points.push_back(tok.text[0]);
        pointColumns_[p.label].push_back(tok.column);
        return true;
      };
      if (kind == "enemy" || kind == "boss") {
        p.kind = kind == "enemy" ? PieceKind::Enemy : PieceKind::Boss;
        if (!letter(p.kind == PieceKind::Boss)) return;
        while (i < t.size()) {
          const Token& tok = t[i++];
          if (tok.text == "face") {
            const Token* d = need("a direction after 'face' (n, ne, e, se, s, sw, w, nw)");
            if (!d) return;
            p.faceYaw = DirectionYaw(d->text);
            if (!p.faceYaw)
              Error(lineNo, d->column,
                    "unknown direction '" + d->text + "' (n, ne, e, se, s, sw, w, nw)");
          } else if (p.kind == PieceKind::Enemy &&
                     (tok.text == "rewind" || tok.text == "loop" || tok.text == "facing")) {
            if (p.mode != PatrolMode::None) {
              Error(lineNo, tok.column,
                    "an enemy has one patrol ('" + tok.text + "' comes second)");
              return;
            }
            p.mode = tok.text == "rewind" ? PatrolMode::Rewind
                     : tok.text == "loop" ? PatrolMode::Loop
                                          : PatrolMode::FacingOnly;
            while (i < t.size() && t[i].text != "face") {
              if (!pointLabel(t[i])) return;
              ++i;
            }
            if (p.points.empty())
              Error(lineNo, tok.column, "'" + tok.text + "' needs at least one point label");
          } else {
            Error(
                lineNo, tok.column,
                "unexpected '" + tok.text + "' (an " + kind + " takes " +
                    (p.kind == PieceKind::Enemy ? "rewind/loop/facing with points, and face <dir>)"
                                                : "face <dir>)"));
            return;
          }
        }
      } else if (kind == "camera") {
        p.kind = PieceKind::Camera;
        for (int k = 0; k < 2; ++k) {
          const Token* tok = need("the camera's two sweep points");
          if (!tok || !pointLabel(*tok)) return;
        }
        while (i < t.size()) {
          const Token& tok = t[i++];
          float v = 0;
          if (tok.text == "range") {
            const Token* n = need("a radius after 'range'");
            if (!n) return;
            if (!ParseNumber(n->text, v) || v <= 0 || v > 20)
              Error(lineNo, n->column, "range is a radius in world units, above 0 and at most 20");
            else
              p.range = v;
          } else {
            Error(lineNo, tok.column,
                  "unexpected '" + tok.text + "' (a camera takes two points and range <r>)");
            return;
          }
        }
      } else if (kind == "turn") {
        p.kind = PieceKind::Turn;
        const Token* end = need("the label of the corridor's end");
        if (!end || !pointLabel(*end)) return;
        bool sawTo = false;
        while (i < t.size()) {
          const Token& tok = t[i++];
          float v = 0;
          if (tok.text == "to" || tok.text == "from") {
            const Token* n = need("an angle in degrees");
            if (!n) return;
            if (!ParseNumber(n->text, v) || v < -360 || v > 360) {
              Error(lineNo, n->column,
                    "an angle in degrees between -360 and 360, got '" + n->text + "'");
              continue;
            }
            (tok.text == "to" ? p.toAngle : p.fromAngle) = v;
            sawTo = sawTo || tok.text == "to";
          } else {
            Error(lineNo, tok.column,
                  "unexpected '" + tok.text +
                      "' (a turn takes its end label, to <deg> and from <deg>)");
            return;
          }
        }
        if (!sawTo)
          Error(lineNo, t[1].column, "a turn needs 'to <degrees>': the camera angle at its end");
      } else if (kind == "hint") {
        p.kind = PieceKind::Hint;
        const Token* name = need("the hint's name (KillHost)");
        if (!name) return;
        if (name->text != "KillHost") {
          Error(lineNo, name->column, "unknown hint '" + name->text + "' (known: KillHost)");
          return;
        }
        p.hint = name->text;
        if (i < t.size())
          Error(lineNo, t[i].column, "unexpected '" + t[i].text + "' after the hint");
      } else if (kind == "point") {
        p.kind = PieceKind::Point;
        if (i < t.size()) Error(lineNo, t[i].column, "a point takes nothing more");
      } else {
        Error(lineNo, t[1].column,
              "unknown kind '" + kind + "' (enemy, boss, camera, turn, hint, point)");
        return;
      }
    }();
    out_.pieceIndex[p.label] = out_.pieces.size();
    out_.pieces.push_back(std::move(p));
  }

  void ReadGrid(const std::vector<std::pair<int, std::string>>& lines) {
    if (lines.empty()) {
      Error(0, 0, "the map is empty");
      return;
    }
    out_.gridFirstLine = lines.front().first;
    size_t indent = std::string::npos;
    std::vector<std::string> rows;
    for (auto& [lineNo, raw] : lines) {
      std::string row = raw;
      while (!row.empty() && row.back() == ' ') row.pop_back();
      for (size_t c = 0; c < row.size(); ++c) {
        unsigned char ch = static_cast<unsigned char>(row[c]);
        if (ch == '\t') {
          Error(lineNo, int(c) + 1, "a tab in the map; use spaces so that columns line up");
          row[c] = ' ';
        } else if (ch < 32 || ch > 126) {
          Error(lineNo, int(c) + 1, "a character the map cannot hold (only printable ASCII)");
          row[c] = ' ';
        }
      }
      if (row.empty()) {
        Error(lineNo, 0, "an empty line inside the map (write the row's spaces, or end the map)");
      } else {
        indent = std::min(indent, row.find_first_not_of(' '));
      }
      rows.push_back(row);
    }
    if (indent == std::string::npos) indent = 0;
    out_.gridIndent = int(indent);
    int cols = 0;
    for (auto& r : rows) {
      r = r.size() > indent ? r.substr(indent) : std::string();
      cols = std::max(cols, int(r.size()));
    }
    if (int(rows.size()) > kMaxRows)
      Error(out_.gridFirstLine + kMaxRows, 0,
            "the map has more than " + std::to_string(kMaxRows) + " rows");
    if (cols > kMaxCols)
      Error(out_.gridFirstLine, 0,
            "the map is wider than " + std::to_string(kMaxCols) + " columns");
    for (auto& r : rows) r.resize(size_t(cols), ' ');
    out_.grid = std::move(rows);
    out_.rows = int(out_.grid.size());
    out_.cols = cols;
    for (int r = 0; r < out_.rows; ++r)
      for (int c = 0; c < out_.cols; ++c) {
        Cell cell{c, r};
        char ch = out_.CharAt(cell);
        if (TileOf(ch) != Tile::Label) continue;
        auto [it, fresh] = out_.labelCells.emplace(ch, cell);
        if (!fresh)
          Error(out_.LineOf(cell), out_.ColumnOf(cell),
                std::string("label '") + ch + "' appears twice in the map (also at line " +
                    std::to_string(out_.LineOf(it->second)) + ", column " +
                    std::to_string(out_.ColumnOf(it->second)) + ")");
      }
  }

  // Ties pieces to their cells; references to labels without a definition make points.
  void ResolvePieces() {
    for (auto& p : out_.pieces) {
      auto it = out_.labelCells.find(p.label);
      if (it == out_.labelCells.end()) {
        if (!out_.grid.empty())
          Error(p.line, p.column,
                std::string("label '") + p.label + "' is defined but not placed in the map");
        continue;
      }
      p.cell = it->second;
    }
    // Point references, in definition order.
    const size_t defined = out_.pieces.size();
    for (size_t i = 0; i < defined; ++i) {
      const Piece owner = out_.pieces[i];
      for (size_t k = 0; k < owner.points.size(); ++k) {
        char ref = owner.points[k];
        int col = k < pointColumns_[owner.label].size() ? pointColumns_[owner.label][k] : 0;
        if (ref == owner.label) {
          Error(owner.line, col, std::string("'") + ref + "' names the piece itself, not a point");
          continue;
        }
        if (const Piece* other = out_.Find(ref)) {
          if (other->kind != PieceKind::Point)
            Error(owner.line, col,
                  std::string("'") + ref + "' is " +
                      (other->kind == PieceKind::Enemy ? "an " : "a ") + KindName(other->kind) +
                      ", not a point");
          continue;
        }
        auto cell = out_.labelCells.find(ref);
        if (cell == out_.labelCells.end()) {
          if (TileOf(ref) != Tile::Label)
            Error(owner.line, col, std::string("'") + ref + "' is a map symbol, not a label");
          else if (!out_.grid.empty())
            Error(owner.line, col, std::string("point '") + ref + "' is not in the map");
          continue;
        }
        Piece point;
        point.label = ref;
        point.kind = PieceKind::Point;
        point.line = owner.line;
        point.column = col;
        point.cell = cell->second;
        out_.pieceIndex[ref] = out_.pieces.size();
        out_.pieces.push_back(point);
      }
    }
    for (auto& [label, cell] : out_.labelCells)
      if (!out_.pieceIndex.count(label))
        Error(out_.LineOf(cell), out_.ColumnOf(cell),
              std::string("label '") + label + "' is in the map but nothing defines or uses it");
    if (out_.tutorialTarget) {
      const Piece* t = out_.Find(out_.tutorialTarget);
      if (!t || (t->kind != PieceKind::Enemy && t->kind != PieceKind::Boss))
        Error(out_.tutorialLine, 0,
              std::string("the tutorial points at '") + out_.tutorialTarget +
                  "', which is not an enemy or a boss");
    }
  }

  static std::string KindName(PieceKind k) {
    switch (k) {
      case PieceKind::Point:
        return "point";
      case PieceKind::Enemy:
        return "enemy";
      case PieceKind::Boss:
        return "boss";
      case PieceKind::Camera:
        return "camera";
      case PieceKind::Turn:
        return "turn";
      case PieceKind::Hint:
        return "hint";
    }
    return "piece";
  }

  LevelSource& out_;
  std::vector<Diagnostic>& diags_;
  std::map<char, std::vector<int>> pointColumns_;
  bool ok_ = true;
};

// ---- layout checks ------------------------------------------------------------------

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
        static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& dd : d) {
          Cell n{c + dd[0], r + dd[1]};
          if (!l_.InGrid(n) || l_.TileAt(n) == Tile::Void) {
            Error(cell, "floor at the edge of the level: close it with a wall '#'");
            break;
          }
        }
      }
  }

  // Door, laser and glass cells form straight runs, one piece per run.
  void CheckRuns() {
    for (Tile t : {Tile::LockDoor, Tile::Door, Tile::LaserDoor, Tile::Glass}) {
      std::set<std::pair<int, int>> seen;
      for (Cell c : CellsOf(t)) {
        if (seen.count({c.col, c.row})) continue;
        std::vector<Cell> group;
        std::deque<Cell> q{c};
        seen.insert({c.col, c.row});
        while (!q.empty()) {
          Cell cur = q.front();
          q.pop_front();
          group.push_back(cur);
          static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
          for (auto& dd : d) {
            Cell n{cur.col + dd[0], cur.row + dd[1]};
            if (l_.InGrid(n) && l_.TileAt(n) == t && seen.insert({n.col, n.row}).second)
              q.push_back(n);
          }
        }
        bool oneRow =
            std::all_of(group.begin(), group.end(), [&](Cell g) { return g.row == c.row; });
        bool oneCol =
            std::all_of(group.begin(), group.end(), [&](Cell g) { return g.col == c.col; });
        if (!oneRow && !oneCol)
          Error(c, std::string("the '") + l_.CharAt(c) +
                       "' cells touching here are not one straight row or column");
      }
    }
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

  // Which cells the player reaches from the start with the given locked doors opened.
  std::vector<uint8_t> Flood(const std::set<int>& openRuns) const {
    std::vector<uint8_t> seen(size_t(l_.rows * l_.cols), 0);
    auto idx = [&](Cell c) { return size_t(c.row * l_.cols + c.col); };
    std::deque<Cell> q;
    for (Cell s : CellsOf(Tile::Start)) {
      seen[idx(s)] = 1;
      q.push_back(s);
    }
    while (!q.empty()) {
      Cell cur = q.front();
      q.pop_front();
      static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (auto& dd : d) {
        Cell n{cur.col + dd[0], cur.row + dd[1]};
        if (!l_.InGrid(n) || seen[idx(n)]) continue;
        bool open = l_.TileAt(n) == Tile::LockDoor && openRuns.count(doorRun_[idx(n)]);
        if (Blocks(n, false) && !open) continue;
        seen[idx(n)] = 1;
        q.push_back(n);
      }
    }
    return seen;
  }

  void CheckReachable() {
    // Number the locked doors (one per run).
    doorRun_.assign(size_t(l_.rows * l_.cols), -1);
    int runs = 0;
    for (Cell c : CellsOf(Tile::LockDoor)) {
      size_t i = size_t(c.row * l_.cols + c.col);
      if (doorRun_[i] >= 0) continue;
      std::deque<Cell> q{c};
      doorRun_[i] = runs;
      while (!q.empty()) {
        Cell cur = q.front();
        q.pop_front();
        static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& dd : d) {
          Cell n{cur.col + dd[0], cur.row + dd[1]};
          if (!l_.InGrid(n) || l_.TileAt(n) != Tile::LockDoor) continue;
          size_t ni = size_t(n.row * l_.cols + n.col);
          if (doorRun_[ni] < 0) {
            doorRun_[ni] = runs;
            q.push_back(n);
          }
        }
      }
      ++runs;
    }
    if (runs > 12) {
      Error(l_.gridFirstLine, 0, "more than 12 locked doors; the checker gives up");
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
    std::vector<Cell> keys = CellsOf(Tile::Key);

    // Any key opens any door, but a key spent on a door to nowhere is lost: try every
    // set of doors the keys in reach could open, and take what any of them reaches.
    auto idx = [&](Cell c) { return size_t(c.row * l_.cols + c.col); };
    std::vector<uint8_t> reached(size_t(l_.rows * l_.cols), 0);
    std::set<uint32_t> visited;
    std::vector<uint32_t> stack{0};
    while (!stack.empty()) {
      uint32_t mask = stack.back();
      stack.pop_back();
      if (!visited.insert(mask).second) continue;
      std::set<int> open;
      for (int r = 0; r < runs; ++r)
        if (mask & (1u << r)) open.insert(r);
      std::vector<uint8_t> seen = Flood(open);
      for (size_t i = 0; i < seen.size(); ++i) reached[i] |= seen[i];
      int keysHeld = 0;
      for (Cell k : keys) keysHeld += seen[idx(k)];
      if (int(open.size()) >= keysHeld) continue;
      // Locked doors next to the area reached so far.
      for (int r = 0; r < l_.rows; ++r)
        for (int c = 0; c < l_.cols; ++c) {
          Cell cell{c, r};
          int run = l_.TileAt(cell) == Tile::LockDoor ? doorRun_[idx(cell)] : -1;
          if (run < 0 || (mask & (1u << run))) continue;
          static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
          for (auto& dd : d) {
            Cell n{c + dd[0], r + dd[1]};
            if (l_.InGrid(n) && seen[idx(n)]) {
              stack.push_back(mask | (1u << run));
              break;
            }
          }
        }
    }
    for (size_t g = 0; g < goals.size(); ++g)
      if (!reached[idx(goals[g])])
        Error(goals[g], goalNames[g] + " cannot be reached from the player start" +
                            (runs > 0 ? " (count the keys 'K' for the locked doors 'L')" : ""));
    for (Cell k : keys)
      if (!reached[idx(k)]) Error(k, "this key cannot be reached from the player start");
  }

  const LevelSource& l_;
  std::vector<Diagnostic>& diags_;
  std::vector<int> doorRun_;
  bool ok_ = true;
};

}  // namespace

bool ParseLevelSource(const std::string& text, const std::string& file, LevelSource& out,
                      std::vector<Diagnostic>& diagnostics) {
  out = LevelSource{};
  Reader reader(file, out, diagnostics);
  reader.Read(text);
  return reader.ok();
}

bool CheckLevel(const LevelSource& level, std::vector<Diagnostic>& diagnostics) {
  return Checker(level, diagnostics).Run();
}

}  // namespace levelc
