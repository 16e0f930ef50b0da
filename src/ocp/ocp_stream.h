#pragma once
// A stream of OCP Test and Validation Output artifacts (schema version 2.0): one JSON
// object a line, numbered from 0 and stamped with the moment it is written, each line
// handed to the system whole as soon as it is made, so that a run killed at any moment
// leaves every line before the kill whole. Written to a file, created anew (never through
// a link or a file found at its name: the file is replaced by one of the stream's own) and
// held open for the run, so that others may read it as it grows; or to standard output.
//
// Threadsafety: the companion's main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "json/json_value.h"
#include "platform/stream_file.h"

namespace ocp {

class OcpStream {
 public:
  // `path` is a file, or "-" for standard output. Nothing is written yet.
  explicit OcpStream(std::string path) : m_path(std::move(path)) {}

  // Creates the file empty and writes the schema version. False, with the message
  // printed on standard error, when it cannot be created.
  bool Open();
  // Writes one artifact: `kind` is "testRunArtifact" or "testStepArtifact", `artifact`
  // its JSON object. A line that cannot be written is reported once on standard error,
  // and the stream counts as incomplete.
  void Write(std::string_view kind, JsonValue artifact);

  bool incomplete() const { return m_incomplete; }
  const std::string& path() const { return m_path; }

 private:
  void WriteLine(const std::string& line);

  const std::string m_path;
  std::unique_ptr<platform::IStreamFile> m_file;  // null for standard output
  std::uint32_t m_sequence = 0;
  bool m_incomplete = false;
};

}  // namespace ocp
