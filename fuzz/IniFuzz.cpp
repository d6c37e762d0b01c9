// The INI reader and writer: any bytes as the file, read, changed and read
// again.

#include <cstddef>
#include <cstdint>
#include <fstream>

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zorv::fuzz::ScratchDirectory scratch;
  const std::string path = scratch.File("Zorv.ini");
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the first read; truncating drops what the previous input left.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  zorv::platform::IniFile ini(path);
  ini.Read("Win:Zorvik", "XPos");
  ini.ReadInt("Brw:CalcTokens", "mhSplit SplitRegion");
  ini.HasKey("Win:Zorvik", "Maximize");
  ini.Write("Win:Zorvik", "XPos", "12");
  ini.Remove("Win:Zorvik", "Width");
  ini.RemoveSection("Frm:Categories");
  // Each call loads the file anew, so this parses what the changes above left on disk.
  ini.ReadInt("Win:Zorvik", "XPos");
  return 0;
}
