#include "tools/TokenCommands.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "calculator/CalculatorState.h"
#include "common/Latin1.h"
#include "platform/IniFile.h"
#include "platform/LaunchCheck.h"
#include "tokens/TokenExchange.h"
#include "tokens/TokenStore.h"

namespace zorv::tools {

namespace {

using tokens::CategoryRecord;
using tokens::TokenRecord;
using tokens::TokenRow;

// A token file larger than this is surely not one.
constexpr std::size_t kTokenFileLimit = std::size_t{256} * 1024 * 1024;

constexpr std::string_view kUsage =
    "Usage: zorv-eval --export-tokens FILE [--all]\n"
    "       zorv-eval --import-tokens FILE [--replace]\n";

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
  std::size_t space = command.find(' ');
  if (space == std::string_view::npos)
    return {command, {}};
  return {command.substr(0, space), TrimSpaces(command.substr(space + 1))};
}

// The category shown beside a token: its own, or the no-category entry's
// name for a token whose category does not exist.
std::string_view CategoryNameOf(const TokenRow& row) {
  return row.category ? std::string_view(row.category->decription) : tokens::kNoCategoryName;
}

std::string PadTo(std::string_view text, std::size_t width) {
  std::string padded(text);
  padded.resize(std::max(width, text.size()), ' ');
  return padded;
}

}  // namespace

std::string TerminalParameterPrompt::Ask(std::string_view description, std::string_view placeholder,
                                         std::string_view title) {
  // Results printed so far come before the question.
  std::fflush(stdout);
  std::string question;
  if (!describedOnce_ && !description.empty())
    question = Latin1ToUtf8(description) + "\n";
  describedOnce_ = true;
  question += Latin1ToUtf8(calculator::PlaceholderPromptText(placeholder));
  if (!title.empty())
    question += " (" + std::string(title) + ")";
  question += ": ";
  Write(prompts_, question);
  std::fflush(prompts_);

  std::string line;
  if (!nextLine_(line)) {
    if (echoAnswers_)
      Write(prompts_, "\n");
    cancelled_ = true;
    return std::string(calculator::kUserCancel);
  }
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (echoAnswers_)
    Write(prompts_, line + "\n");
  std::string answer(TrimSpaces(Utf8ToLatin1(line)));
  if (answer.empty()) {
    cancelled_ = true;
    return std::string(calculator::kUserCancel);
  }
  return CutTo(answer, calculator::kParameterValueCapacity);
}

TokenCommands::TokenCommands(std::string directory, NextLine nextLine, std::FILE* out,
                             std::FILE* err)
    : directory_(std::move(directory)), nextLine_(std::move(nextLine)), out_(out), err_(err) {}

bool TokenCommands::Run(std::string_view command, calculator::CalculatorState& state,
                        engine::FormulaEngine& engine, MessageSink& messages) {
  auto [word, rest] = SplitCommand(command);
  if (EqualsNoCase(word, ":TOKENS")) {
    list(rest);
    return true;
  }
  if (EqualsNoCase(word, ":T")) {
    if (rest.empty())
      say("Give the token's name: :T name");
    else
      compute(rest, state, engine, messages);
    return true;
  }
  return false;
}

void TokenCommands::say(std::string_view latin1) {
  std::fflush(out_);
  Write(err_, Latin1ToUtf8(latin1) + "\n");
}

void TokenCommands::list(std::string_view category) {
  LineMessageSink messages(err_);
  tokens::TokenStore store;
  if (!store.OpenTokenStore(directory_, kBlack, kWhite, messages, tokens::StoreAccess::ReadOnly)) {
    say("The token library cannot be read: " + store.LastError());
    return;
  }
  // The token browser's filter: one category, or every token except those of
  // a "Display alone" category.
  std::set<std::int32_t> only;
  if (!category.empty()) {
    for (const CategoryRecord& listed : store.ListedCategories())
      if (EqualsNoCase(listed.decription, category))
        only.insert(listed.sysId);
    if (only.empty()) {
      say("No category is named \"" + std::string(category) + "\".");
      return;
    }
  }
  std::vector<TokenRow> rows;
  for (TokenRow& row : store.TokensInCategoryOrder()) {
    bool shown = category.empty() ? !row.category || row.category->hidden == 0
                                  : only.count(row.token.category) != 0;
    if (shown)
      rows.push_back(std::move(row));
  }
  std::size_t categoryWidth = 0, nameWidth = 0;
  for (const TokenRow& row : rows) {
    categoryWidth = std::max(categoryWidth, CategoryNameOf(row).size());
    nameWidth = std::max(nameWidth, row.token.name.size());
  }
  std::string listing;
  for (const TokenRow& row : rows) {
    std::string line = PadTo(CategoryNameOf(row), categoryWidth) + "  " +
                       PadTo(row.token.name, nameWidth) + "  " + row.token.description;
    listing += Latin1ToUtf8(TrimTrailingSpaces(line)) + "\n";
  }
  Write(out_, listing);
}

