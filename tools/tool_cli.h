#pragma once
// The content tools' command lines, read with CLI11 like the game's: --help prints the
// options and gives status 0; a bad command line prints what was wrong and gives 2.

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

namespace tools {

// The exit status when the tool should stop now, or nothing to go on.
inline std::optional<int> ParseToolCommandLine(CLI::App& cli, int argc, char** argv) {
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return cli.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << cli.get_name() << ": " << e.what() << "\nRun with --help for the options.\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace tools
