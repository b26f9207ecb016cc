#include "tools/levelc/level_compiler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <set>
#include <vector>

namespace levelc {

namespace {

using json = nlohmann::ordered_json;

constexpr float kPi = 3.14159265358979f;

double Round(double v) {
  double r = std::round(v * 1000.0) / 1000.0;
  return r == 0 ? 0.0 : r;  // no "-0.0" in the files
}

json Vec(float x, float y, float z) { return json::array({Round(x), Round(y), Round(z)}); }

json Mesh(const char* primitive, json size, const char* color, bool transparent = false,
          bool unlit = false) {
  json renderer = {{"type", "MeshRenderer"}, {"color", color}};
  if (transparent) {
    renderer["transparent"] = true;
    renderer["castShadows"] = false;
  }
  if (unlit) renderer["unlit"] = true;
  return json::array(
      {{{"type", "MeshFilter"}, {"primitive", primitive}, {"size", std::move(size)}}, renderer});
}

json Object(const std::string& name) { return json{{"name", name}}; }

void AddChild(json& parent, json child) {
  if (!parent.contains("children")) parent["children"] = json::array();
  parent["children"].push_back(std::move(child));
}

// A child that only shows where a marker is until the marker's own component exists.
json Body(json position, json components, float yaw = 0) {
  json b = Object("Body");
  b["position"] = std::move(position);
  if (yaw != 0) b["rotation"] = Vec(0, yaw, 0);
  b["components"] = std::move(components);
  return b;
}

// The guard template of an enemy kind (docs/data.md).
const char* EnemyTemplate(char kind) {
  switch (kind) {
    case 'B':
      return "Thug";
    case 'C':
      return "Brute";
    case 'D':
      return "Guard";
    case 'E':
      return "Sniper";
    case 'F':
      return "LaserTrooper";
    case 'G':
      return "Rocketeer";
    default:
      return "Shotgunner";
  }
}

// The boss template of a boss kind (docs/data.md).
const char* BossTemplate(char kind) {
  switch (kind) {
    case 'U':
      return "Butcher";
    case 'V':
      return "Warden";
    case 'W':
      return "Prism";
    case 'X':
      return "Bombardier";
    case 'Y':
      return "Juggernaut";
    default:
      return "Overseer";
  }
}

const char* ModeName(PatrolMode m) {
  switch (m) {
    case PatrolMode::Rewind:
      return "Rewind";
    case PatrolMode::Loop:
      return "Loop";
    case PatrolMode::FacingOnly:
      return "FacingOnly";
    case PatrolMode::None:
      break;
  }
  return "Rewind";
}

// Yaw (degrees, 0 = +z, 90 = +x) that looks from a to b.
float YawTowards(Point2 a, Point2 b) {
  float dx = b.x - a.x, dz = b.z - a.z;
  if (dx == 0 && dz == 0) return 0;
  float yaw = std::atan2(dx, dz) * 180.0f / kPi;
  return yaw < 0 ? yaw + 360.0f : yaw;
}

// A world offset seen from an object turned by `yaw`: its local position.
json LocalOffset(Point2 from, Point2 to, float yaw, float y) {
  float dx = to.x - from.x, dz = to.z - from.z;
  float r = -yaw * kPi / 180.0f;
  float lx = dx * std::cos(r) + dz * std::sin(r);
  float lz = -dx * std::sin(r) + dz * std::cos(r);
  return Vec(lx, y, lz);
}

struct Rect {
  int c0, r0, c1, r1;  // inclusive
};

// Covers the cells `want` accepts with few rectangles: grow right, then down.
template <class Pred>
std::vector<Rect> MergeCells(const LevelSource& l, Pred want) {
  std::vector<uint8_t> used(size_t(l.rows * l.cols), 0);
  auto at = [&](int c, int r) { return size_t(r * l.cols + c); };
  std::vector<Rect> out;
  for (int r = 0; r < l.rows; ++r)
    for (int c = 0; c < l.cols; ++c) {
      if (used[at(c, r)] || !want(Cell{c, r})) continue;
      int c1 = c;
      while (c1 + 1 < l.cols && !used[at(c1 + 1, r)] && want(Cell{c1 + 1, r})) ++c1;
      int r1 = r;
      for (;;) {
        int nr = r1 + 1;
        if (nr >= l.rows) break;
        bool full = true;
        for (int k = c; k <= c1 && full; ++k) full = !used[at(k, nr)] && want(Cell{k, nr});
        if (!full) break;
        r1 = nr;
      }
      for (int rr = r; rr <= r1; ++rr)
        for (int k = c; k <= c1; ++k) used[at(k, rr)] = 1;
      out.push_back({c, r, c1, r1});
    }
  return out;
}

// One run of door, laser or glass cells.
struct Run {
  Point2 centre;
  float length = 0;  // world units along the run
  float yaw = 0;     // 0: the run lies along x (it bars the way up the screen); 90: along z
};

std::vector<Run> RunsOf(const LevelSource& l, Tile tile) {
  std::vector<Run> out;
  std::set<std::pair<int, int>> seen;
  for (int r = 0; r < l.rows; ++r)
    for (int c = 0; c < l.cols; ++c) {
      if (l.TileAt({c, r}) != tile || seen.count({c, r})) continue;
      std::vector<Cell> group;
      std::deque<Cell> q{Cell{c, r}};
      seen.insert({c, r});
      while (!q.empty()) {
        Cell cur = q.front();
        q.pop_front();
        group.push_back(cur);
        static const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& dd : d) {
          Cell n{cur.col + dd[0], cur.row + dd[1]};
          if (l.InGrid(n) && l.TileAt(n) == tile && seen.insert({n.col, n.row}).second)
            q.push_back(n);
        }
      }
      int c0 = l.cols, c1 = -1, r0 = l.rows, r1 = -1;
      for (Cell g : group) {
        c0 = std::min(c0, g.col), c1 = std::max(c1, g.col);
        r0 = std::min(r0, g.row), r1 = std::max(r1, g.row);
      }
      bool alongX = c1 > c0;
      if (c1 == c0 && r1 == r0) {
        // One cell: it bars the way between the two sides that are not walls.
        auto solid = [&](Cell n) { return !l.InGrid(n) || !IsFloorTile(l.TileAt(n)); };
        alongX = !(solid({c0, r0 - 1}) && solid({c0, r0 + 1}));
      } else if (r1 > r0) {
        alongX = false;
      }
      Point2 a = CellCentre(l, {c0, r0}), b = CellCentre(l, {c1, r1});
      Run run;
      run.centre = {(a.x + b.x) / 2, (a.z + b.z) / 2};
      run.length = float(alongX ? c1 - c0 + 1 : r1 - r0 + 1) * l.cellSize;
      run.yaw = alongX ? 0.0f : 90.0f;
      out.push_back(run);
    }
  return out;
}

class Compiler {
 public:
  Compiler(const LevelSource& level, int number, const CompileOptions& options)
      : l_(level), number_(number), options_(options) {}

