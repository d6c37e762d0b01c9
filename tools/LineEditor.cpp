#include "tools/LineEditor.h"

#include <fcntl.h>
#include <histedit.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/Latin1.h"

namespace zorv::tools {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) {
  interrupted = 1;
}

// The key sequences terminals send for Home and End.
constexpr const char* kHomeKeys[] = {"\\e[H", "\\eOH", "\\e[1~", "\\e[7~"};
constexpr const char* kEndKeys[] = {"\\e[F", "\\eOF", "\\e[4~", "\\e[8~"};

}  // namespace

struct LineEditor::Impl {
  EditLine* editLine = nullptr;
  History* history = nullptr;
  std::string historyFile;
  CompletionSources sources;
  std::string prompt;
  // The user's character set for libedit only, so that it reads and shows
  // UTF-8; the rest of the program keeps the C locale.
  locale_t userCtype = nullptr;
  struct sigaction previousInterrupt {};

  ~Impl() {
    if (editLine != nullptr)
      el_end(editLine);
    if (history != nullptr)
      history_end(history);
    if (userCtype != nullptr)
      freelocale(userCtype);
    sigaction(SIGINT, &previousInterrupt, nullptr);
  }

  static Impl& Of(EditLine* editLine) {
    void* data = nullptr;
    el_get(editLine, EL_CLIENTDATA, &data);
    return *static_cast<Impl*>(data);
  }

  static const char* Prompt(EditLine* editLine) { return Of(editLine).prompt.c_str(); }

  static unsigned char CompleteKey(EditLine* editLine, int) {
    Impl& self = Of(editLine);
    const LineInfo* info = el_line(editLine);
    const std::string before = Utf8ToLatin1(
        std::string_view(info->buffer, static_cast<std::size_t>(info->cursor - info->buffer)));
    const Completion completion = Complete(before, self.sources);
    if (!completion.insert.empty()) {
      el_deletestr(editLine, static_cast<int>(completion.replaced));
      el_insertstr(editLine, Latin1ToUtf8(completion.insert).c_str());
      return CC_REFRESH;
    }
    if (completion.choices.empty())
      return CC_REFRESH_BEEP;
    std::string shown = "\n";
    for (const std::string& choice : completion.choices)
      shown += Latin1ToUtf8(choice) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
    return CC_REDISPLAY;
  }

  // Written beside the file and renamed over it, so that an interrupted
  // write never leaves half a history; O_EXCL and O_NOFOLLOW never write
  // through something planted at the new name.
  void saveHistory() {
    if (historyFile.empty())
      return;
    const std::string fresh = historyFile + ".new";
    unlink(fresh.c_str());
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
      return;
    std::FILE* file = fdopen(fd, "w");
    if (file == nullptr) {
      close(fd);
      unlink(fresh.c_str());
      return;
    }
    HistEvent event;
    const bool written = ::history(history, &event, H_SAVE_FP, file) >= 0;
    if (std::fclose(file) == 0 && written && rename(fresh.c_str(), historyFile.c_str()) == 0)
      return;
    unlink(fresh.c_str());
  }
};

LineEditor::LineEditor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LineEditor::~LineEditor() = default;

std::unique_ptr<LineEditor> LineEditor::ForTerminal(std::string historyFile,
                                                    CompletionSources sources) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0)
    return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->historyFile = std::move(historyFile);
  impl->sources = std::move(sources);
  impl->userCtype = newlocale(LC_CTYPE_MASK, "", nullptr);
  const locale_t previous = impl->userCtype != nullptr ? uselocale(impl->userCtype) : nullptr;
  impl->editLine = el_init("zorv-eval", stdin, stdout, stderr);
  impl->history = history_init();
  if (previous != nullptr)
    uselocale(previous);
  if (impl->editLine == nullptr || impl->history == nullptr)
    return nullptr;

  HistEvent event;
  // The file's first line is libedit's header.
  ::history(impl->history, &event, H_SETSIZE, kHistoryFileLines - 1);
  ::history(impl->history, &event, H_SETUNIQUE, 1);
  if (!impl->historyFile.empty()) {
    struct stat info {};
    if (lstat(impl->historyFile.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      ::history(impl->history, &event, H_LOAD, impl->historyFile.c_str());
  }

  EditLine* editLine = impl->editLine;
  el_set(editLine, EL_CLIENTDATA, impl.get());
  el_set(editLine, EL_EDITOR, "emacs");
  el_set(editLine, EL_PROMPT, &Impl::Prompt);
  el_set(editLine, EL_HIST, ::history, impl->history);
  el_set(editLine, EL_ADDFN, "zorv-complete", "complete a name", &Impl::CompleteKey);
  el_set(editLine, EL_BIND, "^I", "zorv-complete", nullptr);
  el_set(editLine, EL_BIND, "^R", "em-inc-search-prev", nullptr);
  el_set(editLine, EL_BIND, "^W", "ed-delete-prev-word", nullptr);
  el_set(editLine, EL_BIND, "^U", "vi-kill-line-prev", nullptr);
  for (const char* key : kHomeKeys)
    el_set(editLine, EL_BIND, key, "ed-move-to-beg", nullptr);
  for (const char* key : kEndKeys)
    el_set(editLine, EL_BIND, key, "ed-move-to-end", nullptr);

  // Without SA_RESTART Ctrl+C ends libedit's wait for a key.
  struct sigaction onInterrupt {};
  onInterrupt.sa_handler = NoteInterrupt;
  sigemptyset(&onInterrupt.sa_mask);
  sigaction(SIGINT, &onInterrupt, &impl->previousInterrupt);
  return std::unique_ptr<LineEditor>(new LineEditor(std::move(impl)));
}

LineEditor::Outcome LineEditor::Read(std::string_view prompt, std::string& line, bool remember) {
  Impl& impl = *impl_;
  impl.prompt = prompt;
  interrupted = 0;
  const locale_t previous = impl.userCtype != nullptr ? uselocale(impl.userCtype) : nullptr;
  el_resize(impl.editLine);
  int count = 0;
  const char* text = el_gets(impl.editLine, &count);
  if (previous != nullptr)
    uselocale(previous);
  if (text == nullptr) {
    if (count < 0 && interrupted != 0) {
      el_reset(impl.editLine);
      std::fwrite("^C\n", 1, 3, stdout);
      std::fflush(stdout);
      return Outcome::Interrupted;
    }
    return Outcome::End;
  }
  line.assign(text, static_cast<std::size_t>(count));
  if (!line.empty() && line.back() == '\n')
    line.pop_back();
  if (remember && line.find_first_not_of(" \t") != std::string::npos) {
    HistEvent event;
    ::history(impl.history, &event, H_ENTER, line.c_str());
    impl.saveHistory();
  }
  return Outcome::Line;
}

}  // namespace zorv::tools
