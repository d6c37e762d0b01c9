/*
 * Looks up a file by joining directory and name, then either hands it to the opener or reports it
 * through the message sink.
 */
#include "windows/kit/services/OpenInstalledFile.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <filesystem>

#include "common/Latin1.h"

namespace zorv::windows {

void DesktopDocumentOpener::Open(const std::string& path) {
  // The path is in the file system's own bytes (the working directory).
  QDesktopServices::openUrl(
      QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

void OpenInstalledFile(std::string_view name, std::string_view directory, DocumentOpener& opener,
                       MessageSink& messages) {
  // No separator is added, so the name must bring its own leading slash.
  const std::string path = std::string(directory) + std::string(name);
  std::error_code error;
  // The error_code overload reports a failed lookup through its result instead of throwing.
  const auto status = std::filesystem::status(path, error);
  const bool blank = TrimSpaces(name).empty();
  if (!blank && std::filesystem::is_regular_file(status)) {
    opener.Open(path);
  } else if (!std::filesystem::exists(status)) {
    // Something that exists but is no regular file, such as a directory, is neither opened nor
    // reported.
    messages.Show({"Error!", std::string(name) + " is not located in your instatllation directory!",
                   MessageIcon::Information});
  }
}

}  // namespace zorv::windows
