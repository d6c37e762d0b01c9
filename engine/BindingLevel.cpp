/*
 * Keeps one level's names in an ordered map whose comparison ignores case, so finding, replacing
 * and removing treat Total and TOTAL as one name.
 */
#include "engine/BindingLevel.h"

#include "common/Latin1.h"

namespace zorv::engine {

bool BindingLevel::NoCaseLess::operator()(std::string_view a, std::string_view b) const {
  return CompareNoCase(a, b) < 0;
}

const Binding* BindingLevel::Find(std::string_view name) const {
  auto it = bindings_.find(name);
  return it == bindings_.end() ? nullptr : &it->second;
}

void BindingLevel::Put(std::string_view name, Binding binding) {
  auto it = bindings_.find(name);
  if (it != bindings_.end()) {
    // Assigning to the value leaves the map's key, and so its first spelling, untouched.
    it->second = std::move(binding);
  } else {
    bindings_.emplace(std::string(name), std::move(binding));
  }
}

bool BindingLevel::Remove(std::string_view name) {
  auto it = bindings_.find(name);
  if (it == bindings_.end())
    return false;
  bindings_.erase(it);
  return true;
}

}  // namespace zorv::engine
