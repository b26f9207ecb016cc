// Reading a level source: the header lines, the piece definitions (one reader per kind)
// and the grid, then tying pieces and points to their cells. What the level means as a
// whole is the checker's (level_checker.cpp).

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>

#include "tools/levelc/level_source.h"

namespace levelc {

namespace {

// Splitting drops the spacing of the line, so each word carries the place it came from and a
// diagnostic can point at the exact word.
struct Token {
  std::string text;
  int column;  // 1-based
};

// Splits at runs of spaces and tabs. Columns count characters, a tab being one: "E enemy B" gives
// columns 1, 3 and 9.
std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of a line bring the index to the end here; without this break an empty
    // token would be added.
    if (i >= line.size()) break;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    out.push_back({line.substr(start, i - start), int(start) + 1});
  }
  return out;
}

// The text of a line without its comment ("//" to the end).
std::string StripComment(const std::string& line) {
  // Cuts at the first "//" wherever it stands, so a title cannot contain one. As only the tail
  // goes, the columns of what remains still match the file.
  size_t c = line.find("//");
  return c == std::string::npos ? line : line.substr(0, c);
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  // A string of blanks has no first character to keep, and the substr below would start past its
  // end.
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The whole string must be a number: "2.5x" fails although its start parses, and isfinite turns
// away "inf" and "nan", which from_chars accepts. `out` may be written even on failure, so callers
// test the result before using it.
bool ParseNumber(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

// Yaw in degrees, growing clockwise from north in steps of 45. North is 0, so an unknown word
// gives nullopt rather than a number. Only the lower-case spellings match.
std::optional<float> DirectionYaw(const std::string& d) {
  static const std::pair<const char*, float> dirs[] = {{"n", 0},    {"ne", 45}, {"e", 90},
                                                       {"se", 135}, {"s", 180}, {"sw", 225},
                                                       {"w", 270},  {"nw", 315}};
  for (auto& [name, yaw] : dirs)
    if (d == name) return yaw;
  return std::nullopt;
}

// A cursor over one definition line, shared by the kind readers. It borrows the token vector owned
// by the loop in Read, so it may be used only while ReadPiece is running for that line.
struct PieceLine {
  int number;
  const std::vector<Token>* tokens;
  size_t next;
};

// Reads one source into the LevelSource it was given. Read takes the lines in turn, storing header
// values and pieces at once and setting the map's rows aside; ReadGrid then finds the cell of each
// label, and ResolvePieces joins the two. Errors are collected instead of ending the run, so one
// pass can report several. One Reader serves one source, as its point columns and its ok flag are
// never reset.
class Reader {
 public:
  Reader(const std::string& file, LevelSource& out, std::vector<Diagnostic>& diags)
      : out_(out), diags_(diags) {
    out_.file = file;
  }

  // Line or column 0 stands for an error with no exact place. Once cleared, ok_ stays false for
  // the rest of the run.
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
      // getline leaves the '\r' of a CRLF file on the line, where it would count as a stray
      // character in grid rows and stick to the last token elsewhere.
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
    }
    bool inMap = false, sawMap = false, mapClosed = false;
    std::vector<std::pair<int, std::string>> gridLines;
    for (size_t i = 0; i < lines.size(); ++i) {
      const int lineNo = int(i) + 1;
      const std::string& raw = lines[i];
      // Inside the map the raw line is kept: no comment is stripped and no keyword is recognised
      // except a line holding just "end". Hence "//" within a row is grid content.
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
        // A repeated 'map' still opens a grid after its error, so that its rows are not reported
        // one by one as unknown lines.
        sawMap = inMap = true;
      } else if (head == "end") {
        Error(lineNo, tokens[0].column, "'end' without a 'map' before it");
      } else if (head == "title" || head == "teaches") {
        // Takes the text after the keyword from the line itself, not from the tokens, to keep its
        // inner spacing. For "title The  Lock" the cut is at 0 + 5, leaving "The  Lock" once
        // trimmed. If the keyword is repeated, the last text stays.
        std::string rest = Trim(body.substr(size_t(tokens[0].column - 1) + head.size()));
        if (rest.empty()) Error(lineNo, tokens[0].column, "'" + head + "' needs a text after it");
        (head == "title" ? out_.title : out_.teaches) = rest;
      } else if (head == "cell") {
        float v = 0;
        // The count is tested first, so tokens[1] is read only when it exists. On an error
        // cellSize keeps the value it had.
        if (tokens.size() != 2 || !ParseNumber(tokens[1].text, v) || v < 0.5f || v > 10.0f)
          Error(lineNo, tokens.size() > 1 ? tokens[1].column : tokens[0].column,
                "'cell' takes one size in world units between 0.5 and 10");
        else
          out_.cellSize = v;
      } else if (head == "tutorial") {
        if (tokens.size() != 2 || tokens[1].text.size() != 1) {
          Error(lineNo, tokens[0].column, "'tutorial' takes the label of the enemy it points at");
        } else {
          // Only noted here, because the enemy may be defined further down; ResolvePieces checks
          // it once all pieces are known.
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
    // A map without its 'end' is still read as a grid, so errors within it are reported in the
    // same run.
    if (inMap) Error(int(lines.size()), 0, "the map has no 'end' line");
    if (!sawMap) Error(0, 0, "no 'map' section");
    if (sawMap && (mapClosed || inMap)) ReadGrid(gridLines);
    // Has to come last: it needs the label cells from ReadGrid and every definition, and
    // definitions may stand before or after the map.
    ResolvePieces();
  }

 private:
  // One piece definition line: "<label> <kind> ...".
  void ReadPiece(int lineNo, const std::vector<Token>& t) {
    Piece p;
    p.label = t[0].text[0];
    p.line = lineNo;
    p.column = t[0].column;
    // A label shares the grid with the map symbols, so it must be a character TileOf does not take
    // for a tile. The bounds 33 and 126 leave out the space and control characters.
    if (TileOf(p.label) != Tile::Label || p.label < 33 || p.label > 126) {
      Error(lineNo, t[0].column,
            "'" + t[0].text +
                "' cannot be a label: it is a map symbol (or not a printable character)");
      return;
    }
    // The first definition wins. Returning before the kind's reader also keeps the second line's
    // points from being added to the first one's entry in pointColumns_.
    if (out_.pieceIndex.count(p.label)) {
      Error(lineNo, t[0].column,
            std::string("label '") + p.label + "' is defined twice (first on line " +
                std::to_string(out_.pieces[out_.pieceIndex[p.label]].line) + ")");
      return;
    }
    // Whatever goes wrong in the kind's reader, the label counts as defined, so that one
    // bad line does not also report its label as unused.
    line_ = PieceLine{lineNo, &t, 2};
    if (t.size() < 2) {
      Error(lineNo, t[0].column,
            std::string("label '") + p.label +
                "' needs a kind: enemy, boss, camera, turn, hint or point");
    } else {
      const std::string& kind = t[1].text;
      if (kind == "enemy" || kind == "boss")
        ReadCharacter(p, kind == "enemy" ? PieceKind::Enemy : PieceKind::Boss);
      else if (kind == "camera")
        ReadCamera(p);
      else if (kind == "turn")
        ReadTurn(p);
      else if (kind == "hint")
        ReadHint(p);
      else if (kind == "point")
        ReadPoint(p);
      else
        Error(lineNo, t[1].column,
              "unknown kind '" + kind + "' (enemy, boss, camera, turn, hint, point)");
    }
    // The index is taken before the push, when the size equals the position the piece is about to
    // get. Swapping the two lines would make each entry point one too far.
    out_.pieceIndex[p.label] = out_.pieces.size();
    out_.pieces.push_back(std::move(p));
  }

  // The next token of the piece line, or nullptr (reported as missing `what`).
  const Token* Need(const char* what) {
    // The missing word is reported just past the last one present: "C camera a" has its last token
    // at column 10 with length 1, so the error is at 11. back() is valid because Read skips lines
    // without tokens.
    const std::vector<Token>& t = *line_.tokens;
    if (line_.next < t.size()) return &t[line_.next++];
    Error(line_.number, int(t.back().column + t.back().text.size()),
          std::string("missing ") + what);
    return nullptr;
  }
  bool More() const { return line_.next < line_.tokens->size(); }
  // Neither Take nor Peek checks the end of the line; call More first.
  const Token& Take() { return (*line_.tokens)[line_.next++]; }
  const Token& Peek() const { return (*line_.tokens)[line_.next]; }

  // Stores the label and its column together, so that entry k of both lists describes the same
  // reference. Whether the label exists is left to ResolvePieces, since the grid may not have been
  // read yet.
  bool ReadPointLabel(Piece& p, const Token& tok) {
    if (tok.text.size() != 1) {
      Error(line_.number, tok.column,
            "expected a one-character point label, got '" + tok.text + "'");
      return false;
    }
    p.points.push_back(tok.text[0]);
    pointColumns_[p.label].push_back(tok.column);
    return true;
  }

  bool ReadKindLetter(Piece& p) {
    const Token* tok = Need(p.kind == PieceKind::Boss ? "the boss's kind letter (U to Z)"
                                                      : "the enemy's kind letter");
    if (!tok) return false;
    if (tok->text.size() != 1 || tok->text[0] < 'A' || tok->text[0] > 'Z') {
      Error(line_.number, tok->column,
            "a character kind is one capital letter, got '" + tok->text + "'");
      return false;
    }
    if (tok->text[0] == 'A') {
      Error(line_.number, tok->column, "kind A is the parasite itself, not an enemy");
      return false;
    }
    p.letter = tok->text[0];
    return true;
  }

  // "E enemy B [rewind|loop|facing <points>] [face <dir>]", "Z boss Z [face <dir>]"
  void ReadCharacter(Piece& p, PieceKind kind) {
    p.kind = kind;
    const std::string& kindName = (*line_.tokens)[1].text;
    if (!ReadKindLetter(p)) return;
    while (More()) {
      const Token& tok = Take();
      if (tok.text == "face") {
        const Token* d = Need("a direction after 'face' (n, ne, e, se, s, sw, w, nw)");
        if (!d) return;
        // An unknown direction leaves faceYaw empty, which the next test uses to detect the error.
        p.faceYaw = DirectionYaw(d->text);
        if (!p.faceYaw)
          Error(line_.number, d->column,
                "unknown direction '" + d->text + "' (n, ne, e, se, s, sw, w, nw)");
      } else if (p.kind == PieceKind::Enemy &&
                 (tok.text == "rewind" || tok.text == "loop" || tok.text == "facing")) {
        // Reached when a 'face' lies between two patrols, as in "rewind a face n loop b". Without
        // it, the second keyword is taken by the point loop below and rejected as a label longer
        // than one character.
        if (p.mode != PatrolMode::None) {
          Error(line_.number, tok.column,
                "an enemy has one patrol ('" + tok.text + "' comes second)");
          return;
        }
        p.mode = tok.text == "rewind" ? PatrolMode::Rewind
                 : tok.text == "loop" ? PatrolMode::Loop
                                      : PatrolMode::FacingOnly;
        // A point list has no count; it runs to the end of the line or to 'face', which cannot be
        // mistaken for a label because labels have one character.
        while (More() && Peek().text != "face")
          if (!ReadPointLabel(p, Take())) return;
        if (p.points.empty())
          Error(line_.number, tok.column, "'" + tok.text + "' needs at least one point label");
      } else {
        Error(line_.number, tok.column,
              "unexpected '" + tok.text + "' (an " + kindName + " takes " +
                  (p.kind == PieceKind::Enemy ? "rewind/loop/facing with points, and face <dir>)"
                                              : "face <dir>)"));
        return;
      }
    }
  }

  // "C camera <a> <b> [range <r>]"
  void ReadCamera(Piece& p) {
    p.kind = PieceKind::Camera;
    // Both points are required and come before any option, so 'range' in their place is rejected
    // as a label.
    for (int k = 0; k < 2; ++k) {
      const Token* tok = Need("the camera's two sweep points");
      if (!tok || !ReadPointLabel(p, *tok)) return;
    }
    while (More()) {
      const Token& tok = Take();
      float v = 0;
      if (tok.text != "range") {
        Error(line_.number, tok.column,
              "unexpected '" + tok.text + "' (a camera takes two points and range <r>)");
        return;
      }
      const Token* n = Need("a radius after 'range'");
      if (!n) return;
      // Zero is refused and 20 is allowed. After a bad number the loop goes on, so later words on
      // the line are checked too.
      if (!ParseNumber(n->text, v) || v <= 0 || v > 20)
        Error(line_.number, n->column, "range is a radius in world units, above 0 and at most 20");
      else
        p.range = v;
    }
  }

  // "t turn <end> to <deg> [from <deg>]"
  void ReadTurn(Piece& p) {
    p.kind = PieceKind::Turn;
    const Token* end = Need("the label of the corridor's end");
    if (!end || !ReadPointLabel(p, *end)) return;
    bool sawTo = false;
    while (More()) {
      const Token& tok = Take();
      float v = 0;
      if (tok.text != "to" && tok.text != "from") {
        Error(
            line_.number, tok.column,
            "unexpected '" + tok.text + "' (a turn takes its end label, to <deg> and from <deg>)");
        return;
      }
      const Token* n = Need("an angle in degrees");
      if (!n) return;
      if (!ParseNumber(n->text, v) || v < -360 || v > 360) {
        Error(line_.number, n->column,
              "an angle in degrees between -360 and 360, got '" + n->text + "'");
        continue;
      }
      (tok.text == "to" ? p.toAngle : p.fromAngle) = v;
      // Only an angle that passed the range test counts as the required 'to'; 'from' may be left
      // out.
      sawTo = sawTo || tok.text == "to";
    }
    if (!sawTo)
      Error(line_.number, (*line_.tokens)[1].column,
            "a turn needs 'to <degrees>': the camera angle at its end");
  }

  // "h hint KillHost"
  void ReadHint(Piece& p) {
    p.kind = PieceKind::Hint;
    const Token* name = Need("the hint's name (KillHost)");
    if (!name) return;
    if (name->text != "KillHost") {
      Error(line_.number, name->column, "unknown hint '" + name->text + "' (known: KillHost)");
      return;
    }
    p.hint = name->text;
    if (More()) {
      const Token& extra = Peek();
      Error(line_.number, extra.column, "unexpected '" + extra.text + "' after the hint");
    }
  }

  // "p point"
  void ReadPoint(Piece& p) {
    p.kind = PieceKind::Point;
    if (More()) Error(line_.number, Peek().column, "a point takes nothing more");
  }

  // Turns the collected rows into a rectangle. The indent shared by all rows that hold something
  // is removed and short rows are padded: "    ###" and "      E" have indent 4 and become "###"
  // and "  E", 3 columns wide.
  void ReadGrid(const std::vector<std::pair<int, std::string>>& lines) {
    if (lines.empty()) {
      Error(0, 0, "the map is empty");
      return;
    }
    out_.gridFirstLine = lines.front().first;
    // npos is the largest size_t, so the first row with content replaces it in the min below. A
    // row left with nothing but spaces also yields npos and does not affect the indent.
    size_t indent = std::string::npos;
    std::vector<std::string> rows;
    for (auto& [lineNo, raw] : lines) {
      std::string row = raw;
      while (!row.empty() && row.back() == ' ') row.pop_back();
      for (size_t c = 0; c < row.size(); ++c) {
        unsigned char ch = static_cast<unsigned char>(row[c]);
        // Bad characters are reported and then replaced by one space each, which keeps the columns
        // after them in place and lets reading continue.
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
      // Empty rows are stored as well, so that row r still belongs to the r-th line after the
      // map's first.
      rows.push_back(row);
    }
    if (indent == std::string::npos) indent = 0;
    // Kept because cutting the indent shifts columns: with an indent of 4, grid column 2 was
    // column 7 of the file, counted from 1.
    out_.gridIndent = int(indent);
    int cols = 0;
    for (auto& r : rows) {
      // The length test covers blank rows shorter than the indent, for which substr would throw.
      r = r.size() > indent ? r.substr(indent) : std::string();
      cols = std::max(cols, int(r.size()));
    }
    if (int(rows.size()) > kMaxRows)
      Error(out_.gridFirstLine + kMaxRows, 0,
            "the map has more than " + std::to_string(kMaxRows) + " rows");
    if (cols > kMaxCols)
      Error(out_.gridFirstLine, 0,
            "the map is wider than " + std::to_string(kMaxCols) + " columns");
    // Padding gives each row the same width, so any cell within rows and cols can be read without
    // a length check.
    for (auto& r : rows) r.resize(size_t(cols), ' ');
    out_.grid = std::move(rows);
    out_.rows = int(out_.grid.size());
    out_.cols = cols;
    for (int r = 0; r < out_.rows; ++r)
      for (int c = 0; c < out_.cols; ++c) {
        Cell cell{c, r};
        char ch = out_.CharAt(cell);
        if (TileOf(ch) != Tile::Label) continue;
        // emplace leaves an existing entry alone, so a repeated label stays at its first cell,
        // scanning from the top row and left to right, and the error names that cell as the
        // earlier one.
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
        // With no grid every label would be unplaced; the missing or empty map has already been
        // reported, so these follow-on errors are held back.
        if (!out_.grid.empty())
          Error(p.line, p.column,
                std::string("label '") + p.label + "' is defined but not placed in the map");
        continue;
      }
      p.cell = it->second;
    }
    // Point references, in definition order.
    const size_t defined = out_.pieces.size();
    // The bound is the number of pieces before the loop. Points added on the way have no
    // references of their own and need no visit.
    for (size_t i = 0; i < defined; ++i) {
      // A copy, not a reference: the push_back below may reallocate the vector and leave a
      // reference dangling.
      const Piece owner = out_.pieces[i];
      for (size_t k = 0; k < owner.points.size(); ++k) {
        char ref = owner.points[k];
        int col = k < pointColumns_[owner.label].size() ? pointColumns_[owner.label][k] : 0;
        if (ref == owner.label) {
          Error(owner.line, col, std::string("'") + ref + "' names the piece itself, not a point");
          continue;
        }
        // Also finds points made earlier in this loop, so two patrols naming the same label share
        // one piece instead of adding it twice.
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
        // A label that is placed in the grid and used by a piece needs no "p point" line. The new
        // point takes the line and column of its first reference, as it has no definition of its
        // own to show in errors.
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
    // Runs after the points are made; earlier, labels used only as references would still lack an
    // index entry and be reported as unused.
    for (auto& [label, cell] : out_.labelCells)
      if (!out_.pieceIndex.count(label))
        Error(out_.LineOf(cell), out_.ColumnOf(cell),
              std::string("label '") + label + "' is in the map but nothing defines or uses it");
    // A zero character means that no 'tutorial' line was read.
    if (out_.tutorialTarget) {
      const Piece* t = out_.Find(out_.tutorialTarget);
      if (!t || (t->kind != PieceKind::Enemy && t->kind != PieceKind::Boss))
        Error(out_.tutorialLine, 0,
              std::string("the tutorial points at '") + out_.tutorialTarget +
                  "', which is not an enemy or a boss");
    }
  }

  // The switch has no default, so a compiler that warns about unhandled enumerators can flag a
  // kind added later. The return after it covers values outside the enum's names.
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
  // Columns of each piece's point references, by the piece's label and in the order of its points.
  // They serve only to place the errors of ResolvePieces.
  std::map<char, std::vector<int>> pointColumns_;
  bool ok_ = true;
  // The piece line being read: its tokens and the next one to take.
  PieceLine line_{0, nullptr, 0};
};

}  // namespace

// Replaces whatever `out` held, but appends to `diagnostics`, so one list can gather several
// files; the result speaks for this file alone. The reset must come before the Reader is built,
// because its constructor stores the file name in `out`. On false, `out` holds whatever could be
// read.
bool ParseLevelSource(const std::string& text, const std::string& file, LevelSource& out,
                      std::vector<Diagnostic>& diagnostics) {
  out = LevelSource{};
  Reader reader(file, out, diagnostics);
  reader.Read(text);
  return reader.ok();
}

}  // namespace levelc
