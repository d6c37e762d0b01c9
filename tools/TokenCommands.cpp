/*
 * Runs the token commands typed into zorv-eval and its options that export and import the token
 * library. TokenCommands::Run splits a line into a word and the rest, then lists tokens or
 * computes one; both open a read-only store for that one command. Computing a token finds it by
 * name, lets PrepareTokenText ask for values through TerminalParameterPrompt, and passes the
 * prepared text to the calculator state. The options take another path: Take and Other collect
 * them, and RunTokenOptions checks them as a whole before it exports or imports. Library text is
 * Latin-1 and is converted to UTF-8 on its way out.
 */
#include "tools/TokenCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <tuple>
#include <vector>

#include "calculator/CalculatorState.h"
#include "common/Latin1.h"
#include "engine/FormulaEngine.h"
#include "platform/IniFile.h"
#include "platform/LaunchCheck.h"
#include "tokens/TokenExchange.h"
#include "tokens/TokenStore.h"

namespace zorv::tools {

namespace {

using tokens::CategoryRecord;
using tokens::TokenRecord;
using tokens::TokenRow;

constexpr std::string_view kUsage =
    "Usage: zorv-eval --export-tokens FILE [--all]\n"
    "       zorv-eval --import-tokens FILE [--replace]\n";

// Writes by length, so a view into the middle of a longer string needs no terminating null.
void Write(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

// Messages of the store (a damaged file set aside, a seed row that failed),
// one line each.
class LineMessageSink : public MessageSink {
 public:
  explicit LineMessageSink(std::FILE* stream) : stream_(stream) {}
  void Show(const Message& message) override {
    std::string text = message.text;
    std::replace(text.begin(), text.end(), '|', ' ');
    Write(stream_, "zorv-eval: " + Latin1ToUtf8(message.title + ": " + text) + "\n");
  }

 private:
  std::FILE* stream_;
};

// The command word and the rest of the line, trimmed.
std::pair<std::string_view, std::string_view> SplitCommand(std::string_view command) {
  // Without a space the rest is empty, which list takes as "no filter" and Run refuses for ":T".
  // ":T  sin #2" gives ":T" and "sin #2". Both views point into the caller's text.
  std::size_t space = command.find(' ');
  if (space == std::string_view::npos)
    return {command, {}};
  return {command.substr(0, space), TrimSpaces(command.substr(space + 1))};
}

// The category shown beside a token: its own, or the no-category entry's
// name for a token whose category does not exist.
std::string_view CategoryNameOf(const TokenRow& row) {
  // The view points into the row, so the row must outlive it.
  return row.category ? std::string_view(row.category->decription) : tokens::kNoCategoryName;
}

std::string PadTo(std::string_view text, std::size_t width) {
  std::string padded(text);
  // The larger of the two widths is taken, so a longer text is never cut: "sin" padded to 5
  // becomes "sin" and two spaces, padded to 2 it stays "sin". Widths count Latin-1 bytes, one for
  // each character, so padding has to come before the conversion to UTF-8.
  padded.resize(std::max(width, text.size()), ' ');
  return padded;
}

}  // namespace

// Every cancelling path returns kUserCancel and sets cancelled_; inputEnded_ or longAnswer_ is set
// besides when that was the cause. The caller reads these afterwards to tell the three cases
// apart, so one prompt object serves one token only.
std::string TerminalParameterPrompt::Ask(std::string_view description, std::string_view placeholder,
                                         std::string_view title) {
  // Results printed so far come before the question.
  std::fflush(stdout);
  std::string question;
  if (!describedOnce_ && !description.empty())
    question = Latin1ToUtf8(description) + "\n";
  // Set on the first question even when the description was empty, so later placeholders of the
  // same token are asked without it.
  describedOnce_ = true;
  question += Latin1ToUtf8(calculator::PlaceholderPromptText(placeholder));
  if (!title.empty())
    question += " (" + std::string(title) + ")";
  question += ": ";
  // The last line of the question is the prompt of the answer's line.
  const std::size_t lastBreak = question.rfind('\n');
  // Only the text after the last line feed goes to nextLine_, which shows it where the answer is
  // typed; what comes before is written here. For the question "Area\nr: " the break is at 4, so
  // promptStart is 5: "Area\n" is printed and "r: " becomes the prompt.
  const std::size_t promptStart = lastBreak == std::string::npos ? 0 : lastBreak + 1;
  Write(prompts_, std::string_view(question).substr(0, promptStart));
  std::fflush(prompts_);

  std::string line;
  if (!nextLine_(std::string_view(question).substr(promptStart), line)) {
    // No answer will complete the prompt's line, so the line is ended here before other messages
    // follow.
    if (echoAnswers_)
      Write(prompts_, "\n");
    cancelled_ = true;
    inputEnded_ = true;
    return std::string(calculator::kUserCancel);
  }
  // Lines with CR LF ends arrive with the CR still on them. It is removed before the echo, which
  // would otherwise send it to the terminal.
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (echoAnswers_)
    Write(prompts_, line + "\n");
  std::string answer(TrimSpaces(Utf8ToLatin1(line)));
  if (answer.empty()) {
    cancelled_ = true;
    return std::string(calculator::kUserCancel);
  }
  // The answer is Latin-1 by now, so its size counts characters, not UTF-8 bytes, and it is
  // measured after the outer spaces are gone.
  if (answer.size() > calculator::kParameterValueCapacity) {
    longAnswer_ = answer.size();
    cancelled_ = true;
    return std::string(calculator::kUserCancel);
  }
  return answer;
}

namespace {

// Passes messages on and remembers that one came.
class NoticingMessageSink : public MessageSink {
 public:
  explicit NoticingMessageSink(MessageSink& next) : next_(next) {}
  void Show(const Message& message) override {
    // Never reset, so one sink covers both the preparation and the computation of a token, and a
    // message from either counts.
    shown = true;
    next_.Show(message);
  }
  bool shown = false;

