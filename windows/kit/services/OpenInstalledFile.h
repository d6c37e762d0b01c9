#pragma once
// Opens a file of the installation directory with the user's default
// application, or says that it is missing.

#include <string>
#include <string_view>
#include <vector>

#include "common/Messages.h"

namespace zorv::windows {

inline constexpr const char* kPdfManualName = "/Zorv.Pdf";
inline constexpr const char* kXpsManualName = "/Zorv.Xps";

// Hands a document to the desktop's default application.
class DocumentOpener {
 public:
  virtual ~DocumentOpener() = default;
  // The outcome is not examined by the program.
  virtual void Open(const std::string& path) = 0;
};

// QDesktopServices: the desktop's own "open" (xdg-open), no shell involved.
class DesktopDocumentOpener : public DocumentOpener {
 public:
  void Open(const std::string& path) override;
};

// Keeps the paths; for tests and the screenshot program.
class RecordingDocumentOpener : public DocumentOpener {
 public:
  void Open(const std::string& path) override { opened.push_back(path); }
  std::vector<std::string> opened;
};

// path = directory followed directly by name ("/Zorv.Pdf"). A file there is
// opened; when nothing exists there, "Error!" says name " is not located in
// your instatllation directory!".
void OpenInstalledFile(std::string_view name, std::string_view directory, DocumentOpener& opener,
                       MessageSink& messages);

}  // namespace zorv::windows
