// Opening the token library: the first byte chooses the file (tokens or
// categories), the rest is its content. The store opens, lists, counts and
// writes, whatever the file holds.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "common/Messages.h"
#include "fuzz/FuzzSupport.h"
#include "tokens/TokenStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zorv::fuzz::ScratchDirectory scratch;
  if (size == 0)
    return 0;
  scratch.Clear();
  const char* file = (data[0] & 1) != 0 ? "category.ktb" : "Formulas.ktb";
  std::ofstream(scratch.File(file), std::ios::binary)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  zorv::SilentMessageSink messages;
  zorv::tokens::TokenStore store;
  if (!store.OpenTokenStore(scratch.Path(), 0, 0xFFFFFF, messages))
    return 0;
  store.TokensInCategoryOrder();
  store.ListedCategories();
  store.TokenCount();
  zorv::tokens::TokenRecord token;
  token.name = "fuzz";
  store.InsertToken(token);
  store.InsertCategory(zorv::tokens::CategoryRecord{0, 7, "fuzz", 0, 0, 0});
  return 0;
}
