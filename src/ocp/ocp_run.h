#pragma once
// The companion's run as OCP test artifacts (ocp_stream.h): its start, with the command
// line, the parameters and the device under test (the host, its processors and every
// memory module as hardware infos); one test step for the method; each error record as
// it is found; and at the end the run's measurements, the modules' temperatures as
// measurement series with their sensors' limits as validators, one diagnosis per finding
// (the module or processor the verdict blames as its hardware info, the bit or byte lane
// as its subcomponent; PASS for a clean run), an error artifact for what stopped the run
// or kept its record from being whole, and the run's end with its status and result.
//
// Threadsafety: the companion's main thread only.

#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "ocp/ocp_stream.h"
#include "record/run_record.h"
#include "topology/processor_topology.h"

namespace ocp {

// What kept a run from running or its record from being whole: "invalid-arguments",
// "output-file", "no-test-memory", "incomplete-record", and what to tell the user.
struct RunError {
  std::string symptom;
  std::string message;
};

class OcpRun {
 public:
  // `path` as --ocp gives it: a file or "-".
  explicit OcpRun(const std::string& path) : m_stream(path) {}

  // The schema version, the run's start and its step. False when the stream cannot be
  // created (the message is printed).
  bool Start(const std::string& version, const std::vector<std::string>& args,
             const CliOptions& options, const RunRecord& report, const ProcessorTopology& topology);
  // A record as it is drained, with its line as the console shows it.
  void Error(std::uint32_t number, const RecordedError& recorded);
  // The measurements, diagnoses and `errors`, the step's end and the run's end, whose
  // status and result follow from `exitCode`.
  void Finish(const RunRecord& report, const std::vector<RunError>& errors, int exitCode);
  // The end of a run that could not start for `error`: the error, and the step's and the
  // run's end with status ERROR.
  void Abandon(const RunError& error);

  bool incomplete() const { return m_stream.incomplete(); }

 private:
  void Measure(const RunRecord& report);
  // Each sensor's readings as a series, its limits as validators.
  void MeasureTemperatures(const RunRecord& report);
  void Diagnose(const RunRecord& report);

  OcpStream m_stream;
  std::string m_step;  // the step's id once it started
};

// The stream of a run refused before it started: its start with what is known, the
// error, and its end with status ERROR. Nothing when `args` name no --ocp file.
void WriteRefusedRun(const std::string& version, const std::vector<std::string>& args,
                     const RunError& error);

}  // namespace ocp
