/*
 * Writes one run of the memory test as OCP artifacts through an OcpStream. Start writes the run
 * start, with the command line, the parameters and the device info, and opens the single test step
 * "0". Error logs each drained record into that step. Finish adds the measurements, the
 * temperature series, a diagnosis when one applies, the error artifacts, and the ends of the step
 * and the run. Hardware infos get ids from ModuleId and ProcessorId, and Diagnose builds its ids
 * the same way, so a diagnosis points at an entry of the run start; m_step is only set by Start.
 * WriteRefusedRun writes a whole stream of its own for a run refused before any OcpRun existed.
 */
#include "ocp/ocp_run.h"

#include <chrono>

#include "cli/console_run.h"
#include "cli/summary_text.h"
#include "diag/format.h"
#include "diagnosis/error_diagnosis.h"
#include "json/json_object.h"
#include "modules/module_report.h"
#include "platform/host_name.h"
#include "record/run_clock.h"

namespace ocp {
namespace {

// Serves as the program name at the head of the command line and as the software name in the run
// start and the device info.
constexpr char kRunName[] = "sieveline-cli";

// Rebuilds the command line as the run name followed by each argument. An argument that is empty
// or holds a space, tab or double quote is wrapped in double quotes, and its own characters are
// kept as they are. For example, {"--ocp", "my run.json", "-t", ""} gives: sieveline-cli --ocp "my
// run.json" -t "".
std::string CommandLine(const std::vector<std::string>& args) {
  std::string line = kRunName;
  for (const std::string& arg : args) {
    const bool quoted = arg.empty() || arg.find_first_of(" \t\"") != std::string::npos;
    line += " " + (quoted ? "\"" + arg + "\"" : arg);
  }
  return line;
}

// The --ocp file `args` name, when they do, even where other options are at fault.
std::string OcpPathOf(const std::vector<std::string>& args) {
  // Looks only at pairs, so a trailing "--ocp" with no value gives nothing. The first --ocp with a
  // non-empty value wins: {"--ocp", "", "--ocp", "a.json"} gives "a.json", because the empty value
  // is skipped and the second pair matches.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--ocp" && !args[i + 1].empty()) return args[i + 1];
  }
  return {};
}

// The index is the module's position in report.modules.modules. HardwareInfos and Diagnose both
// build the id from it, so they agree on which module is meant.
std::string ModuleId(std::size_t module) {
  return "module-" + std::to_string(module);
}

std::string ProcessorId(std::uint32_t cpu) {
  return "cpu-" + std::to_string(cpu);
}

// Lists one hardware info per memory module, in list order, then one per logical processor of the
// topology. A module with no locator is named by its index, and its location is "bank locator", or
// the locator alone when the bank is empty. The part number fills both partNumber and
// manufacturerPartNumber.
JsonValue HardwareInfos(const RunRecord& report, const ProcessorTopology& topology) {
  JsonValue list = JsonArray();
  const auto add = [&list](const JsonObject& info) { list.items.push_back(info.Value()); };
  for (std::size_t i = 0; i < report.modules.modules.size(); ++i) {
    const modules::MemoryModule& module = report.modules.modules[i];
    JsonObject info;
    info.Add("hardwareInfoId", ModuleId(i))
        .Add("name", module.locator.empty() ? "memory module " + std::to_string(i) : module.locator)
        .Add("location", module.bank.empty() ? module.locator : module.bank + " " + module.locator)
        .Add("partType", module.type + " memory module")
        .Add("serialNumber", module.serialNumber)
        .Add("partNumber", module.partNumber)
        .Add("manufacturer", module.manufacturer)
        .Add("manufacturerPartNumber", module.partNumber);
    add(info);
  }
  for (const LogicalProcessor& processor : topology.processors) {
    add(JsonObject()
            .Add("hardwareInfoId", ProcessorId(processor.cpu))
            .Add("name", "processor " + std::to_string(processor.cpu))
            .Add("location", "package " + std::to_string(processor.package) + ", core " +
                                 std::to_string(processor.core) + ", node " +
                                 std::to_string(processor.node))
            .Add("partType", "logical processor"));
  }
  return list;
}

JsonValue DutInfo(const std::string& version, const RunRecord* report,
                  const ProcessorTopology* topology) {
  // An empty host name still becomes a readable id, "unnamed host", while hostname keeps the empty
  // text.
  const std::string host = platform::HostName();
  JsonObject dut;
  dut.Add("id", host.empty() ? "unnamed host" : host).Add("hostname", host);
  dut.Add("softwareInfos", JsonArray({JsonObject()
                                          .Add("softwareInfoId", "sieveline")
                                          .Add("name", kRunName)
                                          .Add("version", version)
                                          .Add("softwareType", "APPLICATION")
                                          .Value()}));
  // Hardware infos are listed only when both a record and a topology are given; WriteRefusedRun
  // passes neither.
  if (report != nullptr && topology != nullptr) {
    dut.Add("hardwareInfos", HardwareInfos(*report, *topology));
  }
  return std::move(dut).Value();
}

// Copies the run's options into the run start. Method and priority are written by name rather than
// by index, and the booleans are written as JSON booleans.
JsonValue Parameters(const CliOptions& options) {
  return JsonObject()
      .Add("memoryMb", options.memoryMb)
      .Add("method", MethodName(options.methodIndex))
      .Add("threads", options.threads)
      .Add("priority", PriorityName(options.priorityIndex))
      .AddBool("highMemory", options.highMemory)
      .AddBool("largePages", options.largePages)
      .Add("delayMs", options.delayMs)
      .Add("errorsLimit", options.errorsLimit)
      .Add("timeLimitSeconds", options.timeLimitSeconds)
      .Add("cyclesLimit", options.cycles)
      .AddBool("allowCorrected", options.allowCorrected)
      .Value();
}

JsonValue RunStart(const std::string& version, const std::vector<std::string>& args,
                   JsonValue parameters, JsonValue dut) {
  return JsonObject()
      .Add("testRunStart", JsonObject()
                               .Add("name", kRunName)
                               .Add("version", version)
                               .Add("commandLine", CommandLine(args))
                               .Add("parameters", std::move(parameters))
                               .Add("dutInfo", std::move(dut))
                               .Value())
      .Value();
}

// Every error artifact names the software info id "sieveline", which DutInfo declares, as its
// source.
JsonValue ErrorBody(const RunError& error) {
  return JsonObject()
      .Add("symptom", error.symptom)
      .Add("message", error.message)
      .Add("softwareInfoIds", JsonArray({JsonString("sieveline")}))
      .Value();
}

JsonValue RunEnd(const char* status, const char* result) {
  return JsonObject()
      .Add("testRunEnd", JsonObject().Add("status", status).Add("result", result).Value())
      .Value();
}

// A test step's artifact: `kind` with `body`, in the step `step`.
JsonValue StepArtifact(std::string_view kind, JsonValue body, const std::string& step) {
  return JsonObject().Add(kind, std::move(body)).Add("testStepId", step).Value();
}

// "memory-stuck", "memory-data-line", ...: the verdict as a diagnosis's verdict.
std::string DiagnosisVerdict(Verdict verdict) {
  // Prefixes "memory-" to the verdict's name and turns each space into a hyphen, so a verdict
  // named "data line" becomes "memory-data-line".
  std::string name = std::string("memory-") + VerdictName(verdict);
  for (char& c : name) {
    if (c == ' ') c = '-';
  }
  return name;
}

// The one bit, or else the one byte lane, that all the records' differing bits lie in.
std::optional<JsonValue> Subcomponent(const ErrorDiagnosis& diagnosis) {
  // Counts the non-zero entries among the 64 bit counters and the 8 byte-lane counters, keeping
  // the last index of each. A single bit wins and also names its lane, so bit 13 gives byte lane
  // 13 / 8 = 1. Failing that, a single lane is named alone. No bits at all, or several bits spread
  // over several lanes, give no subcomponent.
  int bits = 0, lanes = 0, bit = 0, lane = 0;
  for (int i = 0; i < 64; ++i) {
    if (diagnosis.bits()[i] != 0) ++bits, bit = i;
  }
  for (int i = 0; i < 8; ++i) {
    if (diagnosis.byteLanes()[i] != 0) ++lanes, lane = i;
  }
  if (bits == 1) {
    return JsonObject()
        .Add("type", "BUS")
        .Add("name", "bit " + std::to_string(bit))
        .Add("location", "byte lane " + std::to_string(bit / 8))
        .Value();
  }
  if (lanes == 1) {
    return JsonObject().Add("type", "BUS").Add("name", "byte lane " + std::to_string(lane)).Value();
  }
  return std::nullopt;
}

}  // namespace

