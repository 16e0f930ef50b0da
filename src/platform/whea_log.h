#pragma once
// The WHEA-Logger's events in the System event log, on Windows: read through the event
// log's library wevtapi.dll, loaded at run time so that the program still starts where it
// is missing. What an event says is read above this layer (reports/whea_event.h).
//
// Threadsafety: a log is read by one thread at a time; OpenWheaLog on any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class IWheaLog {
 public:
  virtual ~IWheaLog() = default;

  // Appends to `events` the logger's events written since the log was opened whose
  // EventRecordID is above `afterRecord`, oldest first, each rendered as XML in UTF-8
  // (empty where it cannot be rendered). False, with the system's error code, when the
  // log cannot be queried.
  virtual bool Read(std::uint64_t afterRecord, std::vector<std::string>& events,
                    std::uint32_t& error) = 0;
};

// Opens the log from now on. Null, with `note` saying why, when the event log's library
// cannot be loaded.
std::unique_ptr<IWheaLog> OpenWheaLog(std::string& note);

}  // namespace platform