  json Build() {
    json root = Object("Level " + std::to_string(number_));
    root["position"] = Vec(0, 0, 0);
    root["rotation"] = Vec(0, 0, 0);
    root["children"] = json::array();
    AddChild(root, Geometry(
                       "Floor", [&](Cell c) { return l_.TileAt(c) != Tile::Void; },
                       -kFloorThickness, 0, options_.floorLayer, "#D8D2C4"));
    AddChild(root, Geometry(
                       "Walls", [&](Cell c) { return l_.TileAt(c) == Tile::Wall; }, 0, kWallHeight,
                       options_.wallLayer, "#5B6472"));
    AddChild(root, Geometry(
                       "Cover", [&](Cell c) { return l_.TileAt(c) == Tile::Cover; }, 0,
                       kCoverHeight, options_.wallLayer, "#B9875A"));
    Points(root);
    AddChild(root, Enemies());
    AddChild(root, Pieces());
    if (l_.tutorialTarget) AddChild(root, Tutorial());
    root["components"] = json::array({MapManagerEntry()});
    return root;
  }

 private:
  std::vector<Cell> CellsOf(Tile t) const {
    std::vector<Cell> out;
    for (int r = 0; r < l_.rows; ++r)
      for (int c = 0; c < l_.cols; ++c)
        if (l_.TileAt({c, r}) == t) out.push_back({c, r});
    return out;
  }

  json At(Cell c, float y = 0) const {
    Point2 p = CellCentre(l_, c);
    return Vec(p.x, y, p.z);
  }

