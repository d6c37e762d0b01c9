/*
 * Empties a formula tree for reuse and appends texts, reals and variables to their side tables,
 * leaving in the node's payload the place where its entry starts.
 */
#include "engine/FormulaNode.h"

namespace zorv::engine {

void FormulaTree::Clear() {
  nodes.clear();
  children.clear();
  texts.clear();
  reals.clear();
  variables.clear();
  procedures.clear();
  root = -1;
}

void FormulaTree::SetText(FormulaNode& node, std::string_view text) {
  // Taken before the append, which moves the end of texts.
  node.payload = static_cast<std::int32_t>(texts.size());
  node.textLength = static_cast<std::uint32_t>(text.size());
  texts.append(text);
}

void FormulaTree::SetReal(FormulaNode& node, double value) {
  node.payload = static_cast<std::int32_t>(reals.size());
  reals.push_back(value);
}

void FormulaTree::SetVariable(FormulaNode& node, const VariableRef& variable) {
  node.payload = static_cast<std::int32_t>(variables.size());
  variables.push_back(variable);
}

}  // namespace zorv::engine
