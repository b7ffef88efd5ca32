#pragma once
// The subcommands of yfstool; each registers itself on the parser and runs when chosen.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace yfs::tool {

// The command that CLI11 chose sets this; main runs it and exits with its code.
using TRunner = std::function<int()>;

void AddDrivesCommand(CLI::App& app, TRunner& runner);
void AddContainerCommands(CLI::App& app, TRunner& runner);
void AddPackageCommands(CLI::App& app, TRunner& runner);
void AddParamsCommands(CLI::App& app, TRunner& runner);
void AddFlashCommands(CLI::App& app, TRunner& runner);
void AddDemoCommand(CLI::App& app, TRunner& runner);
void AddSetupCommand(CLI::App& app, TRunner& runner);

// Texts of the drives and containers are single bytes; JSON wants UTF-8, so each byte is taken
// as Latin-1, which keeps every byte recoverable.
std::string Latin1ToUtf8(const std::string& text);

}  // namespace yfs::tool
