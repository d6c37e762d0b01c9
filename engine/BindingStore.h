#pragma once
// The stack of binding levels a formula's names are looked up in.

#include <string_view>
#include <vector>

#include "engine/BindingLevel.h"

namespace zorv::engine {

class BindingStore {
 public:
  BindingStore();

  // Searches from the top level down, stopping at an opaque level.
  const Binding* Lookup(std::string_view name) const;

  // Adds to the top level, installing the built-ins first when the store is
  // empty.
  void Bind(std::string_view name, Binding binding);
  // Removes the first binding Lookup finds; false when there is none.
  bool Unbind(std::string_view name);

  // The current top stays below a new empty level, opaque unless transparent.
  void OpenLevel(bool transparent);
  // False (and nothing changes) when only one level exists.
  bool CloseLevel();

  // No binding is visible from the top level.
  bool IsEmpty() const;
  void InstallBuiltinsIfEmpty();

  std::size_t LevelCount() const { return levels_.size(); }

 private:
  std::vector<BindingLevel> levels_;
};

}  // namespace zorv::engine
