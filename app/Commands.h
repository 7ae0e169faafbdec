// Subcommands of orvella-scan. Each lives in its own source file and registers itself on the
// dispatcher; its callback stores the process exit code in `exitCode`
// (0 success, 1 the work failed, 2 bad usage or unreadable input).
#pragma once
#include <CLI/CLI.hpp>

void AddRecognizeCommand(CLI::App& app, int& exitCode);
void AddConvertCommand(CLI::App& app, int& exitCode);
void AddFormatCommand(CLI::App& app, int& exitCode);
void AddPrepareCommand(CLI::App& app, int& exitCode);
void AddStavesCommand(CLI::App& app, int& exitCode);
void AddQualityCommand(CLI::App& app, int& exitCode);
void AddSymbolsCommand(CLI::App& app, int& exitCode);
void AddProjectCommand(CLI::App& app, int& exitCode);
void AddScanCommand(CLI::App& app, int& exitCode);
void AddBatchCommand(CLI::App& app, int& exitCode);
void AddArchiveCommand(CLI::App& app, int& exitCode);