  template <class Pred>
  json Geometry(const char* group, Pred want, float bottom, float top, const std::string& layer,
                const char* colour) const {
    json g = Object(group);
    g["children"] = json::array();
    int n = 0;
    for (const Rect& r : MergeCells(l_, want)) {
      Point2 a = CellCentre(l_, {r.c0, r.r0}), b = CellCentre(l_, {r.c1, r.r1});
      float w = float(r.c1 - r.c0 + 1) * l_.cellSize, d = float(r.r1 - r.r0 + 1) * l_.cellSize;
      float h = top - bottom;
      json box = Object(std::string(group == std::string("Walls") ? "Wall" : group) + " " +
                        std::to_string(++n));
      if (!layer.empty()) box["layer"] = layer;
      box["position"] = Vec((a.x + b.x) / 2, (top + bottom) / 2, (a.z + b.z) / 2);
      json comps = json::array();
      comps.push_back({{"type", "BoxCollider"}, {"size", Vec(w, h, d)}});
      for (auto& m : Mesh("box", Vec(w, h, d), colour)) comps.push_back(m);
      box["components"] = comps;
      g["children"].push_back(box);
    }
    return g;
  }

  void Points(json& root) {
    for (Cell s : CellsOf(Tile::Start)) {
      json start = Object("PlayerStart");
      start["position"] = At(s);
      AddChild(root, start);
    }
    for (Cell w : CellsOf(Tile::WinPoint)) {
      json win = Object("WinPoint");
      win["position"] = At(w);
      AddChild(win, Body(Vec(0, 0.03f, 0),
                         Mesh("cylinder", Vec(1.6f, 0.06f, 1.6f), "#34D399", false, true)));
      AddChild(root, win);
      json arrow = Object("Arrow");
      arrow["active"] = false;
      arrow["position"] = At(w, 2.5f);
      arrow["rotation"] = Vec(180, 0, 0);
      AddChild(arrow,
               Body(Vec(0, 0, 0), Mesh("cone", Vec(0.8f, 1.0f, 0.8f), "#FACC15", false, true)));
      AddChild(root, arrow);
    }
    for (Cell e : CellsOf(Tile::EndPoint)) {
      json end = Object("EndPoint");
      end["position"] = At(e);
      AddChild(end, Body(Vec(0, 0.03f, 0),
                         Mesh("cylinder", Vec(1.6f, 0.06f, 1.6f), "#60A5FA", false, true)));
      AddChild(root, end);
    }
    for (auto& p : l_.pieces)
      if (p.kind == PieceKind::Boss) {
        // The boss fight's camera rig (content/Bosses/BossCamera), switched on by the map
        // manager; it starts behind and above the boss, looking down, and then frames the
        // player and the boss together.
        json cam = Object("BossCamera");
        cam["template"] = "Bosses/BossCamera";
        cam["active"] = false;
        Point2 b = CellCentre(l_, p.cell);
        cam["position"] = Vec(b.x, 16, b.z - 12);
        cam["rotation"] = Vec(52, 0, 0);
        cam["components"] =
            json::array({{{"type", "BossCamera"}, {"boss", {{"ref", BossPath(p)}}}}});
        AddChild(root, cam);
        AddChild(root, Retreat(p));
      }
  }

  static std::string BossPath(const Piece& p) { return std::string("Enemies/Boss ") + p.letter; }

  // A cell a boss can walk along its row: plain floor, or a label (a point, or a guard that
  // will have walked off).
  bool Open(Cell c) const {
    if (!l_.InGrid(c)) return false;
    const Tile t = l_.TileAt(c);
    return t == Tile::Floor || t == Tile::Label;
  }

  // The boss's retreat waypoints, in the order it takes them: along its own row to the
  // west, then to the east, each one cell short of the first thing that bars the row (a
  // waypoint hard against a wall would leave the boss in a corner). A side with no room
  // keeps the boss's own cell.
  json Retreat(const Piece& boss) const {
    json g = Object("BossRetreat");
    int n = 0;
    for (int step : {-1, +1}) {
      Cell c = boss.cell;
      while (Open({c.col + step, c.row})) c.col += step;
      if (std::abs(c.col - boss.cell.col) >= 3) c.col -= step;
      json point = Object("Point " + std::to_string(++n));
      point["position"] = At(c);
      AddChild(g, point);
    }
    return g;
  }