void TokenCommands::compute(std::string_view name, calculator::CalculatorState& state,
                            engine::FormulaEngine& engine, MessageSink& messages) {
  std::vector<TokenRow> matches;
  {
    LineMessageSink storeMessages(err_);
    tokens::TokenStore store;
    if (!store.OpenTokenStore(directory_, kBlack, kWhite, storeMessages,
                              tokens::StoreAccess::ReadOnly)) {
      say("The token library cannot be read: " + store.LastError());
      return;
    }
    for (TokenRow& row : store.TokensInCategoryOrder())
      if (EqualsNoCase(TrimSpaces(row.token.name), name))
        matches.push_back(std::move(row));
  }
  if (matches.empty()) {
    say("No token is named \"" + std::string(name) + "\"; :TOKENS lists them.");
    return;
  }
  if (matches.size() > 1) {
    std::string categories;
    for (const TokenRow& row : matches)
      categories += (categories.empty() ? "" : ", ") + std::string(CategoryNameOf(row));
    say(std::to_string(matches.size()) + " tokens are named \"" + std::string(name) + "\" (in " +
        categories + "); give one of them another name to use it here.");
    return;
  }
  const TokenRecord& token = matches.front().token;
  TerminalParameterPrompt prompt(nextLine_, err_, isatty(STDIN_FILENO) == 0);
  calculator::TokenText text{token.token, token.description, token.protectedFlag};
  std::string prepared = calculator::PrepareTokenText(std::move(text), false, prompt, messages);
  if (prepared.empty()) {
    if (prompt.Cancelled())
      say("Cancelled: nothing was computed.");
    return;
  }
  state.SetFormula(prepared);
  calculator::ComputeFormula(state, engine, messages);
  Write(out_, Latin1ToUtf8(state.Result()) + "\n");
}

TokenOptionServices SystemTokenOptionServices() {
  TokenOptionServices services;
  services.acquireInstanceLock = platform::SystemLaunchProbes().acquireInstanceLock;
  return services;
}

namespace {

// What is wrong with the options as a whole, after what was wrong with one of them.
std::string WhatIsWrong(const TokenOptions& options) {
  if (!options.wrong.empty())
    return options.wrong;
  if (options.exportFile.has_value() == options.importFile.has_value())
    return "give either --export-tokens or --import-tokens";
  if (options.all && !options.exportFile)
    return "--all goes with --export-tokens";
  if (options.replace && !options.importFile)
    return "--replace goes with --import-tokens";
  return "";
}

int ExportTokens(const std::string& path, bool all, const TokenOptionServices& services) {
  LineMessageSink messages(services.err);
  tokens::TokenStore store;
  std::string text, error;
  if (!store.OpenTokenStore(services.directory, kBlack, kWhite, messages,
                            tokens::StoreAccess::ReadOnly) ||
      !tokens::WriteTokenFile(store, all, text, error)) {
    Write(services.err, "zorv-eval: the token library cannot be read: " +
                            Latin1ToUtf8(error.empty() ? store.LastError() : error) + "\n");
    return 1;
  }
  platform::AtomicFileWriter file(path);
  file.Append(text);
  if (int status = file.Commit(); status != 0) {
    Write(services.err, "zorv-eval: cannot write " + path + ": " + std::strerror(status) + "\n");
    return 1;
  }
  return 0;
}

std::string Counted(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

int ImportTokens(const std::string& path, bool replace, const TokenOptionServices& services) {
  // The program keeps the library open while it runs and would not see the
  // new tokens; holding the lock also keeps it from starting meanwhile.
  if (services.acquireInstanceLock() == platform::InstanceLockResult::HeldElsewhere) {
    Write(services.err,
          "zorv-eval: Zorvik is running. Close it, then import the tokens again; "
          "nothing was imported.\n");
    return 1;
  }
  std::string content;
  int status = 0;
  if (!platform::ReadFileBytes(path, content, kTokenFileLimit, &status)) {
    Write(services.err, "zorv-eval: cannot read " + path + ": " + std::strerror(status) + "\n");
    return 1;
  }
  std::string error;
  std::optional<tokens::TokenFile> file = tokens::ReadTokenFile(content, error);
  if (!file) {
    Write(services.err, "zorv-eval: " + path + ":" + error + "\n");
    return 1;
  }
  LineMessageSink messages(services.err);
  tokens::ImportCounts counts;
  if (!tokens::ImportTokenFile(services.directory, *file, replace, messages, counts, error)) {
    Write(services.err, "zorv-eval: the tokens could not be imported, nothing was changed: " +
                            Latin1ToUtf8(error) + "\n");
    return 1;
  }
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
  std::optional<std::string>& file = name == "--export-tokens" ? exportFile : importFile;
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
