#include "cli/run_report.h"

#include <map>

#include "cli/hardware_text.h"
#include "diag/format.h"
#include "diag/text.h"
#include "json/json_object.h"
#include "resources/string_ids.h"

namespace {

// Local time as "yyyy-mm-ddThh:mm:ss".
std::string IsoTime(const platform::LocalTime& time) {
  return Format("%04u-%02u-%02uT%02u:%02u:%02u", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
}

std::string Hex(std::uint64_t value) {
  return Format("%p", value);
}

const char* BufferName(MemTestBuffer buffer) {
  switch (buffer) {
    case MemTestBuffer::A:
      return "A";
    case MemTestBuffer::B:
      return "B";
    case MemTestBuffer::Unknown:
      break;
  }
  return "?";
}

// "bit 3: 40, bit 17: 2": the counts that are not 0, by position.
template <std::size_t N>
std::string CountsText(const char* label, const std::array<std::uint64_t, N>& counts) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if (counts[i] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::string(label) + " " + std::to_string(i) + ": " + std::to_string(counts[i]);
  }
  return text;
}

// {"3":40,"17":2}: the counts of a map, by their key.
template <typename Key>
std::string CountsJson(const std::map<Key, std::uint64_t>& counts) {
  JsonObject object;
  for (const auto& [key, count] : counts) object.Add(std::to_string(key), count);
  return object.Text();
}

// {"3":40,"17":2}: the counts that are not 0, by position.
template <std::size_t N>
std::string CountsJson(const std::array<std::uint64_t, N>& counts) {
  JsonObject object;
  for (std::size_t i = 0; i < N; ++i) {
    if (counts[i] != 0) object.Add(std::to_string(i), counts[i]);
  }
  return object.Text();
}

std::string DiagnosisJson(const RunReport& report) {
  const ErrorDiagnosis& diagnosis = report.diagnosis;
  JsonObject object;
  object.Add("verdict", VerdictName(RunVerdict(report)))
      .Add("advice", RunAdvice(report))
      .Add("words", diagnosis.words())
      .AddRaw("bits", CountsJson(diagnosis.bits()))
      .AddRaw("byteLanes", CountsJson(diagnosis.byteLanes()));
  if (const auto low = diagnosis.lowestOffset()) object.Add("lowestOffset", HexAddress(*low));
  if (const auto high = diagnosis.highestOffset()) object.Add("highestOffset", HexAddress(*high));
  if (const auto low = diagnosis.lowestPhysical()) {
    object.Add("lowestPhysical", HexAddress(*low))
        .Add("highestPhysical", HexAddress(*diagnosis.highestPhysical()))
        .Add("memmap", diagnosis.MemmapParameters())
        .Add("badram", diagnosis.BadRamList());
  }
  const BoundDiagnosis& bound = report.bound;
  object.Add("boundTo", BoundName(bound.bound()));
  if (bound.bound() == Bound::Core) {
    object.Add("processor", bound.processor().cpu).Add("core", bound.processor().core);
  }
  object.Add("processorsWithErrors", bound.processors()).Add("coresWithErrors", bound.cores());
  // What the verdict weighed, for the core that is the likeliest suspect, when there is one.
  const BoundEvidence evidence = bound.evidence();
  if (evidence.againstCore == 0) return object.Text();
  return object
      .AddRaw("weighed", JsonObject()
                             .Add("processor", bound.processor().cpu)
                             .Add("core", bound.processor().core)
                             .Add("errorsAgainstIt", evidence.againstCore)
                             .Add("errorsElsewhere", evidence.elsewhere)
                             .Add("elsewhereAllowed", evidence.allowed)
                             .Add("stays", evidence.stays)
                             .Add("cyclesOnIt", evidence.cyclesOnCore)
                             .Add("cyclesElsewhere", evidence.cyclesElsewhere)
                             .Add("wordsReadFailingOnTwoCores", evidence.wordsOnTwoCores)
                             .Text())
      .Text();
}

std::string HardwareJson(const reports::HardwareTally& hardware) {
  std::string dimms = "[";
  for (const reports::DimmErrors& dimm : hardware.byDimm) {
    if (dimms.size() > 1) dimms += ",";
    dimms += JsonObject()
                 .Add("label", dimm.label)
                 .Add("location", dimm.location)
                 .Add("corrected", dimm.corrected)
                 .Add("uncorrected", dimm.uncorrected)
                 .Text();
  }
  return JsonObject()
      .Add("source", hardware.source)
      .Add("note", hardware.note)
      .Add("memoryCorrected", hardware.memoryCorrected)
      .Add("memoryUncorrected", hardware.memoryUncorrected)
      .Add("otherHardware", hardware.otherHardware)
      .AddRaw("byDimm", dimms + "]")
      .AddBool("saturated", hardware.saturated())
      .Text();
}

// "System reports (edac): 3 corrected and 0 uncorrected memory errors, 0 other hardware
// errors", or why there are none to tell.
std::string HardwareSummary(const reports::HardwareTally& hardware) {
  if (hardware.source == "none")
    return "System reports: none can be read (" + hardware.note + ")\n";
  return "System reports (" + hardware.source + "): " + CountText(hardware.memoryCorrected) +
         " corrected and " + CountText(hardware.memoryUncorrected) +
         " uncorrected memory errors, " + CountText(hardware.otherHardware) +
         " other hardware errors" + (hardware.note.empty() ? "" : "; " + hardware.note) + "\n";
}

// "DIMM_A1 (mc0, channel 0 slot 0), mc1, csrow 0 channel 1": the DIMMs the system named.
std::string DimmsText(const reports::HardwareTally& hardware) {
  std::string text;
  for (const reports::DimmErrors& dimm : hardware.byDimm) {
    if (!text.empty()) text += ", ";
    if (dimm.label.empty()) {
      text += ShownText(dimm.location);
    } else {
      text += ShownText(dimm.label) +
              (dimm.location.empty() ? "" : " (" + ShownText(dimm.location) + ")");
    }
  }
  return text;
}

const char* PatternName(HammerPattern pattern) {
  return pattern == HammerPattern::DoubleSided ? "double-sided" : "many-sided";
}

// The aggressors of a row hammer record, as JSON strings or as text.
std::string AggressorsJson(const HammerCause& cause) {
  std::string list = "[";
  for (std::size_t i = 0; i < cause.aggressorCount; ++i) {
    list += (i == 0 ? "\"" : ",\"") + HexAddress(cause.aggressors[i]) + "\"";
  }
  return list + "]";
}

// The processor's members of a record or of the processors' list.
void AddProcessor(JsonObject& object, const LogicalProcessor& processor) {
  object.Add("cpu", processor.cpu)
      .Add("core", processor.core)
      .Add("package", processor.package)
      .Add("node", processor.node);
  if (processor.type != CoreType::Unknown) object.Add("coreType", CoreTypeName(processor.type));
}

std::string ProcessorsJson(const std::vector<ProcessorFigures>& processors) {
  std::string list = "[";
  for (const ProcessorFigures& figures : processors) {
    if (list.size() > 1) list += ",";
    JsonObject object;
    AddProcessor(object, figures.processor);
    list += object.Add("cycles", figures.cycles).Add("errors", figures.errors).Text();
  }
  return list + "]";
}

std::string AggressorsText(const HammerCause& cause) {
  std::string text;
  for (std::size_t i = 0; i < cause.aggressorCount; ++i) {
    text += (i == 0 ? "" : " ") + HexAddress(cause.aggressors[i]);
  }
  return text;
}

std::string HammerJson(const hammer::HammerFigures& figures) {
  std::string functions = "[", rowBits = "[";
  for (const std::uint64_t function : figures.functions) {
    functions += (functions.size() > 1 ? ",\"" : "\"") + HexAddress(function) + "\"";
  }
  if (!figures.blind) {
    for (int bit = figures.lowestRowBit; bit < hammer::kPageBits; ++bit) {
      rowBits += (rowBits.size() > 1 ? "," : "") + std::to_string(bit);
    }
  }
  const hammer::MappingConfidence& confidence = figures.confidence;
  const std::string mapping =
      JsonObject()
          .Add("source", figures.blind ? "unknown" : "timing")
          .Add("addresses", figures.addressSpace)
          .AddRaw("functions", functions + "]")
          .AddRaw("rowBits", rowBits + "]")
          .Add("note", figures.note)
          .AddRaw("confidence",
                  JsonObject()
                      .Add("pairsTimed", confidence.pairsTimed)
                      .AddFixed("fastTime", confidence.fastTime)
                      .AddFixed("slowTime", confidence.slowTime)
                      .AddFixed("separation", confidence.separation)
                      .AddRaw("slowShare", Format("%.4f", confidence.slowShare))
                      .AddRaw("verifiedShare", Format("%.4f", confidence.verifiedShare))
                      .Text())
          .Text();
  return JsonObject()
      .AddRaw("mapping", mapping)
      .Add("activationsPer64ms", static_cast<std::uint64_t>(figures.activationsPer64ms))
      .AddRaw("limitShare", Format("%.4f", figures.limitShare))
      .Add("throttledTarget", figures.throttledTarget)
      .Add("throttledPer64ms", static_cast<std::uint64_t>(figures.throttledPer64ms))
      .Text();
}

// The line that says where the errors lie, and the advice that goes with it.
std::string BoundText(const BoundDiagnosis& bound) {
  const BoundEvidence evidence = bound.evidence();
  const std::string processor = "processor " + std::to_string(bound.processor().cpu);
  switch (bound.bound()) {
    case Bound::Core:
      return "Bound to: core (" + processor + ", core " + std::to_string(bound.processor().core) +
             "): it read or wrote " + std::to_string(evidence.againstCore) + " of " +
             std::to_string(evidence.errors) +
             " errors, which follow it from buffer to buffer and stop when it leaves them\n"
             "A failing processor core, not the memory: undo any overclock or undervolt of the "
             "processor, run its maker's stress test, and replace it if the errors stay.\n";
    case Bound::Memory:
      return "Bound to: memory: the same words fail whichever processor tests them\n"
             "The memory, not the processor: the verdict above tells what to do with the "
             "module.\n";
    case Bound::None:
    case Bound::Undecided:
      break;
  }
  std::string text = "Bound to: undecided (errors on " + std::to_string(bound.processors()) +
                     " processor(s) of " + std::to_string(bound.cores()) + " core(s)";
  if (evidence.againstCore != 0) {
    text += "; " + processor + "'s core read or wrote " + std::to_string(evidence.againstCore) +
            " of " + std::to_string(evidence.errors) + " in " + std::to_string(evidence.stays) +
            " stay(s), with " + std::to_string(evidence.cyclesElsewhere) + " cycles elsewhere to " +
            std::to_string(evidence.cyclesOnCore) + " on it";
  }
  return text +
         ")\n"
         "The errors do not yet tell a core from the memory: test longer, and on two or more "
         "processors (--threads, --cpus).\n";
}

// Each worker's node and the share of its pages there, for the workers that asked for one.
std::string WorkersJson(const std::vector<MemTestPages>& workers) {
  std::string list = "[";
  for (std::size_t worker = 0; worker < workers.size(); ++worker) {
    const MemTestPages& pages = workers[worker];
    if (!pages.nodeAsked) continue;
    if (list.size() > 1) list += ",";
    JsonObject object;
    object.Add("worker", std::uint64_t{worker}).Add("node", pages.node);
    if (pages.shareOnNode >= 0) object.AddFixed("pagesOnNodePercent", 100 * pages.shareOnNode);
    list += object.Text();
  }
  return list + "]";
}

// 41.25, or null.
std::string CelsiusJson(std::optional<MilliCelsius> value) {
  return value ? CelsiusText(*value) : "null";
}

std::string ReadingsJson(const std::vector<SensorReading>& readings) {
  std::string json = "[";
  for (const SensorReading& reading : readings) {
    if (json.size() > 1) json += ",";
    json += JsonObject()
                .Add("sensor", reading.sensor)
                .AddRaw("celsius", CelsiusText(reading.value))
                .Text();
  }
  return json + "]";
}

std::string TemperaturesJson(const TemperatureRecord& record) {
  std::string json = "[";
  for (const SensorHistory& history : record.sensors()) {
    if (json.size() > 1) json += ",";
    std::string series = "[";
    for (const auto& [second, value] : history.series) {
      if (series.size() > 1) series += ",";
      series += "[" + std::to_string(second) + "," + CelsiusText(value) + "]";
    }
    json += JsonObject()
                .Add("sensor", history.sensor.name)
                .Add("driver", history.sensor.driver)
                .AddRaw("limitMax", CelsiusJson(history.sensor.limitMax))
                .AddRaw("limitCrit", CelsiusJson(history.sensor.limitCrit))
                .AddRaw("first", CelsiusJson(history.first))
                .AddRaw("min", CelsiusJson(history.min))
                .AddRaw("max", CelsiusJson(history.max))
                .AddRaw("last", CelsiusJson(history.last))
                .Add("seriesStepSeconds", history.seriesStepSeconds)
                .AddRaw("series", series + "]")
                .Text();
  }
  return json + "]";
}

// "Temperatures (hwmon): 0-0050 38.5 to 86.25 C, 0-0051 no reading", or why there are none.
std::string TemperatureSummary(const TemperatureRecord& record) {
  if (record.source() == "none") {
    return "Temperatures: none can be read (" + record.note() + ")\n";
  }
  std::string text = "Temperatures (" + record.source() + "):";
  for (const SensorHistory& history : record.sensors()) {
    text += (text.back() == ':' ? " " : ", ") + ShownText(history.sensor.name);
    text += history.min
                ? " " + CelsiusText(*history.min) + " to " + CelsiusText(*history.max) + " C"
                : " no reading";
  }
  return text + "\n";
}

// The line of a record without its moment: where it is, its bits, the two words read,
// and the suspect buffer or the rows hammered.
std::string PlaceText(std::uint32_t number, const LocatedError& record) {
  const MemTestError& error = record.error;
  const HammerCause& cause = error.hammer;
  if (cause.aggressorCount != 0) {
    std::string line = Format(
        "Error %u: worker %u, offset %s, bits %p, expected %p, found %p, %s, aggressors %s %s",
        number, error.worker, HexAddress(error.index * sizeof(std::uint64_t)).c_str(),
        error.first ^ error.second, error.second, error.first, PatternName(cause.pattern),
        cause.physical ? "(physical)" : "(offsets in 2 MiB pages)", AggressorsText(cause).c_str());
    const auto physical = error.suspect == MemTestBuffer::A ? record.physicalA : record.physicalB;
    if (physical) line += ", physical " + HexAddress(*physical);
    if (cause.bank >= 0)
      line += Format(", bank %d, row %lld", cause.bank, static_cast<long long>(cause.row));
    return line;
  }
  std::string line =
      Format("Error %u: worker %u, offset %s, bits %p, A %p, B %p, suspect %s", number,
             error.worker, HexAddress(error.index * sizeof(std::uint64_t)).c_str(),
             error.first ^ error.second, error.first, error.second, BufferName(error.suspect));
  if (record.physicalA) line += ", physical A " + HexAddress(*record.physicalA);
  if (record.physicalB) line += ", physical B " + HexAddress(*record.physicalB);
  if (error.located) line += ", cpu " + std::to_string(error.processor.cpu);
  if (error.writtenLocated) line += ", written on cpu " + std::to_string(error.writtenOn.cpu);
  return line;
}

// The result, the system's reports and, when there were errors, the diagnosis.
std::string ResultText(const RunReport& report) {
  std::string text = Format(ResolveFormat(TextId(string_id::kResult)).c_str(),
                            report.stopReason.c_str(), static_cast<int>(report.errorsFound),
                            static_cast<int>(report.cycles), report.checkedPercent) +
                     "\n" + HardwareSummary(report.hardware);
  if (report.hammer) text += HammerSummary(*report.hammer);
  const ErrorDiagnosis& diagnosis = report.diagnosis;
  const Verdict verdict = RunVerdict(report);
  if (verdict == Verdict::None) return text;
  if (verdict == Verdict::Corrected) {
    text += "Verdict: corrected (memory errors the system reported: " +
            CountText(report.hardware.memoryErrors()) + ")\n";
    text += std::string(VerdictAdvice(verdict)) + "\n";
    const std::string dimms = DimmsText(report.hardware);
    if (!dimms.empty()) text += "Named: " + dimms + "\n";
    return text;
  }
  // A core's errors are not the module's: no advice for it, and no pages to give up.
  const bool core = report.bound.bound() == Bound::Core;
  text += std::string("Verdict: ") + VerdictName(diagnosis.verdict()) +
          " (failing words: " + std::to_string(diagnosis.words()) + ")\n";
  if (!core) text += RunAdvice(report) + "\n";
  text += BoundText(report.bound);
  text += "Failing bits: " + CountsText("bit", diagnosis.bits()) + "\n";
  text += "Byte lanes: " + CountsText("lane", diagnosis.byteLanes()) + "\n";
  const std::string memmap = diagnosis.MemmapParameters();
  if (!memmap.empty() && !core) text += "Exclude with: " + memmap + "\n";
  return text;
}

}  // namespace