  float FacingOf(const Piece& p) const {
    if (p.faceYaw) return *p.faceYaw;
    if (p.mode != PatrolMode::None && !p.points.empty())
      if (const Piece* first = l_.Find(p.points[0]))
        return YawTowards(CellCentre(l_, p.cell), CellCentre(l_, first->cell));
    return 180;  // facing the player coming up the screen
  }

  json Enemies() const {
    json g = Object("Enemies");
    g["children"] = json::array();
    for (auto& p : l_.pieces) {
      if (p.kind != PieceKind::Enemy && p.kind != PieceKind::Boss) continue;
      const bool boss = p.kind == PieceKind::Boss;
      json e = Object(std::string(boss ? "Boss " : "Enemy ") + p.letter);
      e["tag"] = boss ? "Boss" : "Enemy";
      e["position"] = At(p.cell);
      float yaw = FacingOf(p);
      e["rotation"] = Vec(0, yaw, 0);
      if (!boss) {
        // A guard of its kind (content/Enemies), walking the piece's patrol.
        e["template"] = std::string("Enemies/") + EnemyTemplate(p.letter);
        // The points go under the guard's "Path <mode>" child, which the guard walks when
        // its patrol_path is empty (two guards of a kind share a name, so a reference by
        // path could not tell them apart).
        json enemy = {{"type", "Enemy"}};
        // A guard without a patrol holds its post and its facing.
        const PatrolMode mode = p.mode == PatrolMode::None ? PatrolMode::FacingOnly : p.mode;
        json path = Object(std::string("Path ") + ModeName(mode));
        int n = 0;
        Point2 self = CellCentre(l_, p.cell);
        for (char label : p.points)
          if (const Piece* pt = l_.Find(label)) {
            json point = Object("Point " + std::to_string(++n));
            point["position"] = LocalOffset(self, CellCentre(l_, pt->cell), yaw, 0);
            AddChild(path, point);
          }
        enemy["patrolType"] = ModeName(mode);
        e["components"] = json::array({enemy});
        if (p.mode != PatrolMode::None) AddChild(e, path);
        g["children"].push_back(e);
        continue;
      }
      // The boss of its kind (content/Bosses), retreating to the map's waypoints.
      e["template"] = std::string("Bosses/") + BossTemplate(p.letter);
      e["components"] = json::array(
          {{{"type", "Boss"},
            {"movePath",
             json::array({{{"ref", "BossRetreat/Point 1"}}, {{"ref", "BossRetreat/Point 2"}}})}}});
      g["children"].push_back(e);
    }
    return g;
  }

  // An instance of a piece's template (content/Traps/) at a cell or on a run.
  static json Instance(const std::string& name, const char* tmpl) {
    json o = Object(name);
    o["template"] = std::string("Traps/") + tmpl;
    return o;
  }

  // Door, laser and glass templates are one unit long along their local x: the instance
  // is turned along the run and stretched to its length.
  json RunPiece(const char* name, const Run& run, float y) const {
    json o = Instance(name, name);
    o["position"] = Vec(run.centre.x, y, run.centre.z);
    if (run.yaw != 0) o["rotation"] = Vec(0, run.yaw, 0);
    o["scale"] = Vec(run.length, 1, 1);
    return o;
  }

  json Pieces() const {
    json g = Object("Pieces");
    g["children"] = json::array();
    for (Cell k : CellsOf(Tile::Key)) {
      json key = Instance("Key", "Key");
      key["position"] = At(k);
      g["children"].push_back(key);
    }
    for (const Run& r : RunsOf(l_, Tile::LockDoor))
      g["children"].push_back(RunPiece("LockDoor", r, 0));
    for (const Run& r : RunsOf(l_, Tile::Door)) g["children"].push_back(RunPiece("Door", r, 0));
    for (const Run& r : RunsOf(l_, Tile::LaserDoor))
      g["children"].push_back(RunPiece("LaserDoor", r, 0));
    // The pane's mesh is centred on its object: the wall stands on the floor.
    for (const Run& r : RunsOf(l_, Tile::Glass))
      g["children"].push_back(RunPiece("GlassWall", r, kWallHeight / 2));
    for (Cell t : CellsOf(Tile::TNT)) {
      json tnt = Instance("TNT", "TNT");
      tnt["position"] = At(t);
      g["children"].push_back(tnt);
    }
    int cameras = 0, turns = 0;
    for (auto& p : l_.pieces) {
      if (p.kind == PieceKind::Camera) g["children"].push_back(Camera(p, ++cameras));
      if (p.kind == PieceKind::Turn) g["children"].push_back(Turn(p, ++turns));
      if (p.kind == PieceKind::Hint) {
        json h = Object("Hint " + p.hint);
        h["tag"] = "Hint";
        h["position"] = At(p.cell);
        g["children"].push_back(h);
      }
    }
    return g;
  }

