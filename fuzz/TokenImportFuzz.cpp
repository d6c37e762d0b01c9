// The token files of zorv-eval --import-tokens: any bytes as the file, read
// by the JSON reader (whole and streamed) and imported into a library that
// holds the standard tokens; the first byte chooses --replace (bit 0) and
// whether a faulty file is imported too (bit 1).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/Messages.h"
#include "fuzz/FuzzSupport.h"
#include "tokens/Json.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenExchange.h"
#include "tokens/TokenStore.h"

namespace {

// The seeded library every run starts from, made once.
const zorv::fuzz::ScratchDirectory& SeededLibrary() {
  static const zorv::fuzz::ScratchDirectory library;
  static const bool made = [] {
    zorv::SilentMessageSink messages;
    zorv::tokens::TokenStore store;
    if (store.OpenTokenStore(library.Path(), 0, 0xFFFFFF, messages))
      zorv::tokens::SeedStandardTokens(store, messages);
    return true;
  }();
  (void)made;
  return library;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zorv::fuzz::ScratchDirectory scratch;
  const zorv::fuzz::ScratchDirectory& library = SeededLibrary();
  if (size == 0)
    return 0;
  const bool replace = (data[0] & 1) != 0;
  const std::string_view text = zorv::fuzz::AsText(data + 1, size - 1);

  zorv::tokens::JsonError fault;
  zorv::tokens::ParseJson(text, fault);
  std::string error;
  const bool sound = zorv::tokens::ReadTokenFile(text, error).has_value();
  // Importing costs a copy of the library: a faulty file, whose import stops
  // where the reading did, is imported when the first byte asks for it.
  if (!sound && (data[0] & 2) == 0)
    return 0;

  scratch.Clear();
  for (const char* file : {"Formulas.ktb", "category.ktb"})
    std::filesystem::copy_file(library.File(file), scratch.File(file));
  zorv::tokens::JsonTextSource source(text);
  zorv::SilentMessageSink messages;
  zorv::tokens::ImportCounts counts;
  zorv::tokens::ImportTokenFile(scratch.Path(), source, replace, messages, counts, error);
  return 0;
}
