#include "engine/FormulaEngine.h"

#include <random>

#include "common/Latin1.h"
#include "engine/BindingStore.h"
#include "engine/ErrorState.h"
#include "engine/FormulaEvaluator.h"
#include "engine/FormulaParser.h"
#include "engine/functions/Clock.h"

namespace zorv::engine {

namespace {

constexpr std::size_t kNameCapacity = 99;

std::string_view TrimTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1]))
    --end;
  return text.substr(0, end);
}

// A variable's name: trailing blanks removed, cut to 99 characters, then cut
// before the first character that cannot stand in a name ("Total$ value"
// binds Total$, "A-B" binds A).
std::string_view VariableName(std::string_view name) {
  name = TrimTrailingBlanks(name).substr(0, kNameCapacity);
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (IsLetterLatin1(c) || (c >= '0' && c <= '9') || c == '_' || c == ':')
      continue;
    if (c == '#' || c == '$' || c == '"')
      return name.substr(0, i + 1);
    return name.substr(0, i);
  }
  return name;
}

}  // namespace

struct FormulaEngine::Impl {
  BindingStore store;
  ErrorState errors;
  const Clock* clock = &SystemClock::Instance();
  std::mt19937 random{std::random_device{}()};
  // One tree per compute in progress: a bound procedure may compute another
  // formula while its caller's tree is still in use. Kept to reuse their
  // storage from one compute to the next.
  std::vector<std::unique_ptr<FormulaTree>> trees;
  std::size_t computing = 0;
  EvaluationScratch scratch;
  ParseScratch parsing;
};

FormulaEngine::FormulaEngine() : impl_(std::make_unique<Impl>()) {}
FormulaEngine::~FormulaEngine() = default;

FormulaEngine& FormulaEngine::ForThisThread() {
  thread_local FormulaEngine engine;
  return engine;
}

void FormulaEngine::BindVariable(std::string_view name, VariableRef variable) {
  std::string_view cut = VariableName(name);
  if (cut.empty())
    return;  // nothing a formula could name
  impl_->store.Bind(cut, Binding::ForVariable(variable));
}

void FormulaEngine::BindProcedure(std::string_view name, ProcedureFn routine, int parameterCount,
                                  ValueKind resultKind) {
  std::string_view cut = TrimTrailingBlanks(name).substr(0, kNameCapacity);
  if (cut.empty())
    return;
  impl_->store.Bind(cut, Binding::ForProcedure(std::move(routine), parameterCount, resultKind));
}

void FormulaEngine::Unbind(std::string_view name) {
  std::string_view cut = name.substr(0, kNameCapacity);
  if (!impl_->store.Unbind(cut))
    impl_->errors.Set(kNotBound, cut);
}

void FormulaEngine::OpenLevel(bool transparent) {
  impl_->store.OpenLevel(transparent);
}

void FormulaEngine::CloseLevel() {
  // Closing the last level is a fault of the program; it is reported and the
  // store stays usable.
  if (!impl_->store.CloseLevel())
    impl_->errors.Set(kMismatchedLevels);
}

std::string FormulaEngine::Compute(std::string_view formula) {
  std::string result;
  Compute(formula, result);
  return result;
}

// `result` is written only once the formula has been parsed, so it may hold
// the formula itself.
void FormulaEngine::Compute(std::string_view formula, std::string& result) {
  Impl& impl = *impl_;
  impl.errors.Clear();
  formula = TrimTrailingBlanks(formula);
  if (formula.empty()) {
    result.clear();
    return;
  }
  impl.store.InstallBuiltinsIfEmpty();

  if (impl.trees.size() <= impl.computing)
    impl.trees.push_back(std::make_unique<FormulaTree>());
  FormulaTree& tree = *impl.trees[impl.computing];
  struct Nesting {
    std::size_t& depth;
    FormulaTree& tree;
    ~Nesting() {
      tree.Clear();
      --depth;
    }
  } nesting{++impl.computing, tree};

  FormulaParser parser(formula, impl.store, impl.errors, tree, impl.parsing);
  if (!parser.Parse()) {
    if (impl.errors.Code() == kNoError)
      impl.errors.Set(kInvalidExpression);
    result.clear();
    return;
  }
  FormulaEvaluator evaluator(
      tree, EvaluationContext{impl.errors, *impl.clock, impl.random, impl.scratch});
  evaluator.TextInto(tree.root, result);
}

int FormulaEngine::ErrorCode() const {
  return impl_->errors.Code();
}

const std::string& FormulaEngine::ErrorMessage() const {
  return impl_->errors.Message();
}

void FormulaEngine::SetClock(const Clock* clock) {
  impl_->clock = clock != nullptr ? clock : &SystemClock::Instance();
}

}  // namespace zorv::engine