  static json Ref(const std::string& path) { return {{"ref", path}}; }

  // A camera turns as a whole (its root is the head group). The instance starts looking
  // at the start point; the sweep ends and the watched circle on the floor where it looks
  // are added under it, and the camera's references name them through the camera's
  // numbered name (two cameras of a map would otherwise share every path).
  json Camera(const Piece& p, int n) const {
    Point2 self = CellCentre(l_, p.cell);
    Point2 a = CellCentre(l_, l_.Find(p.points[0])->cell),
           b = CellCentre(l_, l_.Find(p.points[1])->cell);
    const std::string name = "SecurityCamera " + std::to_string(n);
    const std::string path = "Pieces/" + name + "/";
    float yaw = YawTowards(self, a);
    json cam = Instance(name, "SecurityCamera");
    cam["position"] = At(p.cell);
    cam["rotation"] = Vec(0, yaw, 0);
    cam["components"] = json::array({{{"type", "CameraObject"},
                                      {"rangeCircleCheck", Round(p.range)},
                                      {"startPoint", Ref(path + "StartPoint")},
                                      {"endPoint", Ref(path + "EndPoint")},
                                      {"circleCamCheck", Ref(path + "CircleCheck")},
                                      {"circle", Ref(path + "CircleCheck")}}});
    json start = Object("StartPoint");
    start["position"] = LocalOffset(self, a, yaw, 0);
    AddChild(cam, start);
    json end = Object("EndPoint");
    end["position"] = LocalOffset(self, b, yaw, 0);
    AddChild(cam, end);
    float reach = std::hypot(a.x - self.x, a.z - self.z);
    json circle = Object("CircleCheck");
    circle["position"] = Vec(0, 0.02f, reach);
    circle["components"] =
        Mesh("cylinder", Vec(p.range * 2, 0.02f, p.range * 2), "#FDE04760", true, true);
    AddChild(cam, circle);
    return cam;
  }

  // A camera-turn corridor from t to u: its volume spans the two cells (one cell wider
  // across the way), and each marker is a slice of it at its end, so the player crosses
  // both wherever it walks across the corridor.
  json Turn(const Piece& p, int n) const {
    const Cell from = p.cell, to = l_.Find(p.points[0])->cell;
    const bool alongX = std::abs(to.col - from.col) >= std::abs(to.row - from.row);
    const float s = l_.cellSize;
    Point2 a = CellCentre(l_, from), b = CellCentre(l_, to);
    // The corridor's extent in world units: [x0, x1] x [z0, z1].
    float x0 = std::min(a.x, b.x) - s / 2, x1 = std::max(a.x, b.x) + s / 2;
    float z0 = std::min(a.z, b.z) - s / 2, z1 = std::max(a.z, b.z) + s / 2;
    if (alongX)
      z0 -= s, z1 += s;
    else
      x0 -= s, x1 += s;
    const float h = kWallHeight;
    auto box = [&](float cx, float cz, float w, float d) {
      return json{{"type", "BoxCollider"},
                  {"isTrigger", true},
                  {"size", Vec(w, h, d)},
                  {"center", Vec(cx, h / 2, cz)}};
    };
    const std::string name = "CameraTurn " + std::to_string(n);
    const std::string path = "Pieces/" + name + "/";
    json t = Instance(name, "CameraTurn");
    t["position"] = At(from);
    t["components"] = json::array({box((x0 + x1) / 2 - a.x, (z0 + z1) / 2 - a.z, x1 - x0, z1 - z0),
                                   {{"type", "RotateCameraObject"},
                                    {"startRo", Round(p.fromAngle)},
                                    {"toRotate", Round(p.toAngle)},
                                    {"startRotateObject", Ref(path + "StartRotate")},
                                    {"endRotateObject", Ref(path + "EndRotate")}}});
    auto marker = [&](const char* markerName, Point2 at) {
      json m = Instance(markerName, markerName);
      m["position"] = Vec(at.x - a.x, 0, at.z - a.z);
      // The slice across the corridor at this end.
      m["components"] = json::array({alongX ? box(0, (z0 + z1) / 2 - at.z, s, z1 - z0)
                                            : box((x0 + x1) / 2 - at.x, 0, x1 - x0, s)});
      return m;
    };
    AddChild(t, marker("StartRotate", a));
    AddChild(t, marker("EndRotate", b));
    return t;
  }

