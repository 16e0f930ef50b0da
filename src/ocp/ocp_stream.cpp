/*
 * Writes OCP artifacts as one JSON line each, to a file or to standard output. Open creates the
 * file empty, reopens it to append, and writes the schema version line. Write wraps each artifact
 * with the next sequence number and a timestamp. WriteLine writes the line and reports a failure.
 * m_incomplete is set by a failed Open or by the first failed write, and nothing clears it.
 */
#include "ocp/ocp_stream.h"

#include <chrono>
#include <cstdio>

#include "cli/cli_options.h"
#include "json/json_object.h"
#include "platform/durable_file.h"
#include "record/run_clock.h"

namespace ocp {

bool OcpStream::Open() {
  if (m_path != "-") {
    std::string failure;
    // The file is reopened only when replacing it succeeded; otherwise `failure` holds the reason
    // given by ReplaceWholeFile.
    if (platform::ReplaceWholeFile(m_path, "", 0, failure)) {
      m_file = platform::OpenStreamFile(m_path);
      if (!m_file) failure = "it cannot be opened again";
    }
    if (!m_file) {
      std::fprintf(stderr, "sieveline-cli: --ocp: cannot create %s: %s\n", Quoted(m_path).c_str(),
                   failure.c_str());
      m_incomplete = true;
      return false;
    }
  }
  // The schema line takes sequence number 0, because m_sequence is read into the object before
  // WriteLine increments it; the next artifact gets 1.
  WriteLine(
      JsonObject()
          .Add("schemaVersion",
               JsonObject().Add("major", std::uint64_t{2}).Add("minor", std::uint64_t{0}).Value())
          .Add("sequenceNumber", m_sequence)
          .Add("timestamp", UtcTimeText(std::chrono::system_clock::now()))
          .Text());
  return !m_incomplete;
}

void OcpStream::Write(std::string_view kind, JsonValue artifact) {
  WriteLine(JsonObject()
                .Add(kind, std::move(artifact))
                .Add("sequenceNumber", m_sequence)
                .Add("timestamp", UtcTimeText(std::chrono::system_clock::now()))
                .Text());
}

void OcpStream::WriteLine(const std::string& text) {
  // When no file is open, lines are dropped without a message and the sequence does not advance.
  if (m_path != "-" && !m_file) return;  // not opened: Open said so
  ++m_sequence;
  const std::string line = text + "\n";
  bool written = false;
  if (m_path == "-") {
    // Standard output is flushed after every line, so a reader sees each line whole as soon as it
    // is written.
    written =
        std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
  } else {
    written = m_file->Append(line.data(), line.size());
  }
  // Only the first failure prints a message, including when Open already set the flag.
  if (written || m_incomplete) return;
  m_incomplete = true;
  std::fprintf(stderr, "sieveline-cli: --ocp: cannot write %s; the stream is incomplete\n",
               Quoted(m_path).c_str());
}

}  // namespace ocp