 private:
  MessageSink& next_;
};

// A name as its field keeps it: cut to the field's capacity, outer spaces
// removed, so that a longer name typed in full still finds it.
std::string_view AsStored(std::string_view name, std::size_t capacity) {
  // The cut comes before the trim, since it can leave a space at the end: with a capacity of 5,
  // "abcd efg" becomes "abcd " and then "abcd".
  return TrimSpaces(name.substr(0, capacity));
}

// "name #n": the name and n (1 for the first), or no n.
std::pair<std::string_view, std::size_t> SplitChoice(std::string_view text) {
  // The last '#' is the one that counts, so a name may hold others: "a#b #2" gives "a#b" and 2. A
  // '#' with nothing after it, or with anything but digits, leaves the whole text as the name.
  const std::size_t hash = text.rfind('#');
  if (hash == std::string_view::npos || hash + 1 == text.size())
    return {text, 0};
  std::size_t number = 0;
  for (char c : text.substr(hash + 1)) {
    // The limit is tested before the next digit is added, so number stays at or below 10000009 and
    // cannot overflow however many digits are typed.
    if (c < '0' || c > '9' || number > 1000000)
      return {text, 0};
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  return {TrimSpaces(text.substr(0, hash)), number};
}

}  // namespace

TokenCommands::TokenCommands(std::string directory, std::string whyNoLibrary, NextLine nextLine,
                             std::FILE* out, std::FILE* err)
    : directory_(std::move(directory)),
      whyNoLibrary_(std::move(whyNoLibrary)),
      nextLine_(std::move(nextLine)),
      out_(out),
      err_(err) {}

// The word has to match whole, letter case aside, so a line such as ":TX" is left to the caller
// with state and engine untouched.
TokenCommandOutcome TokenCommands::Run(std::string_view command, calculator::CalculatorState& state,
                                       engine::FormulaEngine& engine, MessageSink& messages) {
  auto [word, rest] = SplitCommand(command);
  bool done = true;
  if (EqualsNoCase(word, ":TOKENS")) {
    done = list(rest);
  } else if (EqualsNoCase(word, ":T")) {
    if (rest.empty()) {
      say("Give the token's name: :T name");
      done = false;
    } else {
      done = compute(rest, state, engine, messages);
    }
  } else {
    return TokenCommandOutcome::NotATokenCommand;
  }
  return done ? TokenCommandOutcome::Done : TokenCommandOutcome::Failed;
}

void TokenCommands::say(std::string_view latin1) {
  // Output already buffered goes out first, so that results and errors keep their order when both
  // streams reach the same terminal.
  std::fflush(out_);
  Write(err_, Latin1ToUtf8(latin1) + "\n");
}

bool TokenCommands::open(tokens::TokenStore& store) {
  if (directory_.empty()) {
    // The reason names paths: system bytes, written as they are.
    std::fflush(out_);
    Write(err_, "No token library was found: " + whyNoLibrary_ +
                    ". Start Zorvik once, run zorv-eval in its installation directory, or give "
                    "--dir DIR.\n");
    return false;
  }
  LineMessageSink messages(err_);
  if (!store.OpenTokenStore(directory_, kBlack, kWhite, messages, tokens::StoreAccess::ReadOnly)) {
    say("The token library cannot be read: " + store.LastError());
    return false;
  }
  return true;
}

const LibraryNames& TokenCommands::Names() {
  if (names_)
    return *names_;
  // Filled with empty lists before anything can fail, so a missing or unreadable library is
  // remembered too and not opened again at each completion. Tokens added to the library later do
  // not appear in this object's names.
  names_.emplace();
  if (directory_.empty())
    return *names_;
  // Completion must not talk: a library that cannot be read offers no names.
  SilentMessageSink quiet;
  tokens::TokenStore store;
  if (!store.OpenTokenStore(directory_, kBlack, kWhite, quiet, tokens::StoreAccess::ReadOnly))
    return *names_;
  // The names are copied into strings, since the store ends with this call while the returned
  // reference stays valid as long as this object.
  for (const TokenRow& row : store.TokensInCategoryOrder())
    names_->tokens.emplace_back(TrimSpaces(row.token.name));
  for (const CategoryRecord& category : store.ListedCategories())
    names_->categories.emplace_back(TrimSpaces(category.decription));
  return *names_;
}

bool TokenCommands::list(std::string_view category) {
  tokens::TokenStore store;
  if (!open(store))
    return false;
  // The token browser's filter: one category, or every token except those of
  // a "Display alone" category.
  std::set<std::int32_t> only;
  if (!category.empty()) {
    const std::string_view wanted = AsStored(category, tokens::kCategoryNameCapacity);
    // Every listed category with the name is taken, so categories that share a name are listed
    // together.
    for (const CategoryRecord& listed : store.ListedCategories())
      if (EqualsNoCase(TrimSpaces(listed.decription), wanted))
        only.insert(listed.sysId);
    if (only.empty()) {
      say("No category is named \"" + std::string(category) + "\".");
      return false;
    }
  }
  std::vector<TokenRow> rows;
  for (TokenRow& row : store.TokensInCategoryOrder()) {
    // A token without a category passes the unfiltered list. With a category named, its hidden
    // flag is not looked at: asking for it by name is enough.
    bool shown = category.empty() ? !row.category || row.category->hidden == 0
                                  : only.count(row.token.category) != 0;
    if (shown)
      rows.push_back(std::move(row));
  }
  // The columns need the widths of all the rows shown, hence one pass to measure and a second to
  // write.
  std::size_t categoryWidth = 0, nameWidth = 0;
  for (const TokenRow& row : rows) {
    categoryWidth = std::max(categoryWidth, CategoryNameOf(row).size());
    nameWidth = std::max(nameWidth, row.token.name.size());
  }
  std::string listing;
  for (const TokenRow& row : rows) {
    std::string line = PadTo(CategoryNameOf(row), categoryWidth) + "  " +
                       PadTo(row.token.name, nameWidth) + "  " + row.token.description;
    // Trimming drops the padding left at the end of a line whose token has no description.
    listing += Latin1ToUtf8(TrimTrailingSpaces(line)) + "\n";
  }
  Write(out_, listing);
  return true;
}

bool TokenCommands::compute(std::string_view name, calculator::CalculatorState& state,
                            engine::FormulaEngine& engine, MessageSink& messages) {
  std::vector<TokenRow> rows;
  {
    // The store lives only in this block, so the library is not kept open while the user answers
    // prompts.
    tokens::TokenStore store;
    if (!open(store))
      return false;
    rows = store.TokensInCategoryOrder();
  }
  // The pointers found point into rows, which must not change until the token has been computed.
  // They keep the order of rows, and that order gives "#n" its meaning.
  const auto named = [&rows](std::string_view wanted) {
    std::vector<const TokenRow*> found;
    wanted = AsStored(wanted, tokens::kTokenNameCapacity);
    for (const TokenRow& row : rows)
      if (EqualsNoCase(TrimSpaces(row.token.name), wanted))
        found.push_back(&row);
    return found;
  };
  // A name that a token has whole wins over reading "#n" as a choice.
  std::vector<const TokenRow*> matches = named(name);
  std::string_view shared = name;
  std::size_t choice = 0;
  if (matches.empty()) {
    // For "sin #2", when no token has that whole name, shared becomes "sin" and choice 2, and the
    // search runs again. "#0" counts as no choice, so it ends in the "No token is named" message.
    std::tie(shared, choice) = SplitChoice(name);
    if (choice != 0)
      matches = named(shared);
  }
  if (matches.empty()) {
    say("No token is named \"" + std::string(name) + "\"; :TOKENS lists them.");
    return false;
  }
  if (choice == 0 && matches.size() > 1) {
    std::string text = std::to_string(matches.size()) + " tokens are named \"" + std::string(name) +
                       "\"; choose one by its number:";
    // The numbers start at 1 and follow the order of matches, so the line shown for "#2" is the
    // one that index 1 picks when the user types it.
    for (std::size_t index = 0; index < matches.size(); ++index) {
      const TokenRow& row = *matches[index];
      text += "\n  :T " + std::string(TrimSpaces(row.token.name)) + " #" +
              std::to_string(index + 1) + "  " + std::string(CategoryNameOf(row));
      if (!row.token.description.empty())
        text += "  " + row.token.description;
    }
    say(text);
    return false;
  }
  if (choice > matches.size()) {
    say("There is no token \"" + std::string(shared) + "\" #" + std::to_string(choice) + ": " +
        (matches.size() == 1 ? std::string("one has that name.")
                             : std::to_string(matches.size()) + " have that name."));
    return false;
  }
  // A choice of 0 gets here only with a single match, so the first is right; otherwise "#1" is
  // index 0. The checks above keep the index in range.
  const TokenRecord& token = matches[choice == 0 ? 0 : choice - 1]->token;
  // Piped answers do not appear on the terminal by themselves, so they are echoed when standard
  // input is not one.
  TerminalParameterPrompt prompt(nextLine_, err_, isatty(STDIN_FILENO) == 0);
  NoticingMessageSink noticed(messages);
  calculator::TokenText text{token.token, token.description, token.protectedFlag};
  std::string prepared = calculator::PrepareTokenText(std::move(text), false, prompt, noticed);
  if (prepared.empty()) {
    // Tested before Cancelled, because a long answer sets that flag as well and would be reported
    // as a plain cancel.
    if (prompt.LongAnswer() != 0) {
      say("The answer has " + std::to_string(prompt.LongAnswer()) +
          " characters; a value holds at most " +
          std::to_string(calculator::kParameterValueCapacity) + ". Nothing was computed.");
      return false;
    }
    if (prompt.Cancelled()) {
      say(prompt.InputEnded() ? "The input ended before every value was given: nothing was "
                                "computed."
                              : "Cancelled: nothing was computed.");
      // A cancel by the user is a normal end and counts as done; input that ran out counts as
      // failed, so a script with too few answers can notice.
      return !prompt.InputEnded();
    }
    // Empty text without a cancel: it failed if the preparation showed a message, else there was
    // nothing to compute.
    return !noticed.shown;
  }
  state.SetFormula(prepared);
  calculator::ComputeFormula(state, engine, noticed);
  // Printed after a failed computation too, since Result then carries the error text. The outcome
  // needs both checks: a message can come without an error code.
  Write(out_, Latin1ToUtf8(state.Result()) + "\n");
  return engine.ErrorCode() == engine::kNoError && !noticed.shown;
}

TokenOptionServices SystemTokenOptionServices() {
  TokenOptionServices services;
  services.acquireInstanceLock = platform::SystemLaunchProbes().acquireInstanceLock;
  services.acquireImportLock = [] {
    return platform::AcquireInstanceLock(platform::InstanceLockPath(kImportLockName));
  };
  return services;
}

namespace {

// What is wrong with the options as a whole, after what was wrong with one of them.
std::string WhatIsWrong(const TokenOptions& options) {
  if (!options.wrong.empty())
    return options.wrong;
  // Equal means both or neither were given. Past this test exactly one file is set, which
  // RunTokenOptions relies on when it dereferences the other.
  if (options.exportFile.has_value() == options.importFile.has_value())
    return "give either --export-tokens or --import-tokens";
  if (options.all && !options.exportFile)
    return "--all goes with --export-tokens";
  if (options.replace && !options.importFile)
    return "--replace goes with --import-tokens";
  return "";
}

// The export's pieces, into the file that replaces the target.
class AtomicOutput : public tokens::TokenFileOutput {
 public:
  explicit AtomicOutput(platform::AtomicFileWriter& file) : file_(file) {}
  // Append reports 0 for success, while the token writer expects true to go on.
  bool Write(std::string_view utf8) override { return file_.Append(utf8) == 0; }

