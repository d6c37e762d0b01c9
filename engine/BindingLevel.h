#pragma once
// One level of the binding stack: names (compared without regard to case)
// and what they stand for.

#include <map>
#include <string>
#include <string_view>

#include "engine/Binding.h"

namespace zorv::engine {

class BindingLevel {
 public:
  struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
  };
  using Map = std::map<std::string, Binding, NoCaseLess>;

  const Binding* Find(std::string_view name) const;
  // Adds the binding, or replaces the content of the binding of the same name
  // (which keeps the spelling of its first binding).
  void Put(std::string_view name, Binding binding);
  bool Remove(std::string_view name);
  bool IsEmpty() const { return bindings_.empty(); }

  // Lookups that reach an opaque level stop there.
  bool opaque = false;

 private:
  Map bindings_;
};

}  // namespace zorv::engine
