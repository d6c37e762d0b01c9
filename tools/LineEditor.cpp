#include "tools/LineEditor.h"

#include <fcntl.h>
#include <histedit.h>
#include <locale.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "common/Latin1.h"

namespace zorv::tools {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void NoteInterrupt(int) {
  interrupted = 1;
}

// The terminal's settings before libedit changed them. A signal that ends
// the program (kill, Ctrl+\, a closed terminal) while libedit has the
// terminal in its own mode would leave the shell a terminal that neither
// echoes nor reads lines; the handler puts the settings back first.
struct termios terminalBefore {};
volatile std::sig_atomic_t terminalSaved = 0;
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreTerminalAndEnd(int signalNumber) {
  if (terminalSaved != 0)
    tcsetattr(STDIN_FILENO, TCSANOW, &terminalBefore);
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Ctrl+Z: the shell gets the terminal as it was, and after "fg" the line
// being edited takes libedit's mode again (the shell may have set its own
// meanwhile) and is shown again.
volatile std::sig_atomic_t continued = 0;

extern "C" void StopWithTerminalRestored(int) {
  const int savedErrno = errno;
  if (terminalSaved != 0)
    tcsetattr(STDIN_FILENO, TCSANOW, &terminalBefore);
  struct sigaction stop {
  }, ours{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // the program stops here until it is continued
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
  continued = 1;
  errno = savedErrno;
}

// The key sequences terminals send for Home and End.
constexpr const char* kHomeKeys[] = {"\\e[H", "\\eOH", "\\e[1~", "\\e[7~"};
constexpr const char* kEndKeys[] = {"\\e[F", "\\eOF", "\\e[4~", "\\e[8~"};

// Makes `ctype` the thread's character set while it lives (none: nothing).
// libedit reads the character set at every call, even when it sets a key
// map, so every call into it runs under one of these.
class CharacterSetScope {
 public:
  explicit CharacterSetScope(locale_t ctype)
      : previous_(ctype != nullptr ? uselocale(ctype) : nullptr) {}
  ~CharacterSetScope() {
    if (previous_ != nullptr)
      uselocale(previous_);
  }
  CharacterSetScope(const CharacterSetScope&) = delete;
  CharacterSetScope& operator=(const CharacterSetScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

struct LineEditor::Impl {
  EditLine* editLine = nullptr;
  History* history = nullptr;
  std::string historyFile;
  CompletionSources sources;
  std::string prompt;
  std::string pending;  // bytes read ahead that ReadKey gives again
  // UTF-8 for libedit only, so that it reads and shows it; the rest of the
  // program keeps the C locale.
  locale_t userCtype = nullptr;
  struct sigaction previousInterrupt {};
  struct sigaction previousEnding[std::size(kEndingSignals)]{};
  struct sigaction previousStop {};

  ~Impl() {
    {
      const CharacterSetScope characterSet(userCtype);
      if (editLine != nullptr)
        el_end(editLine);
      if (history != nullptr)
        history_end(history);
    }
    if (userCtype != nullptr)
      freelocale(userCtype);
    sigaction(SIGINT, &previousInterrupt, nullptr);
    for (std::size_t index = 0; index < std::size(kEndingSignals); ++index)
      sigaction(kEndingSignals[index], &previousEnding[index], nullptr);
    sigaction(SIGTSTP, &previousStop, nullptr);
    terminalSaved = 0;
  }

  static Impl& Of(EditLine* editLine) {
    void* data = nullptr;
    el_get(editLine, EL_CLIENTDATA, &data);
    return *static_cast<Impl*>(data);
  }

  static const char* Prompt(EditLine* editLine) { return Of(editLine).prompt.c_str(); }

  // One byte of the terminal's input: a pushed-back one first. -1 with
  // EINTR once Ctrl+C was pressed, 0 at the end.
  int nextByte(unsigned char& byte) {
    if (!pending.empty()) {
      byte = static_cast<unsigned char>(pending.front());
      pending.erase(0, 1);
      return 1;
    }
    while (true) {
      const ssize_t count = read(STDIN_FILENO, &byte, 1);
      if (count >= 0)
        return static_cast<int>(count);
      if (errno != EINTR || interrupted != 0)
        return -1;
      if (continued != 0) {
        continued = 0;
        el_set(editLine, EL_PREP_TERM, 0);
        el_set(editLine, EL_PREP_TERM, 1);
        el_set(editLine, EL_REFRESH);
      }
    }
  }

  // libedit's key reader, which drops the bytes that are no part of a UTF-8
  // character, would break the rule the rest of the program keeps (each such
  // byte is a "?", as Utf8ToLatin1 makes it). This reader decodes the bytes
  // by that rule: a character whose bytes are not all there is a "?" for its
  // first byte, and the bytes after it are read again.
  static int ReadKey(EditLine* editLine, wchar_t* key) {
    Impl& self = Of(editLine);
    unsigned char lead = 0;
    const int got = self.nextByte(lead);
    if (got <= 0) {
      *key = L'\0';
      return got;
    }
    if (lead < 0x80) {
      *key = static_cast<wchar_t>(lead);
      return 1;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    unsigned long code = length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    std::string following;
    bool wellFormed = length > 1;
    while (wellFormed && following.size() + 1 < length) {
      unsigned char next = 0;
      const int more = self.nextByte(next);
      if (more < 0) {  // Ctrl+C: the line goes, the bytes read with it
        *key = L'\0';
        return -1;
      }
      if (more == 0) {
        wellFormed = false;
        break;
      }
      following.push_back(static_cast<char>(next));
      if ((next & 0xC0) != 0x80)
        wellFormed = false;
      code = (code << 6) | (next & 0x3F);
    }
    // No character of the terminal's: a NUL, a surrogate, beyond Unicode.
    if (wellFormed && (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))
      wellFormed = false;
    if (!wellFormed) {
      self.pending.insert(0, following);
      *key = L'?';
      return 1;
    }
    *key = static_cast<wchar_t>(code);
    return 1;
  }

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

  // Written beside the file under a name of its own (mkostemp, private to
  // the user) and renamed over it, so that neither an interrupted write nor
  // another session saving at the same moment ever publishes half a history.
  void saveHistory() {
    if (historyFile.empty())
      return;
    std::string fresh = historyFile + ".tmp-XXXXXX";
    const int fd = mkostemp(fresh.data(), O_CLOEXEC);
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
  // The program speaks UTF-8 to the terminal whatever the locale says, and so
  // does libedit.
  impl->userCtype = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (impl->userCtype == nullptr)
    impl->userCtype = newlocale(LC_CTYPE_MASK, "", nullptr);
  const CharacterSetScope characterSet(impl->userCtype);
  impl->editLine = el_init("zorv-eval", stdin, stdout, stderr);
  impl->history = history_init();
  if (impl->editLine == nullptr || impl->history == nullptr)
    return nullptr;

  HistEvent event;
  // The file's first line is libedit's header.
  ::history(impl->history, &event, H_SETSIZE, kHistoryFileLines - 1);
  ::history(impl->history, &event, H_SETUNIQUE, 1);
  if (!impl->historyFile.empty()) {
    struct stat info {};
    if (lstat(impl->historyFile.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (info.st_size <= kHistoryFileBytes) {
        ::history(impl->history, &event, H_LOAD, impl->historyFile.c_str());
      } else {
        const std::string notice = "zorv-eval: " + impl->historyFile + " is larger than " +
                                   std::to_string(kHistoryFileBytes >> 20) +
                                   " MiB; it is neither read nor replaced.\n";
        std::fwrite(notice.data(), 1, notice.size(), stderr);
        impl->historyFile.clear();
      }
    }
  }

  EditLine* editLine = impl->editLine;
  el_set(editLine, EL_CLIENTDATA, impl.get());
  el_set(editLine, EL_EDITOR, "emacs");
  el_set(editLine, EL_PROMPT, &Impl::Prompt);
  el_set(editLine, EL_GETCFN, &Impl::ReadKey);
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
  if (tcgetattr(STDIN_FILENO, &terminalBefore) == 0) {
    terminalSaved = 1;
    struct sigaction onEnding {};
    onEnding.sa_handler = RestoreTerminalAndEnd;
    sigemptyset(&onEnding.sa_mask);
    for (std::size_t index = 0; index < std::size(kEndingSignals); ++index) {
      sigaction(kEndingSignals[index], nullptr, &impl->previousEnding[index]);
      // A signal ignored by whoever started the program (nohup) stays ignored.
      if (impl->previousEnding[index].sa_handler != SIG_IGN)
        sigaction(kEndingSignals[index], &onEnding, nullptr);
    }
    // Without SA_RESTART the wait for a key ends once the program goes on.
    struct sigaction onStop {};
    onStop.sa_handler = StopWithTerminalRestored;
    sigemptyset(&onStop.sa_mask);
    sigaction(SIGTSTP, nullptr, &impl->previousStop);
    if (impl->previousStop.sa_handler != SIG_IGN)
      sigaction(SIGTSTP, &onStop, nullptr);
  }
  return std::unique_ptr<LineEditor>(new LineEditor(std::move(impl)));
}

LineEditor::Outcome LineEditor::Read(std::string_view prompt, std::string& line, bool remember) {
  Impl& impl = *impl_;
  impl.prompt = prompt;
  interrupted = 0;
  const CharacterSetScope characterSet(impl.userCtype);
  el_resize(impl.editLine);
  int count = 0;
  const char* text = el_gets(impl.editLine, &count);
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
