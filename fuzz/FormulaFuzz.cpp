// The compute entry of the formula engine: any text as a formula.

#include <cstddef>
#include <cstdint>

#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zorv::engine::FixedClock clock(
      zorv::engine::LocalDateTime{2008, 3, 15, 13, 5, 9, 0});
  // A fresh engine each time, so no input depends on bindings left by another.
  zorv::engine::FormulaEngine engine;
  engine.SetClock(&clock);
  engine.Compute(zorv::fuzz::AsText(data, size));
  return 0;
}