// Open writes the schema version first, as sequence number 0, and then the run start and the step
// start follow. Returns false when Open failed, in which case nothing more is written, or when any
// write so far has failed.
bool OcpRun::Start(const std::string& version, const std::vector<std::string>& args,
                   const CliOptions& options, const RunRecord& report,
                   const ProcessorTopology& topology) {
  if (!m_stream.Open()) return false;
  m_stream.Write("testRunArtifact", RunStart(version, args, Parameters(options),
                                             DutInfo(version, &report, &topology)));
  // The run has only this one step, and every later step artifact carries its id.
  m_step = "0";
  m_stream.Write(
      "testStepArtifact",
      StepArtifact("testStepStart",
                   JsonObject().Add("name", MethodName(options.methodIndex)).Value(), m_step));
  return !m_stream.incomplete();
}

// Each drained record becomes an ERROR log in the step, holding the same line the console prints
// for record `number`.
void OcpRun::Error(std::uint32_t number, const RecordedError& recorded) {
  m_stream.Write(
      "testStepArtifact",
      StepArtifact(
          "log",
          JsonObject().Add("severity", "ERROR").Add("message", ErrorLine(number, recorded)).Value(),
          m_step));
}

void OcpRun::Measure(const RunRecord& report) {
  // Writes one measurement artifact in the step. The validators are added only when they are
  // given, so a measurement with no pass rule has no validators member.
  const auto measure = [this](const std::string& name, JsonValue value, const char* unit,
                              std::optional<JsonValue> validators = std::nullopt) {
    JsonObject measurement;
    measurement.Add("name", name).Add("value", std::move(value)).Add("unit", unit);
    if (validators) measurement.Add("validators", std::move(*validators));
    m_stream.Write("testStepArtifact",
                   StepArtifact("measurement", std::move(measurement).Value(), m_step));
  };
  // A single EQUAL 0 validator. It is attached only to counts that should be zero: the errors
  // found and the memory errors the system could not correct.
  const JsonValue none = JsonArray({JsonObject()
                                        .Add("name", "no errors")
                                        .Add("type", "EQUAL")
                                        .Add("value", std::uint64_t{0})
                                        .Value()});
  measure("cycles", JsonNumber(static_cast<std::uint64_t>(report.cycles)), "cycles");
  // Formatted with one decimal and passed on as number text, so 99.96 is written as 100.0.
  measure("checked", JsonNumber(Format("%.1f", report.checkedPercent)), "%");
  measure("errors", JsonNumber(report.errorsFound), "errors", none);
  // The system's own error counts are measured only when the hardware record names a source other
  // than "none".
  if (report.hardware.source != "none") {
    measure("memory errors the system corrected", JsonNumber(report.hardware.memoryCorrected),
            "errors");
    measure("memory errors the system could not correct",
            JsonNumber(report.hardware.memoryUncorrected), "errors", none);
  }
  // Only a hammer run that measured a positive activation rate gets this measurement.
  if (report.hammer && report.hammer->activationsPer64ms > 0) {
    measure("activations per aggressor per 64 ms",
            JsonNumber(static_cast<std::uint64_t>(report.hammer->activationsPer64ms)),
            "activations");
  }
}

