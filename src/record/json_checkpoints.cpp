#include "record/json_checkpoints.h"

#include <cstdio>

#include "platform/durable_file.h"

bool JsonCheckpoints::Replace(const std::string& json, Clock::time_point now,
                              std::string& failure) {
  // A failed write is tried again at the next drain with errors, or a full interval on.
  m_lastWrite = now;
  return platform::ReplaceWholeFile(m_path, json.data(), json.size(), failure);
}

bool JsonCheckpoints::WriteOrReport(const std::string& json, Clock::time_point now) {
  std::string failure;
  if (Replace(json, now, failure)) return true;
  std::fprintf(stderr, "sieveline-cli: %s: cannot write '%s': %s\n", m_option, m_path.c_str(),
               failure.c_str());
  return false;
}

void JsonCheckpoints::Write(const std::string& json, Clock::time_point now) {
  std::string failure;
  if (Replace(json, now, failure) || m_failureReported) return;
  m_failureReported = true;
  std::fprintf(stderr, "sieveline-cli: %s: cannot write '%s': %s; the run goes on\n", m_option,
               m_path.c_str(), failure.c_str());
}