  // The map's manager: its win point, end point, guide arrow and boss camera.
  json MapManagerEntry() const {
    json m = {{"type", "MapManager"}};
    const bool boss = std::any_of(l_.pieces.begin(), l_.pieces.end(),
                                  [](const Piece& p) { return p.kind == PieceKind::Boss; });
    if (!CellsOf(Tile::WinPoint).empty()) {
      m["winPoint"] = {{"ref", "WinPoint"}};
      m["arrow"] = {{"ref", "Arrow"}};
    }
    if (!CellsOf(Tile::EndPoint).empty()) m["endPoint"] = {{"ref", "EndPoint"}};
    if (boss) m["camObject"] = {{"ref", "BossCamera"}};
    return m;
  }

  json Tutorial() const {
    const Piece* target = l_.Find(l_.tutorialTarget);
    const bool boss = target->kind == PieceKind::Boss;
    json t = Object("Tutorial");
    t["tag"] = "Tutorial";
    auto hidden = [&](const char* name, float y) {
      json o = Object(name);
      o["active"] = false;
      o["position"] = At(target->cell, y);
      return o;
    };
    json marker = hidden("TargetEnemy", boss ? 4.2f : 2.6f);
    marker["rotation"] = Vec(180, 0, 0);
    AddChild(marker,
             Body(Vec(0, 0, 0), Mesh("cone", Vec(0.6f, 0.8f, 0.6f), "#FACC15", false, true)));
    AddChild(t, marker);
    json hand = hidden("HandTutorial", 1.0f);
    hand["components"] = json::array({{{"type", "HandTutorial"}}});
    AddChild(t, hand);
    json tutorial = {{"type", "LevelTutorial"},
                     {"targetEnemy", {{"ref", "Tutorial/TargetEnemy"}}},
                     {"handTutorial", {{"ref", "Tutorial/HandTutorial"}}}};
    if (boss) {
      AddChild(t, hidden("FightBossText", 5.5f));
      AddChild(t, hidden("HandTargetBoss", 1.5f));
      tutorial["fightBossText"] = {{"ref", "Tutorial/FightBossText"}};
      tutorial["handTargetBoss"] = {{"ref", "Tutorial/HandTargetBoss"}};
    }
    t["components"] = json::array({tutorial});
    return t;
  }

  const LevelSource& l_;
  int number_;
  const CompileOptions& options_;
};

// One line per object, children indented under it: small files that still diff well.
void Write(const json& node, int depth, std::string& out) {
  out.append(size_t(depth) * 2, ' ');
  json head = node;
  head.erase("children");
  std::string text = head.dump();
  if (!node.contains("children") || node["children"].empty()) {
    out += text;
    return;
  }
  text.pop_back();  // the closing brace
  out += text + (head.empty() ? "" : ", ") + "\"children\": [\n";
  const json& children = node["children"];
  for (size_t i = 0; i < children.size(); ++i) {
    Write(children[i], depth + 1, out);
    out += i + 1 < children.size() ? ",\n" : "\n";
  }
  out.append(size_t(depth) * 2, ' ');
  out += "]}";
}

}  // namespace

Point2 CellCentre(const LevelSource& level, Cell cell) {
  const float s = level.cellSize;
  return {(float(cell.col) + 0.5f - float(level.cols) / 2.0f) * s,
          (float(level.rows - cell.row) - 0.5f) * s};
}

std::string CompileLevel(const LevelSource& level, int number, const CompileOptions& options) {
  std::string out;
  Write(Compiler(level, number, options).Build(), 0, out);
  return out + "\n";
}

}  // namespace levelc
