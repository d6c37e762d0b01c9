/*
 * Prints the newest records of the history, one line each, after checking the count, the directory
 * and the opening of the store in that order. Each failure ends the command with false and a line
 * on the error stream. Texts are put together in Latin-1 and become UTF-8 only when written.
 */
#include "tools/HistoryCommand.h"

#include <algorithm>
#include <charconv>

#include "common/Latin1.h"
#include "history/HistoryStore.h"

namespace zorv::tools {

namespace {

void Write(std::FILE* file, const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), file);
}

// Problems go to standard error, one line each.
class ErrorLineSink : public MessageSink {
 public:
  explicit ErrorLineSink(std::FILE* err) : err_(err) {}
  void Show(const Message& message) override {
    std::string text = message.title + ": " + message.text;
    std::replace(text.begin(), text.end(), '|', ' ');
    Write(err_, Latin1ToUtf8(text) + "\n");
  }

 private:
  std::FILE* err_;
};

// A formula of several lines on one, its line breaks as single spaces.
std::string OnOneLine(std::string_view formula) {
  std::string line;
  line.reserve(formula.size());
  for (std::size_t i = 0; i < formula.size(); ++i) {
    const char c = formula[i];
    // The line feed that follows supplies the space, so "A\r\nB" becomes "A B", while two line
    // feeds in a row give two spaces.
    if (c == '\r' && i + 1 < formula.size() && formula[i + 1] == '\n')
      continue;
    line.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  return line;
}

}  // namespace

bool ListHistory(std::string_view argument, const std::string& directory,
                 const std::string& whyNone, std::FILE* out, std::FILE* err) {
  int shown = kHistoryShown;
  if (!argument.empty()) {
    const auto [end, error] =
        std::from_chars(argument.data(), argument.data() + argument.size(), shown);
    // Rejects trailing characters ("5x"), numbers too large for an int, and negatives, which would
    // turn into huge sizes below. Zero passes and lists nothing.
    if (error != std::errc() || end != argument.data() + argument.size() || shown < 0) {
      // Flushed first so that earlier output appears ahead of the error when both streams share a
      // terminal.
      std::fflush(out);
      Write(err, "Give the number of records to list: :HISTORY [n]\n");
      return false;
    }
  }
  if (directory.empty()) {
    std::fflush(out);
    Write(err, Latin1ToUtf8("There is no history: " + whyNone) + "\n");
    return false;
  }
  // Declared before the store, so it outlives it.
  ErrorLineSink messages(err);
  history::HistoryStore history;
  if (!history.Open(directory, messages, history::HistoryAccess::ReadOnly)) {
    std::fflush(out);
    Write(err, Latin1ToUtf8("The history cannot be read: " + history.LastError()) + "\n");
    return false;
  }
  const std::vector<history::HistoryRecord>& records = history.Records();
  // Capping at the record count keeps the unsigned subtraction from wrapping: 50 records with 20
  // asked start at 30, 5 records start at 0.
  const std::size_t first = records.size() - std::min(records.size(), std::size_t(shown));
  std::string line;
  for (std::size_t i = first; i < records.size(); ++i) {
    line = history::HistoryTimeText(records[i].time) + "  " + OnOneLine(records[i].formula) +
           "  = " + records[i].result;
    Write(out, Latin1ToUtf8(line) + "\n");
  }
  return true;
}

}  // namespace zorv::tools
