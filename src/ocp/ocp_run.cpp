#include "ocp/ocp_run.h"

#include <chrono>

#include "cli/console_run.h"
#include "diag/format.h"
#include "diagnosis/error_diagnosis.h"
#include "json/json_object.h"
#include "modules/module_report.h"
#include "platform/host_name.h"
#include "record/run_clock.h"

namespace ocp {
namespace {

constexpr char kRunName[] = "sieveline-cli";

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
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--ocp" && !args[i + 1].empty()) return args[i + 1];
  }
  return {};
}

std::string ModuleId(std::size_t module) {
  return "module-" + std::to_string(module);
}

std::string ProcessorId(std::uint32_t cpu) {
  return "cpu-" + std::to_string(cpu);
}

std::string HardwareInfos(const RunReport& report, const ProcessorTopology& topology) {
  std::string list = "[";
  const auto add = [&list](const JsonObject& info) {
    list += (list.size() > 1 ? "," : "") + info.Text();
  };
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
  return list + "]";
}

std::string DutInfo(const std::string& version, const RunReport* report,
                    const ProcessorTopology* topology) {
  const std::string host = platform::HostName();
  JsonObject dut;
  dut.Add("id", host.empty() ? "unnamed host" : host).Add("hostname", host);
  dut.AddRaw("softwareInfos", "[" +
                                  JsonObject()
                                      .Add("softwareInfoId", "sieveline")
                                      .Add("name", kRunName)
                                      .Add("version", version)
                                      .Add("softwareType", "APPLICATION")
                                      .Text() +
                                  "]");
  if (report != nullptr && topology != nullptr) {
    dut.AddRaw("hardwareInfos", HardwareInfos(*report, *topology));
  }
  return dut.Text();
}

std::string Parameters(const CliOptions& options) {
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
      .Text();
}

std::string RunStart(const std::string& version, const std::vector<std::string>& args,
                     const std::string& parameters, const std::string& dut) {
  return JsonObject()
      .AddRaw("testRunStart", JsonObject()
                                  .Add("name", kRunName)
                                  .Add("version", version)
                                  .Add("commandLine", CommandLine(args))
                                  .AddRaw("parameters", parameters)
                                  .AddRaw("dutInfo", dut)
                                  .Text())
      .Text();
}

std::string ErrorArtifactBody(const RunError& error) {
  return JsonObject()
      .Add("symptom", error.symptom)
      .Add("message", error.message)
      .AddRaw("softwareInfoIds", "[\"sieveline\"]")
      .Text();
}

std::string RunEnd(const char* status, const char* result) {
  return JsonObject()
      .AddRaw("testRunEnd", JsonObject().Add("status", status).Add("result", result).Text())
      .Text();
}

// "memory-stuck", "memory-data-line", ...: the verdict as a diagnosis's verdict.
std::string DiagnosisVerdict(Verdict verdict) {
  std::string name = std::string("memory-") + VerdictName(verdict);
  for (char& c : name) {
    if (c == ' ') c = '-';
  }
  return name;
}

// The one bit, or else the one byte lane, that all the records' differing bits lie in.
std::string Subcomponent(const ErrorDiagnosis& diagnosis) {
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
        .Text();
  }
  if (lanes == 1) {
    return JsonObject().Add("type", "BUS").Add("name", "byte lane " + std::to_string(lane)).Text();
  }
  return {};
}

}  // namespace

bool OcpRun::Start(const std::string& version, const std::vector<std::string>& args,
                   const CliOptions& options, const RunReport& report,
                   const ProcessorTopology& topology) {
  if (!m_stream.Open()) return false;
  m_stream.Write("testRunArtifact", RunStart(version, args, Parameters(options),
                                             DutInfo(version, &report, &topology)));
  m_step = "0";
  m_stream.Write(
      "testStepArtifact",
      JsonObject()
          .AddRaw("testStepStart", JsonObject().Add("name", MethodName(options.methodIndex)).Text())
          .Add("testStepId", m_step)
          .Text());
  return !m_stream.incomplete();
}

void OcpRun::Error(std::uint32_t number, const ReportedError& reported) {
  m_stream.Write("testStepArtifact",
                 JsonObject()
                     .AddRaw("log", JsonObject()
                                        .Add("severity", "ERROR")
                                        .Add("message", ErrorLine(number, reported))
                                        .Text())
                     .Add("testStepId", m_step)
                     .Text());
}

void OcpRun::Measure(const RunReport& report) {
  const auto measure = [this](const std::string& name, const std::string& value, const char* unit,
                              const std::string& validators = "") {
    JsonObject measurement;
    measurement.Add("name", name).AddRaw("value", value).Add("unit", unit);
    if (!validators.empty()) measurement.AddRaw("validators", validators);
    m_stream.Write(
        "testStepArtifact",
        JsonObject().AddRaw("measurement", measurement.Text()).Add("testStepId", m_step).Text());
  };
  const std::string none = "[{\"name\":\"no errors\",\"type\":\"EQUAL\",\"value\":0}]";
  measure("cycles", std::to_string(report.cycles), "cycles");
  measure("checked", Format("%.1f", report.checkedPercent), "%");
  measure("errors", std::to_string(report.errorsFound), "errors", none);
  if (report.hardware.source != "none") {
    measure("memory errors the system corrected", std::to_string(report.hardware.memoryCorrected),
            "errors");
    measure("memory errors the system could not correct",
            std::to_string(report.hardware.memoryUncorrected), "errors", none);
  }
  if (report.hammer && report.hammer->activationsPer64ms > 0) {
    measure("activations per aggressor per 64 ms",
            std::to_string(static_cast<std::uint64_t>(report.hammer->activationsPer64ms)),
            "activations");
  }
}

