/*
 * Resolves names through a stack of levels, searched from the top down and cut off at the first
 * opaque level below the top. Lookup, Unbind and IsEmpty apply the same cut, so they agree on
 * which names are visible.
 */
#include "engine/BindingStore.h"

#include "engine/BuiltinFunctions.h"

namespace zorv::engine {

// One level must exist from the start: Bind and OpenLevel use levels_.back() unchecked, and
// CloseLevel refuses to remove the last.
BindingStore::BindingStore() : levels_(1) {}

const Binding* BindingStore::Lookup(std::string_view name) const {
  for (std::size_t i = levels_.size(); i-- > 0;) {
    const BindingLevel& level = levels_[i];
    if (i + 1 < levels_.size() && level.opaque)
      break;
    if (const Binding* binding = level.Find(name))
      return binding;
  }
  return nullptr;
}

void BindingStore::Bind(std::string_view name, Binding binding) {
  InstallBuiltinsIfEmpty();
  levels_.back().Put(name, std::move(binding));
}

bool BindingStore::Unbind(std::string_view name) {
  for (std::size_t i = levels_.size(); i-- > 0;) {
    BindingLevel& level = levels_[i];
    if (i + 1 < levels_.size() && level.opaque)
      break;
    if (level.Remove(name))
      return true;
  }
  return false;
}

void BindingStore::OpenLevel(bool transparent) {
  levels_.back().opaque = !transparent;
  levels_.emplace_back();
}

bool BindingStore::CloseLevel() {
  if (levels_.size() <= 1)
    return false;
  levels_.pop_back();
  // The level is the top again, where the opaque mark means nothing; a later
  // OpenLevel sets it afresh.
  levels_.back().opaque = false;
  return true;
}

bool BindingStore::IsEmpty() const {
  for (std::size_t i = levels_.size(); i-- > 0;) {
    if (!levels_[i].IsEmpty())
      return false;
    if (i > 0 && levels_[i - 1].opaque)
      return true;
  }
  return true;
}

void BindingStore::InstallBuiltinsIfEmpty() {
  // A new level above an opaque one counts as empty and gets its own built-ins; above a
  // transparent one, visible names below prevent that.
  if (!IsEmpty())
    return;
  BindingLevel& top = levels_.back();
  for (const BuiltinInfo& info : BuiltinTable())
    top.Put(info.name, info.MakeBinding());
}

}  // namespace zorv::engine
