// levelc: compiles level sources (content/Levels/level_NN.txt) into the map templates the
// game loads ("Maps/Level N"):
//
//   levelc --out <build>/content/Maps [--layers content/Settings/Layers.json]
//          content/Levels/level_01.txt ...
//
// With --layers, walls and floors go on the "Wall" and "Ground" layers when that table
// names them; otherwise they stay on the Default layer and a note says so.
//
// Every problem in every file is printed as "file:line:column: error: ..."; then nothing is
// written and the exit status is 1. The build runs it for the level_maps target.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/levelc/level_compiler.h"
#include "tools/levelc/level_source.h"
#include "tools/tool_cli.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// The level number of "level_07.txt" (7), or 0 when the name is not of that form.
int LevelNumberOf(const std::string& name) {
  const std::string prefix = "level_", suffix = ".txt";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

// The layer names of a Layers.json file ({"layers": {"10": "Wall"}}), or false.
bool ReadLayerNames(const std::string& path, std::vector<std::string>& names, std::string& error) {
  std::string text;
  if (!ReadFile(path, text)) {
    error = "cannot read " + path;
    return false;
  }
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("layers") || !j["layers"].is_object()) {
    error = path + ": expected {\"layers\": {\"<number>\": \"<name>\"}}";
    return false;
  }
  for (auto& [key, value] : j["layers"].items())
    if (value.is_string()) names.push_back(value.get<std::string>());
  return true;
}

bool WriteFile(const fs::path& path, const std::string& text, std::string& error) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) {
      error = "cannot write " + tmp.string();
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) error = "cannot replace " + path.string() + ": " + ec.message();
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, layersFile;
  std::vector<std::string> files;
  CLI::App cli{"levelc: compiles level_NN.txt sources into DIR/Level N.json.", "levelc"};
  cli.add_option("--out", outDir, "Folder the map templates are written to")->required();
  cli.add_option("--layers", layersFile, "Layer table (content/Settings/Layers.json)");
  cli.add_option("sources", files, "Level sources (level_NN.txt)")->required();
  if (auto status = tools::ParseToolCommandLine(cli, argc, argv)) return *status;

  levelc::CompileOptions options;
  if (!layersFile.empty()) {
    std::vector<std::string> names;
    std::string error;
    if (!ReadLayerNames(layersFile, names, error)) {
      std::cerr << "levelc: " << error << "\n";
      return 1;
    }
    auto known = [&](const std::string& n) {
      return std::find(names.begin(), names.end(), n) != names.end();
    };
    for (std::string* layer : {&options.floorLayer, &options.wallLayer})
      if (!known(*layer)) {
        std::printf("levelc: note: %s names no \"%s\" layer; that geometry stays on Default\n",
                    layersFile.c_str(), layer->c_str());
        layer->clear();
      }
  } else {
    options.floorLayer.clear();
    options.wallLayer.clear();
  }
  std::vector<levelc::Diagnostic> diags;
  std::map<int, std::string> numbered;  // level number -> source file
  std::map<int, std::string> compiled;
  for (const std::string& file : files) {
    const int number = LevelNumberOf(fs::path(file).filename().string());
    if (number <= 0) {
      diags.push_back(
          {file, 0, 0, "a level source is named level_<number>.txt (level_07.txt), from 1"});
      continue;
    }
    if (auto [it, fresh] = numbered.emplace(number, file); !fresh) {
      diags.push_back(
          {file, 0, 0, "level " + std::to_string(number) + " again (also " + it->second + ")"});
      continue;
    }
    std::string text;
    if (!ReadFile(file, text)) {
      diags.push_back({file, 0, 0, "cannot read the file"});
      continue;
    }
    levelc::LevelSource level;
    bool ok = levelc::ParseLevelSource(text, file, level, diags);
    ok = ok && levelc::CheckLevel(level, diags);
    if (ok) compiled[number] = levelc::CompileLevel(level, number, options);
  }
  // Maps are numbered from 1 without gaps, one per level record.
  int expect = 1;
  for (auto& [number, file] : numbered) {
    if (number != expect)
      diags.push_back({file, 0, 0,
                       "levels are numbered without gaps: level " + std::to_string(expect) +
                           " has no source before level " + std::to_string(number)});
    expect = number + 1;
  }
  if (!diags.empty()) {
    for (auto& d : diags) std::cerr << d.ToString() << "\n";
    std::cerr << "levelc: " << diags.size() << (diags.size() == 1 ? " error" : " errors")
              << "; no map written\n";
    return 1;
  }
  std::error_code ec;
  fs::create_directories(outDir, ec);
  if (ec) {
    std::cerr << "levelc: cannot create " << outDir << ": " << ec.message() << "\n";
    return 1;
  }
  for (auto& [number, text] : compiled) {
    std::string error;
    if (!WriteFile(fs::path(outDir) / ("Level " + std::to_string(number) + ".json"), text, error)) {
      std::cerr << "levelc: " << error << "\n";
      return 1;
    }
  }
  std::printf("levelc: %zu level maps written to %s\n", compiled.size(), outDir.c_str());
  return 0;
}
