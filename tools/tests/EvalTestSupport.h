#pragma once
// What the black-box tests of zorv-eval get back from a run of the program.

#include <string>

namespace zorv::tools::testing {

// One run of zorv-eval: its exit status and both output streams whole.
struct EvalRun {
  int status;
  std::string out;
  std::string err;
};

}  // namespace zorv::tools::testing
