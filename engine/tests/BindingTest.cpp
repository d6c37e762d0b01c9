// Named values, binding levels and the error state of the engine.

#include <thread>

#include "EngineTestSupport.h"

namespace zorv::engine::testing {
namespace {

// Exercises what a formula can refer to by name: variables bound by address, procedures bound as
// callables, and the levels that hold them. Tests bind names, compute formulas, and then check
// either the result or the error code and message the engine keeps. Levels work as a stack, where
// a new level either shows the bindings below it or hides them, and closing it brings the earlier
// state back. The last test leaves the fixture and uses the engine that belongs to each thread.
class EngineBindingTest : public EngineTest {
 protected:
  double one_ = 1, two_ = 2;
};

TEST_F(EngineBindingTest, BuiltinsAreThereBeforeAnyBinding) {
  expectResults({{"ABS(-2) AND 1", "1"}, {"  ", ""}, {"", ""}});
}

TEST_F(EngineBindingTest, AllBlankFormulaGivesEmptyResultAndNoError) {
  // Foo is not bound, so this leaves an error behind, and the checks below show that a blank
  // formula clears it.
  engine_.Compute("Foo");
  EXPECT_EQ(engine_.Compute(" \t "), "");
  EXPECT_EQ(engine_.ErrorCode(), 0);
  EXPECT_EQ(engine_.ErrorMessage(), "");
}

TEST_F(EngineBindingTest, NamesAreCaseInsensitiveAndRebindingReplaces) {
  engine_.BindVariable("Result", {StorageType::Real64, &one_});
  engine_.BindVariable("result", {StorageType::Real64, &two_});
  expectResults({{"RESULT", "2"}});
  // One Unbind must be enough. Had the second binding been stacked on the first, Result would now
  // give 1 instead of an error.
  engine_.Unbind("Result");
  expectErrors({{"Result", 1011, "BIND has not been called for Result"}});
}

TEST_F(EngineBindingTest, VariableNamesAreCutAtTheFirstNonNameCharacter) {
  // The space ends the name but $ belongs to it, so this binds Total$, and Total alone stays
  // unknown.
  engine_.BindVariable("Total$ value", {StorageType::Real64, &one_});
  engine_.BindVariable("A-B", {StorageType::Real64, &two_});
  engine_.BindVariable("Trail   ", {StorageType::Real64, &two_});
  expectResults({{"Total$", "1"}, {"A", "2"}, {"trail", "2"}});
  expectErrors({{"Total", 1011, "BIND has not been called for Total"}});
}

TEST_F(EngineBindingTest, ProceduresGetTextArgumentsAndGiveTheirKind) {
  std::vector<std::string> seen;
  engine_.BindProcedure(
      "Join",
      [&](const std::vector<std::string>& args) {
        seen = args;
        return args[0] + "-" + args[1];
      },
      2, ValueKind::Text);
  engine_.BindProcedure(
      "Half", [](const std::vector<std::string>& args) { return args[0] + "5"; }, 1,
      ValueKind::Real);
  engine_.BindProcedure(
      "Seven", [](const std::vector<std::string>&) { return std::string("7"); }, 0,
      ValueKind::Integer);
  // Arguments arrive as text, 1/4 as 0.25, and the declared kind decides how the returned text is
  // used: Half gives "0.5" as a real, which times 2 is 1.
  expectResults({{"Join(1/4, 'x')", "0.25-x"}, {"Half('0.') * 2", "1"}, {"Seven() = 7", "1"}});
  // An argument left out still takes its place in the list, as empty text.
  expectResults({{"Join(,'b')", "-b"}});
  EXPECT_EQ(seen, (std::vector<std::string>{"", "b"}));
  expectErrors({{"Join(1)", 1010, "Invalid expression for ZORVATE at pos 7"}});
}

TEST_F(EngineBindingTest, AProcedureThatThrowsGivesTheEmptyValue) {
  engine_.BindProcedure(
      "Boom",
      [](const std::vector<std::string>&) -> std::string { throw std::runtime_error("no"); }, 0,
      ValueKind::Text);
  expectResults({{"Boom() & 'x'", "x"}});
}

TEST_F(EngineBindingTest, AProcedureMayComputeAnotherFormula) {
  engine_.BindProcedure(
      "Inner",
      [&](const std::vector<std::string>& args) { return engine_.Compute(args[0] + "*2"); }, 1,
      ValueKind::Real);
  // The argument is joined as text, so the inner formula is 1+2*2, which is 5, and the outer one
  // adds 1. The inner Compute runs while the outer is unfinished and must not disturb it.
  expectResults({{"Inner('1+2') + 1", "6"}});
}

TEST_F(EngineBindingTest, OpaqueLevelHidesLowerBindingsButHasBuiltins) {
  engine_.BindVariable("One", {StorageType::Real64, &one_});
  engine_.OpenLevel(false);
  expectErrors({{"One", 1011, "BIND has not been called for One"}});
  engine_.Unbind("One");  // not visible, so not removed
  EXPECT_EQ(engine_.ErrorCode(), 1011);
  expectResults({{"ABS(-1) OR 0", "1"}});
  engine_.BindVariable("Two", {StorageType::Real64, &two_});
  expectResults({{"Two", "2"}});
  // Closing the level drops Two with it and makes One visible again, untouched by the Unbind
  // above.
  engine_.CloseLevel();
  expectResults({{"One", "1"}});
  expectErrors({{"Two", 1011, "BIND has not been called for Two"}});
}

TEST_F(EngineBindingTest, TransparentLevelSeesBelowAndShadows) {
  engine_.BindVariable("One", {StorageType::Real64, &one_});
  engine_.OpenLevel(true);
  expectResults({{"One", "1"}});
  // On a new level the same name covers the lower binding instead of replacing it, so the Unbind
  // below uncovers the value 1.
  engine_.BindVariable("One", {StorageType::Real64, &two_});
  expectResults({{"One", "2"}});
  engine_.Unbind("one");  // the top one
  expectResults({{"One", "1"}});
  engine_.CloseLevel();
  expectResults({{"One", "1"}});
}

TEST_F(EngineBindingTest, UnbindingAnUnknownNameSets1011AndChangesNothing) {
  engine_.BindVariable("One", {StorageType::Real64, &one_});
  engine_.Unbind("Nope");
  EXPECT_EQ(engine_.ErrorCode(), 1011);
  EXPECT_EQ(engine_.ErrorMessage(), "BIND has not been called for Nope");
  expectResults({{"One", "1"}});
}

TEST_F(EngineBindingTest, ClosingTheLastLevelIsReportedAs1012) {
  engine_.CloseLevel();
  EXPECT_EQ(engine_.ErrorCode(), 1012);
  EXPECT_EQ(engine_.ErrorMessage(), "Mismatched PUSHBIND/POPBIND");
  // The failed close must leave a usable level behind, so formulas still compute.
  expectResults({{"1+1", "2"}});
}

TEST_F(EngineBindingTest, AFailedComputeLeavesTheBindingsAsTheyWere) {
  engine_.BindVariable("One", {StorageType::Real64, &one_});
  expectErrors({{"One +", 1010, "Invalid expression for ZORVATE at pos 5"}});
  expectResults({{"One", "1"}});
}

TEST(EnginePerThreadTest, EachThreadHasItsOwnEngine) {
  double value = 5;
  FormulaEngine::ForThisThread().BindVariable("Mine", {StorageType::Real64, &value});
  std::string other;
  // The join comes before other is read, so the two threads do not touch it at the same time. The
  // new thread's engine has no Mine and gives empty text.
  std::thread([&] { other = FormulaEngine::ForThisThread().Compute("Mine"); }).join();
  EXPECT_EQ(other, "");
  EXPECT_EQ(FormulaEngine::ForThisThread().Compute("Mine"), "5");
  // This thread's engine outlives the test, while the binding holds the address of a local
  // variable, so the name has to go before value does.
  FormulaEngine::ForThisThread().Unbind("Mine");
}

}  // namespace
}  // namespace zorv::engine::testing