std::string SummaryText(const RunReport& report) {
  return ResultText(report) + TemperatureSummary(report.temperatures);
}

std::string RunAdvice(const RunReport& report) {
  const Verdict verdict = RunVerdict(report);
  std::string advice = VerdictAdvice(verdict);
  if (verdict != Verdict::None && verdict != Verdict::Corrected &&
      !report.heatAtFirstError.empty()) {
    advice += " The errors began with " + report.heatAtFirstError +
              ": cool the modules and test again before blaming them.";
  }
  return advice;
}

std::string ErrorLine(std::uint32_t number, const ReportedError& reported) {
  return PlaceText(number, reported.located) +
         Format(", time %s (+%llu ms)", reported.moment.time.c_str(),
                static_cast<unsigned long long>(reported.moment.elapsedMs));
}

std::string HammerSummary(const hammer::HammerFigures& figures) {
  std::string text;
  if (figures.blind) {
    text = "Row hammer: mapping unknown (" + figures.note + "): hammering blind\n";
  } else {
    text = Format("Row hammer: mapping from timing on %s addresses, %u bank functions,",
                  figures.addressSpace.c_str(), static_cast<unsigned>(figures.functions.size()));
    for (const std::uint64_t function : figures.functions) text += " " + HexAddress(function);
    text += Format(", rows from bit %d\n", figures.lowestRowBit);
  }
  if (figures.activationsPer64ms > 0) {
    text += Format(
        "Rate: %.0f activations per aggressor per 64 ms at full speed (%.0f%% of the row "
        "cycle limit)",
        figures.activationsPer64ms, 100 * figures.limitShare);
    if (figures.throttledPer64ms > 0) {
      text += Format(", %.0f throttled to %u", figures.throttledPer64ms,
                     static_cast<unsigned>(figures.throttledTarget));
      // The pace is held to within a few per mille where the memory can go faster.
      if (figures.throttledPer64ms < 0.95 * figures.throttledTarget) {
        text += " (not held: faster than this machine hammers)";
      }
    }
    text += "\n";
  }
  return text;
}

