#pragma once
// The calculator's history from the terminal: zorv-eval's input command
// ":HISTORY [n]", which lists the last n records (20 when n is not given),
// oldest first, each as its time, its formula on one line and its result.
// The history is the one in the given directory, read only.

#include <cstdio>
#include <string>
#include <string_view>

namespace zorv::tools {

inline constexpr int kHistoryShown = 20;

// False when `command` (Latin-1, trimmed) is not ":HISTORY"; it is then
// some other command.
bool RunHistoryCommand(std::string_view command, const std::string& directory,
                       std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace zorv::tools
