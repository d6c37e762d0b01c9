#pragma once
// Line editing for zorv-eval when a terminal is on standard input, with
// libedit: the emacs keys (arrows, Home/End, Ctrl+A/E/K/U/W), Ctrl+R to
// search the history, Tab completion, and a history kept between runs.
// Ctrl+C clears the line being typed; Ctrl+D on an empty line ends the input.

#include <memory>
#include <string>
#include <string_view>

#include "tools/Completion.h"

namespace zorv::tools {

class LineEditor {
 public:
  // How many lines the history file holds at most, its header line included.
  static constexpr int kHistoryFileLines = 1000;
  // A larger history file is none the editor wrote (1000 formulas, each
  // escaped, take far less): it is neither read, which would take several
  // times its size in memory, nor replaced.
  static constexpr long long kHistoryFileBytes = 64LL << 20;

  // The editor on the terminal of standard input and output, or null when
  // there is none or libedit cannot work it. `historyFile` ("" for none) is
  // read now and rewritten, mode 0600, after each line kept (a file over
  // kHistoryFileBytes is left alone, and standard error says so).
  static std::unique_ptr<LineEditor> ForTerminal(std::string historyFile,
                                                 CompletionSources sources);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  enum class Outcome { Line, Interrupted, End };
  // Reads one line (UTF-8, without its line feed) after `prompt`; a line
  // that `remember` allows and is not blank goes into the history.
  Outcome Read(std::string_view prompt, std::string& line, bool remember);

 private:
  struct Impl;
  explicit LineEditor(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorv::tools
