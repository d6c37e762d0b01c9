#include "engine/FormulaNode.h"

namespace zorv::engine {

void FormulaTree::Clear() {
  nodes.clear();
  children.clear();
  texts.clear();
  procedures.clear();
  root = -1;
}

std::int32_t FormulaTree::Add(const FormulaNode& node) {
  nodes.push_back(node);
  return static_cast<std::int32_t>(nodes.size() - 1);
}

void FormulaTree::SetText(FormulaNode& node, std::string_view text) {
  node.textBegin = static_cast<std::uint32_t>(texts.size());
  node.textLength = static_cast<std::uint32_t>(text.size());
  texts.append(text);
}

}  // namespace zorv::engine