void OcpRun::MeasureTemperatures(const RunRecord& report) {
  const std::vector<SensorHistory>& sensors = report.temperatures.sensors();
  // The run's start is estimated as now minus its elapsed time, and each reading is stamped at
  // that start plus its second. For example, an elapsed time of 600,000 ms and a reading at second
  // 30 give a timestamp 570 seconds before now.
  const auto start = std::chrono::system_clock::now() - std::chrono::milliseconds(report.elapsedMs);
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    const SensorHistory& history = sensors[i];
    // Series ids come from the sensor's index, so they are unique within the run.
    const std::string id = "temperature-" + std::to_string(i);
    JsonValue validators = JsonArray();
    // Only the limits a sensor has become validators, as LESS_THAN with max first and crit second;
    // a sensor with neither gets an empty list.
    for (const auto& [name, limit] :
         {std::pair{"max", history.sensor.limitMax}, std::pair{"crit", history.sensor.limitCrit}}) {
      if (!limit) continue;
      validators.items.push_back(JsonObject()
                                     .Add("name", name)
                                     .Add("type", "LESS_THAN")
                                     .Add("value", JsonNumber(CelsiusText(*limit)))
                                     .Value());
    }
    const auto step = [this](std::string_view kind, const JsonObject& body) {
      m_stream.Write("testStepArtifact", StepArtifact(kind, body.Value(), m_step));
    };
    step("measurementSeriesStart", JsonObject()
                                       .Add("name", "temperature of " + history.sensor.name)
                                       .Add("unit", "Cel")
                                       .Add("measurementSeriesId", id)
                                       .Add("validators", std::move(validators)));
    // Counts the elements as they are written, so the series end's totalCount equals the number of
    // elements, and is 0 for a series with no readings.
    std::uint64_t index = 0;
    for (const auto& [second, value] : history.series) {
      step("measurementSeriesElement",
           JsonObject()
               .Add("index", index++)
               .Add("value", JsonNumber(CelsiusText(value)))
               .Add("timestamp", UtcTimeText(start + std::chrono::seconds(second)))
               .Add("measurementSeriesId", id));
    }
    step("measurementSeriesEnd",
         JsonObject().Add("measurementSeriesId", id).Add("totalCount", index));
  }
}