 private:
  platform::AtomicFileWriter& file_;
};

// Why a file cannot be written or read: the system's reason, or what stands
// at the path when it is no regular file.
std::string Reason(int status) {
  switch (status) {
    case ELOOP:
      return "it is a symbolic link, which is not followed";
    case EISDIR:
      return "it is a directory";
    case EINVAL:
      return "it is not a regular file (a pipe, a device or a socket)";
    default:
      return std::strerror(status);
  }
}

// Commit comes last, so the early returns leave the target as it was.
int ExportTokens(const std::string& path, bool all, const TokenOptionServices& services) {
  platform::AtomicFileWriter file(path);
  if (file.Status() != 0) {
    Write(services.err, "zorv-eval: cannot write " + path + ": " + Reason(file.Status()) +
                            "; nothing was written\n");
    return 1;
  }
  AtomicOutput out(file);
  std::string error;
  try {
    if (!tokens::WriteTokenFile(services.directory, all, out, error)) {
      // A failed write to the target also makes WriteTokenFile return false. The file's own status
      // tells the two apart: when it is set, the library is not blamed and the status of Commit
      // gives the reason.
      if (file.Status() == 0) {
        Write(services.err,
              "zorv-eval: the token library cannot be read: " + Latin1ToUtf8(error) + "\n");
        return 1;
      }
    }
  } catch (const std::bad_alloc&) {
    Write(services.err,
          "zorv-eval: out of memory while exporting the tokens; nothing was written\n");
    return 1;
  }
  if (int status = file.Commit(); status != 0) {
    Write(services.err, "zorv-eval: cannot write " + path + ": " + Reason(status) + "\n");
    return 1;
  }
  return 0;
}

std::string Counted(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// The import holds the program's own lock, so that the program neither runs
// meanwhile (it keeps the library open and would not see the new tokens) nor
// starts; and the import lock, so that a second import can say what runs.
// "" when both are had, else why not.
std::string TakeImportLocks(const TokenOptionServices& services) {
  constexpr std::string_view kNothing = "; nothing was imported.\n";
  // Taken before the program's lock: a running import holds both, and in the other order a second
  // import would be told that Zorvik is running.
  platform::InstanceLockResult import = services.acquireImportLock();
  if (import == platform::InstanceLockResult::HeldElsewhere)
    return "zorv-eval: another import of tokens (zorv-eval --import-tokens) is running. Wait "
           "until it ends, then import the tokens again" +
           std::string(kNothing);
  platform::InstanceLockResult program = services.acquireInstanceLock();
  if (program == platform::InstanceLockResult::HeldElsewhere)
    return "zorv-eval: Zorvik is running. Close it, then import the tokens again; nothing was "
           "imported.\n";
  // HeldElsewhere is dealt with above, so this is a lock that could not be tried at all. The
  // import is refused rather than run without knowing.
  if (program != platform::InstanceLockResult::Acquired ||
      import != platform::InstanceLockResult::Acquired)
    return "zorv-eval: cannot make sure that Zorvik is not running: no lock file could be made "
           "in a directory that only you can write to (set XDG_RUNTIME_DIR to such a "
           "directory)" +
           std::string(kNothing);
  return "";
}

int ImportTokens(const std::string& path, bool replace, const TokenOptionServices& services) {
  // The locks come before the file is opened and the library touched, so a refused import has
  // changed nothing.
  if (std::string refused = TakeImportLocks(services); !refused.empty()) {
    Write(services.err, refused);
    return 1;
  }
  tokens::JsonFileSource source;
  if (int status = source.Open(path); status != 0) {
    // The file is opened through links, so a loop of them is the system's ELOOP.
    Write(services.err, "zorv-eval: cannot read " + path + ": " +
                            (status == ELOOP ? std::strerror(status) : Reason(status)) + "\n");
    return 1;
  }
  LineMessageSink messages(services.err);
  tokens::ImportCounts counts;
  std::string error;
  tokens::ImportResult result;
  try {
    result = tokens::ImportTokenFile(services.directory, source, replace, messages, counts, error);
  } catch (const std::bad_alloc&) {
    Write(services.err,
          "zorv-eval: out of memory while importing " + path + "; nothing was imported\n");
    return 1;
  }
  // A fault in the file is written right after the path and a colon, as it stands; the error of a
  // failed import is Latin-1 and is converted.
  if (result == tokens::ImportResult::FileFault) {
    Write(services.err, "zorv-eval: " + path + ":" + error + "\n");
    return 1;
  }
  if (result == tokens::ImportResult::Failed) {
    Write(services.err, "zorv-eval: the tokens could not be imported, nothing was changed: " +
                            Latin1ToUtf8(error) + "\n");
    return 1;
  }
  // The protected tokens are part of the skipped ones, not added to them: "3 tokens added, 1
  // replaced, 2 skipped (1 of them protected); 0 categories added" accounts for six tokens.
  // Skipped tokens do not change the exit status.
  Write(services.out, Counted(counts.tokensAdded, "token", "tokens") + " added, " +
                          std::to_string(counts.tokensReplaced) + " replaced, " +
                          std::to_string(counts.tokensSkipped) + " skipped (" +
                          std::to_string(counts.protectedSkipped) + " of them protected); " +
                          Counted(counts.categoriesAdded, "category", "categories") + " added\n");
  return 0;
}

}  // namespace

void TokenOptions::Take(std::string_view name, std::string_view value) {
  given = true;
  if (name == "--all") {
    all = true;
    return;
  }
  if (name == "--replace") {
    replace = true;
    return;
  }
  // Any name but the three tested for counts as --import-tokens, so the caller must pass only the
  // four options.
  std::optional<std::string>& file = name == "--export-tokens" ? exportFile : importFile;
  // Only the first fault is kept. The file is stored even when empty or wrong, so a second use of
  // the option is still noticed after an empty first one.
  if (wrong.empty() && file)
    wrong = std::string(name) + " is given twice";
  else if (wrong.empty() && value.empty())
    wrong = std::string(name) + " needs a file name";
  file = std::string(value);
}

void TokenOptions::Other(std::string_view argument) {
  if (wrong.empty())
    wrong = "unknown argument '" + std::string(argument) + "' with the token options";
}

int RunTokenOptions(const TokenOptions& options, const TokenOptionServices& services) {
  if (std::string wrong = WhatIsWrong(options); !wrong.empty()) {
    Write(services.err, "zorv-eval: " + wrong + "\n" + std::string(kUsage));
    return 2;
  }
  if (options.exportFile)
    return ExportTokens(*options.exportFile, options.all, services);
  return ImportTokens(*options.importFile, options.replace, services);
}

}  // namespace zorv::tools
