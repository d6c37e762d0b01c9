#pragma once
// The calculator's history from the terminal: zorv-eval's input command
// ":HISTORY [n]", which lists the last n records (20 when n is not given),
// oldest first, each as its time, its formula on one line and its result.
// The history is the one in the data directory, read only.

#include <cstdio>
#include <string>
#include <string_view>

namespace zorv::tools {

inline constexpr int kHistoryShown = 20;

// `argument` is what follows ":HISTORY" (trimmed): empty or a count.
// `directory` is the data directory, "" when there is none (`whyNone` then
// says why). False when the count is no number or the history cannot be
// read (said on `err`).
bool ListHistory(std::string_view argument, const std::string& directory,
                 const std::string& whyNone = {}, std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace zorv::tools