// A verdict of None gives a PASS diagnosis with the cycle count. Any other verdict gives FAIL with
// the run's advice.
void OcpRun::Diagnose(const RunRecord& report) {
  const Verdict verdict = RunVerdict(report);
  JsonObject diagnosis;
  if (verdict == Verdict::None) {
    diagnosis.Add("verdict", "memory-no-errors")
        .Add("type", "PASS")
        .Add("message", "No errors in " + std::to_string(report.cycles) + " cycles.");
  } else {
    diagnosis.Add("verdict", DiagnosisVerdict(verdict))
        .Add("type", "FAIL")
        .Add("message", RunAdvice(report));
    // At most one hardware info is named. When the verdict is not Corrected, a binding to a core
    // wins over the module the blame names.
    const std::optional<std::size_t> module = report.moduleBlame.module();
    if (verdict != Verdict::Corrected && report.bound.bound() == Bound::Core) {
      diagnosis.Add("hardwareInfoId", ProcessorId(report.bound.processor().cpu));
    } else if (verdict != Verdict::Corrected && module) {
      diagnosis.Add("hardwareInfoId", ModuleId(*module));
    } else if (verdict == Verdict::Corrected) {
      // The one module whose slot a DIMM the system named is labelled with.
      std::optional<std::size_t> named;
      std::size_t matches = 0;
      for (std::size_t i = 0; i < report.modules.modules.size(); ++i) {
        if (modules::DimmOf(report.modules.modules[i], report.hardware)) ++matches, named = i;
      }
      if (matches == 1) diagnosis.Add("hardwareInfoId", ModuleId(*named));
    }
    // The bit or byte-lane subcomponent is added only for verdicts other than Corrected.
    if (verdict != Verdict::Corrected) {
      if (std::optional<JsonValue> subcomponent = Subcomponent(report.diagnosis)) {
        diagnosis.Add("subcomponent", std::move(*subcomponent));
      }
    }
  }
  m_stream.Write("testStepArtifact",
                 StepArtifact("diagnosis", std::move(diagnosis).Value(), m_step));
}

void OcpRun::Finish(const RunRecord& report, const std::vector<RunError>& errors, int exitCode) {
  // The run counts as complete only for the two exit codes of a test that ran to its end, with or
  // without errors.
  const bool complete = exitCode == kExitNoErrors || exitCode == kExitErrorsFound;
  // Measurements and temperature series are written for every finished run, complete or not.
  Measure(report);
  MeasureTemperatures(report);
  // A run that did not test, or whose record is not whole, passes nothing.
  if (complete || RunVerdict(report) != Verdict::None) Diagnose(report);
  // Each error is written in the step, before the step's end.
  for (const RunError& error : errors) {
    m_stream.Write("testStepArtifact", StepArtifact("error", ErrorBody(error), m_step));
  }
  const char* status = complete ? "COMPLETE" : "ERROR";
  m_stream.Write("testStepArtifact",
                 StepArtifact("testStepEnd", JsonObject().Add("status", status).Value(), m_step));
  // The result is FAIL when errors were found, by exit code or by count, even if the run did not
  // complete. Otherwise it is PASS when complete and NOT_APPLICABLE when not. For example, an
  // interrupted run with 3 errors ends with status ERROR and result FAIL.
  const bool failed = exitCode == kExitErrorsFound || report.errorsFound != 0;
  m_stream.Write("testRunArtifact", RunEnd(status, failed     ? "FAIL"
                                                   : complete ? "PASS"
                                                              : "NOT_APPLICABLE"));
}

// Writes the error, ends the step with ERROR and ends the run with ERROR and NOT_APPLICABLE,
// without writing any measurement or diagnosis.
void OcpRun::Abandon(const RunError& error) {
  m_stream.Write("testStepArtifact", StepArtifact("error", ErrorBody(error), m_step));
  m_stream.Write("testStepArtifact",
                 StepArtifact("testStepEnd", JsonObject().Add("status", "ERROR").Value(), m_step));
  m_stream.Write("testRunArtifact", RunEnd("ERROR", "NOT_APPLICABLE"));
}

void WriteRefusedRun(const std::string& version, const std::vector<std::string>& args,
                     const RunError& error) {
  // Returns without writing when no --ocp path is named, or when the file cannot be created; Open
  // prints the message for the second case.
  const std::string path = OcpPathOf(args);
  if (path.empty()) return;
  OcpStream stream(path);
  if (!stream.Open()) return;
  // The parameters are an empty object and the device info has no hardware infos. No step exists,
  // so the error is written as a run artifact.
  stream.Write("testRunArtifact",
               RunStart(version, args, JsonObject().Value(), DutInfo(version, nullptr, nullptr)));
  stream.Write("testRunArtifact", JsonObject().Add("error", ErrorBody(error)).Value());
  stream.Write("testRunArtifact", RunEnd("ERROR", "NOT_APPLICABLE"));
}

}  // namespace ocp