void OcpRun::MeasureTemperatures(const RunReport& report) {
  const std::vector<SensorHistory>& sensors = report.temperatures.sensors();
  const auto start = std::chrono::system_clock::now() - std::chrono::milliseconds(report.elapsedMs);
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    const SensorHistory& history = sensors[i];
    const std::string id = "temperature-" + std::to_string(i);
    std::string validators = "[";
    for (const auto& [name, limit] :
         {std::pair{"max", history.sensor.limitMax}, std::pair{"crit", history.sensor.limitCrit}}) {
      if (!limit) continue;
      validators += (validators.size() > 1 ? "," : "") + JsonObject()
                                                             .Add("name", name)
                                                             .Add("type", "LESS_THAN")
                                                             .AddRaw("value", CelsiusText(*limit))
                                                             .Text();
    }
    const auto step = [this](const JsonObject& artifact) {
      m_stream.Write("testStepArtifact", artifact.Text());
    };
    step(JsonObject()
             .AddRaw("measurementSeriesStart",
                     JsonObject()
                         .Add("name", "temperature of " + history.sensor.name)
                         .Add("unit", "Cel")
                         .Add("measurementSeriesId", id)
                         .AddRaw("validators", validators + "]")
                         .Text())
             .Add("testStepId", m_step));
    std::uint64_t index = 0;
    for (const auto& [second, value] : history.series) {
      step(JsonObject()
               .AddRaw("measurementSeriesElement",
                       JsonObject()
                           .Add("index", index++)
                           .AddRaw("value", CelsiusText(value))
                           .Add("timestamp", UtcTimeText(start + std::chrono::seconds(second)))
                           .Add("measurementSeriesId", id)
                           .Text())
               .Add("testStepId", m_step));
    }
    step(JsonObject()
             .AddRaw("measurementSeriesEnd",
                     JsonObject().Add("measurementSeriesId", id).Add("totalCount", index).Text())
             .Add("testStepId", m_step));
  }
}

void OcpRun::Diagnose(const RunReport& report) {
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
    const std::string subcomponent =
        verdict == Verdict::Corrected ? "" : Subcomponent(report.diagnosis);
    if (!subcomponent.empty()) diagnosis.AddRaw("subcomponent", subcomponent);
  }
  m_stream.Write(
      "testStepArtifact",
      JsonObject().AddRaw("diagnosis", diagnosis.Text()).Add("testStepId", m_step).Text());
}

void OcpRun::Finish(const RunReport& report, const std::vector<RunError>& errors, int exitCode) {
  const bool complete = exitCode == kExitNoErrors || exitCode == kExitErrorsFound;
  Measure(report);
  MeasureTemperatures(report);
  // A run that did not test, or whose record is not whole, passes nothing.
  if (complete || RunVerdict(report) != Verdict::None) Diagnose(report);
  for (const RunError& error : errors) {
    m_stream.Write(
        "testStepArtifact",
        JsonObject().AddRaw("error", ErrorArtifactBody(error)).Add("testStepId", m_step).Text());
  }
  const char* status = complete ? "COMPLETE" : "ERROR";
  m_stream.Write("testStepArtifact",
                 JsonObject()
                     .AddRaw("testStepEnd", JsonObject().Add("status", status).Text())
                     .Add("testStepId", m_step)
                     .Text());
  const bool failed = exitCode == kExitErrorsFound || report.errorsFound != 0;
  m_stream.Write("testRunArtifact", RunEnd(status, failed     ? "FAIL"
                                                   : complete ? "PASS"
                                                              : "NOT_APPLICABLE"));
}

void OcpRun::Abandon(const RunError& error) {
  m_stream.Write(
      "testStepArtifact",
      JsonObject().AddRaw("error", ErrorArtifactBody(error)).Add("testStepId", m_step).Text());
  m_stream.Write("testStepArtifact",
                 JsonObject()
                     .AddRaw("testStepEnd", JsonObject().Add("status", "ERROR").Text())
                     .Add("testStepId", m_step)
                     .Text());
  m_stream.Write("testRunArtifact", RunEnd("ERROR", "NOT_APPLICABLE"));
}

void WriteRefusedRun(const std::string& version, const std::vector<std::string>& args,
                     const RunError& error) {
  const std::string path = OcpPathOf(args);
  if (path.empty()) return;
  OcpStream stream(path);
  if (!stream.Open()) return;
  stream.Write("testRunArtifact",
               RunStart(version, args, "{}", DutInfo(version, nullptr, nullptr)));
  stream.Write("testRunArtifact", JsonObject().AddRaw("error", ErrorArtifactBody(error)).Text());
  stream.Write("testRunArtifact", RunEnd("ERROR", "NOT_APPLICABLE"));
}

}  // namespace ocp