Verdict RunVerdict(const RunReport& report) {
  const Verdict own = report.diagnosis.verdict();
  if (own == Verdict::None && report.hardware.memoryErrors() != 0) return Verdict::Corrected;
  return own;
}

std::string LargePagesNote(const RunReport& report) {
  if (!report.askedLargePages || report.largePagesMb != 0) return "";
  return "No large pages could be had: the memory was tested on normal pages.\n";
}

std::string ReportJson(const std::string& version, const CliOptions& options,
                       const RunReport& report, const platform::LocalTime& updated) {
  std::string records = "[";
  for (const ReportedError& reported : report.records) {
    const LocatedError& located = reported.located;
    const MemTestError& record = located.error;
    if (records.size() > 1) records += ",";
    JsonObject object;
    object.Add("first", Hex(record.first))
        .Add("second", Hex(record.second))
        .Add("xor", Hex(record.first ^ record.second))
        .Add("worker", record.worker)
        .Add("offset", HexAddress(record.index * sizeof(std::uint64_t)))
        .Add("buffer", BufferName(record.suspect));
    if (located.physicalA) object.Add("physicalA", HexAddress(*located.physicalA));
    if (located.physicalB) object.Add("physicalB", HexAddress(*located.physicalB));
    if (const HammerCause& cause = record.hammer; cause.aggressorCount != 0) {
      object.Add("expected", Hex(record.second))
          .Add("found", Hex(record.first))
          .Add("pattern", PatternName(cause.pattern))
          .AddRaw("aggressors", AggressorsJson(cause))
          .Add("aggressorsAre", cause.physical ? "physical" : "offsets");
      if (cause.bank >= 0) {
        object.Add("bank", static_cast<std::uint64_t>(cause.bank))
            .Add("row", static_cast<std::uint64_t>(cause.row));
      }
    }
    if (record.located) AddProcessor(object, record.processor);
    if (record.writtenLocated) {
      object.Add("writtenOnCpu", record.writtenOn.cpu).Add("writtenOnCore", record.writtenOn.core);
    }
    object.Add("time", reported.moment.time)
        .Add("elapsedMs", reported.moment.elapsedMs)
        .AddRaw("temperatures", ReadingsJson(reported.temperatures));
    records += object.Text();
  }
  records += "]";

  JsonObject object;
  object.Add("version", version)
      .Add("memoryMb", options.memoryMb)
      .Add("availableMb", report.availableMb)
      .Add("method", MethodName(options.methodIndex))
      .Add("threads", options.threads)
      .Add("priority", PriorityName(options.priorityIndex))
      .AddBool("highMemory", options.highMemory)
      .Add("delayMs", options.delayMs)
      .Add("errorsLimit", options.errorsLimit)
      .Add("timeLimitSeconds", options.timeLimitSeconds)
      .Add("cyclesLimit", options.cycles)
      .Add("log", options.logPath)
      .Add("start", IsoTime(report.start))
      .Add("finish", report.finished ? IsoTime(report.finish) : "")
      .Add("state", report.finished ? "finished" : "running")
      .Add("updated", IsoTime(updated))
      .Add("workersAsked", report.workersAsked)
      .Add("workersStarted", report.workersStarted)
      .Add("largePagesMb", report.largePagesMb)
      .Add("lockedMb", report.lockedMb)
      .Add("errorsFound", report.errorsFound)
      .Add("cycles", static_cast<std::uint64_t>(report.cycles))
      .AddFixed("checkedPercent", report.checkedPercent)
      .Add("stopReason", report.stopReason)
      .Add("failMask", Hex(report.failMask))
      .Add("lostRecords", report.lostRecords)
      .Add("elapsedMs", report.elapsedMs)
      .AddRaw("errorsByMinute", CountsJson(report.timeline.byMinute()))
      .AddRaw("errorsByWorker", CountsJson(report.timeline.byWorker()))
      .AddRaw("errors", records)
      .AddRaw("diagnosis", DiagnosisJson(report))
      .AddRaw("hardwareErrors", HardwareJson(report.hardware))
      .AddRaw("processors", ProcessorsJson(report.processors))
      .AddRaw("workers", WorkersJson(report.workerPages));
  if (report.hammer) object.AddRaw("hammer", HammerJson(*report.hammer));
  object.Add("temperatureSource", report.temperatures.source())
      .Add("temperatureNote", report.temperatures.note())
      .AddRaw("temperatures", TemperaturesJson(report.temperatures));
  return object.Text() + "\n";
}
