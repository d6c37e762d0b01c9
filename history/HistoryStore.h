#pragma once
// The calculator's history: each computed formula with its Result text and
// the time, kept in "History.ktb" in the installation directory (SQLite, as
// the token files). Every record is one transaction, so a kill loses at most
// the record being written; a file found damaged is set aside, reported once
// and started afresh. The switch that turns recording off lives in the same
// file. The records are also held in memory, oldest first, for the windows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/Messages.h"

namespace zorv::history {

inline constexpr std::string_view kHistoryFileName = "History.ktb";
inline constexpr std::size_t kMaxRecords = 10000;
inline constexpr std::size_t kFormulaCapacity = 5999;
inline constexpr std::size_t kResultCapacity = 254;

struct HistoryRecord {
  std::int64_t id = 0;    // grows with every record, never reused
  std::int64_t time = 0;  // seconds since 1970 (UTC)
  std::string formula;    // Latin-1, as it stood in the formula box
  std::string result;     // Latin-1, the Result text after the compute

  bool operator==(const HistoryRecord&) const = default;
};

enum class HistoryAccess { ReadWrite, ReadOnly };

class HistoryStore {
 public:
  HistoryStore();
  ~HistoryStore();
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;

  // Opens (creating when missing) the file in `directory` and reads its
  // records. ReadOnly creates, renames and writes nothing; a missing file
  // reads as an empty history. `messages` must outlive the open store.
  bool Open(std::string_view directory, MessageSink& messages,
            HistoryAccess access = HistoryAccess::ReadWrite);
  bool IsOpen() const;
  void Close();

  // Oldest first; at most kMaxRecords.
  const std::vector<HistoryRecord>& Records() const { return records_; }

  // Records a compute, unless recording is off, the formula is blank, or it
  // is the formula of the newest record. The oldest records go beyond
  // kMaxRecords. True when a record was added.
  bool Record(std::string_view formula, std::string_view result, std::int64_t time);
  bool Delete(std::int64_t id);
  bool Clear();

  // On unless the user switched it off; kept in the file.
  bool RecordingOn() const { return recording_; }
  bool SetRecording(bool on);

  const std::string& LastError() const { return lastError_; }

 private:
  struct File;
  bool load();
  bool fail(std::string error);
  void setAsideIfDamaged();

  std::unique_ptr<File> file_;
  std::vector<HistoryRecord> records_;
  bool recording_ = true;
  std::string lastError_;
};

// A record's time as the local time the history shows: "2024-05-17 10:30:05".
std::string HistoryTimeText(std::int64_t time);

// True for a text of spaces, tabs and line breaks only (or none).
bool IsBlankFormula(std::string_view formula);

}  // namespace zorv::history
