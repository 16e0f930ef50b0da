#include "record/record_json.h"

#include <map>

#include "diag/format.h"
#include "json/json_object.h"

namespace {

// Local time as "yyyy-mm-ddThh:mm:ss".
std::string IsoTime(const platform::LocalTime& time) {
  return Format("%04u-%02u-%02uT%02u:%02u:%02u", time.year, time.month, time.day, time.hour,
                time.minute, time.second);
}

std::string Hex(std::uint64_t value) {
  return Format("%p", value);
}

JsonValue Fraction(double share) {
  return JsonNumber(Format("%.4f", share));
}

// {"3":40,"17":2}: the counts of a map, by their key.
template <typename Key>
JsonValue CountsJson(const std::map<Key, std::uint64_t>& counts) {
  JsonObject object;
  for (const auto& [key, count] : counts) object.Add(std::to_string(key), count);
  return std::move(object).Value();
}

// {"3":40,"17":2}: the counts that are not 0, by position.
template <std::size_t N>
JsonValue CountsJson(const std::array<std::uint64_t, N>& counts) {
  JsonObject object;
  for (std::size_t i = 0; i < N; ++i) {
    if (counts[i] != 0) object.Add(std::to_string(i), counts[i]);
  }
  return std::move(object).Value();
}

JsonValue DiagnosisJson(const RunRecord& record) {
  const ErrorDiagnosis& diagnosis = record.diagnosis;
  JsonObject object;
  object.Add("verdict", VerdictName(RunVerdict(record)))
      .Add("advice", RunAdvice(record))
      .Add("words", diagnosis.words())
      .Add("bits", CountsJson(diagnosis.bits()))
      .Add("byteLanes", CountsJson(diagnosis.byteLanes()));
  if (const auto low = diagnosis.lowestOffset()) object.Add("lowestOffset", HexAddress(*low));
  if (const auto high = diagnosis.highestOffset()) object.Add("highestOffset", HexAddress(*high));
  if (const auto low = diagnosis.lowestPhysical()) {
    object.Add("lowestPhysical", HexAddress(*low))
        .Add("highestPhysical", HexAddress(*diagnosis.highestPhysical()))
        .Add("memmap", diagnosis.MemmapParameters())
        .Add("badram", diagnosis.BadRamList());
  }
  const BoundDiagnosis& bound = record.bound;
  object.Add("boundTo", BoundName(bound.bound()));
  if (bound.bound() == Bound::Core) {
    object.Add("processor", bound.processor().cpu).Add("core", bound.processor().core);
  }
  object.Add("processorsWithErrors", bound.processors()).Add("coresWithErrors", bound.cores());
  // What the verdict weighed, for the core that is the likeliest suspect, when there is one.
  const BoundEvidence evidence = bound.evidence();
  if (evidence.againstCore != 0) {
    object.Add("weighed", JsonObject()
                              .Add("processor", bound.processor().cpu)
                              .Add("core", bound.processor().core)
                              .Add("errorsAgainstIt", evidence.againstCore)
                              .Add("errorsElsewhere", evidence.elsewhere)
                              .Add("elsewhereAllowed", evidence.allowed)
                              .Add("stays", evidence.stays)
                              .Add("cyclesOnIt", evidence.cyclesOnCore)
                              .Add("cyclesElsewhere", evidence.cyclesElsewhere)
                              .Add("wordsReadFailingOnTwoCores", evidence.wordsOnTwoCores)
                              .Value());
  }
  return std::move(object).Value();
}

JsonValue HardwareJson(const reports::HardwareTally& hardware) {
  JsonValue dimms = JsonArray();
  for (const reports::DimmErrors& dimm : hardware.byDimm) {
    dimms.items.push_back(JsonObject()
                              .Add("label", dimm.label)
                              .Add("location", dimm.location)
                              .Add("corrected", dimm.corrected)
                              .Add("uncorrected", dimm.uncorrected)
                              .Value());
  }
  return JsonObject()
      .Add("source", hardware.source)
      .Add("note", hardware.note)
      .Add("memoryCorrected", hardware.memoryCorrected)
      .Add("memoryUncorrected", hardware.memoryUncorrected)
      .Add("otherHardware", hardware.otherHardware)
      .Add("byDimm", std::move(dimms))
      .AddBool("saturated", hardware.saturated())
      .Value();
}

JsonValue AggressorsJson(const HammerCause& cause) {
  JsonValue list = JsonArray();
  for (std::size_t i = 0; i < cause.aggressorCount; ++i) {
    list.items.push_back(JsonString(HexAddress(cause.aggressors[i])));
  }
  return list;
}

// The processor's members of a record or of the processors' list.
void AddProcessor(JsonObject& object, const LogicalProcessor& processor) {
  object.Add("cpu", processor.cpu)
      .Add("core", processor.core)
      .Add("package", processor.package)
      .Add("node", processor.node);
  if (processor.type != CoreType::Unknown) object.Add("coreType", CoreTypeName(processor.type));
}

JsonValue ProcessorsJson(const std::vector<ProcessorFigures>& processors) {
  JsonValue list = JsonArray();
  for (const ProcessorFigures& figures : processors) {
    JsonObject object;
    AddProcessor(object, figures.processor);
    list.items.push_back(
        std::move(object.Add("cycles", figures.cycles).Add("errors", figures.errors)).Value());
  }
  return list;
}

JsonValue HammerJson(const hammer::HammerFigures& figures) {
  JsonValue functions = JsonArray(), rowBits = JsonArray();
  for (const std::uint64_t function : figures.functions) {
    functions.items.push_back(JsonString(HexAddress(function)));
  }
  if (!figures.blind) {
    for (int bit = figures.lowestRowBit; bit < hammer::kPageBits; ++bit) {
      rowBits.items.push_back(JsonNumber(static_cast<std::uint64_t>(bit)));
    }
  }
  const hammer::MappingConfidence& confidence = figures.confidence;
  JsonValue mapping =
      JsonObject()
          .Add("source", figures.blind ? "unknown" : "timing")
          .Add("addresses", figures.addressSpace)
          .Add("functions", std::move(functions))
          .Add("rowBits", std::move(rowBits))
          .Add("note", figures.note)
          .Add("confidence", JsonObject()
                                 .Add("pairsTimed", confidence.pairsTimed)
                                 .AddFixed("fastTime", confidence.fastTime)
                                 .AddFixed("slowTime", confidence.slowTime)
                                 .AddFixed("separation", confidence.separation)
                                 .Add("slowShare", Fraction(confidence.slowShare))
                                 .Add("verifiedShare", Fraction(confidence.verifiedShare))
                                 .Value())
          .Value();
  return JsonObject()
      .Add("mapping", std::move(mapping))
      .Add("activationsPer64ms", static_cast<std::uint64_t>(figures.activationsPer64ms))
      .Add("limitShare", Fraction(figures.limitShare))
      .Add("throttledTarget", figures.throttledTarget)
      .Add("throttledPer64ms", static_cast<std::uint64_t>(figures.throttledPer64ms))
      .Value();
}

// Each worker's node and the share of its pages there, for the workers that asked for one.
JsonValue WorkersJson(const std::vector<MemTestPages>& workers) {
  JsonValue list = JsonArray();
  for (std::size_t worker = 0; worker < workers.size(); ++worker) {
    const MemTestPages& pages = workers[worker];
    if (!pages.nodeAsked) continue;
    JsonObject object;
    object.Add("worker", std::uint64_t{worker}).Add("node", pages.node);
    if (pages.shareOnNode >= 0) object.AddFixed("pagesOnNodePercent", 100 * pages.shareOnNode);
    list.items.push_back(std::move(object).Value());
  }
  return list;
}

// 41.25, or null.
JsonValue CelsiusJson(std::optional<MilliCelsius> value) {
  return value ? JsonNumber(CelsiusText(*value)) : JsonValue{};
}

JsonValue ReadingsJson(const std::vector<SensorReading>& readings) {
  JsonValue list = JsonArray();
  for (const SensorReading& reading : readings) {
    list.items.push_back(JsonObject()
                             .Add("sensor", reading.sensor)
                             .Add("celsius", JsonNumber(CelsiusText(reading.value)))
                             .Value());
  }
  return list;
}

JsonValue TemperaturesJson(const TemperatureRecord& temperatures) {
  JsonValue list = JsonArray();
  for (const SensorHistory& history : temperatures.sensors()) {
    JsonValue series = JsonArray();
    for (const auto& [second, value] : history.series) {
      series.items.push_back(
          JsonArray({JsonNumber(std::uint64_t{second}), JsonNumber(CelsiusText(value))}));
    }
    list.items.push_back(JsonObject()
                             .Add("sensor", history.sensor.name)
                             .Add("driver", history.sensor.driver)
                             .Add("limitMax", CelsiusJson(history.sensor.limitMax))
                             .Add("limitCrit", CelsiusJson(history.sensor.limitCrit))
                             .Add("first", CelsiusJson(history.first))
                             .Add("min", CelsiusJson(history.min))
                             .Add("max", CelsiusJson(history.max))
                             .Add("last", CelsiusJson(history.last))
                             .Add("seriesStepSeconds", history.seriesStepSeconds)
                             .Add("series", std::move(series))
                             .Value());
  }
  return list;
}

JsonValue RecordsJson(const std::vector<RecordedError>& records) {
  JsonValue list = JsonArray();
  for (const RecordedError& recorded : records) {
    const LocatedError& located = recorded.located;
    const MemTestError& error = located.error;
    JsonObject object;
    object.Add("first", Hex(error.first))
        .Add("second", Hex(error.second))
        .Add("xor", Hex(error.first ^ error.second))
        .Add("worker", error.worker)
        .Add("offset", HexAddress(error.index * sizeof(std::uint64_t)))
        .Add("buffer", BufferName(error.suspect));
    if (located.physicalA) object.Add("physicalA", HexAddress(*located.physicalA));
    if (located.physicalB) object.Add("physicalB", HexAddress(*located.physicalB));
    if (const HammerCause& cause = error.hammer; cause.aggressorCount != 0) {
      object.Add("expected", Hex(error.second))
          .Add("found", Hex(error.first))
          .Add("pattern", PatternName(cause.pattern))
          .Add("aggressors", AggressorsJson(cause))
          .Add("aggressorsAre", cause.physical ? "physical" : "offsets");
      if (cause.bank >= 0) {
        object.Add("bank", static_cast<std::uint64_t>(cause.bank))
            .Add("row", static_cast<std::uint64_t>(cause.row));
      }
    }
    if (error.located) AddProcessor(object, error.processor);
    if (error.writtenLocated) {
      object.Add("writtenOnCpu", error.writtenOn.cpu).Add("writtenOnCore", error.writtenOn.core);
    }
    object.Add("time", recorded.moment.time)
        .Add("elapsedMs", recorded.moment.elapsedMs)
        .Add("temperatures", ReadingsJson(recorded.temperatures));
    list.items.push_back(std::move(object).Value());
  }
  return list;
}

}  // namespace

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

const char* PatternName(HammerPattern pattern) {
  return pattern == HammerPattern::DoubleSided ? "double-sided" : "many-sided";
}

std::string AggressorsText(const HammerCause& cause) {
  std::string text;
  for (std::size_t i = 0; i < cause.aggressorCount; ++i) {
    text += (i == 0 ? "" : " ") + HexAddress(cause.aggressors[i]);
  }
  return text;
}

std::string RecordJsonText(const JsonValue& json) {
  return JsonText(json) + "\n";
}

JsonValue RecordJson(const RunRecord& record, const platform::LocalTime& updated) {
  const RunSettings& settings = record.settings;
  JsonObject object;
  object.Add("version", settings.version)
      .Add("program", settings.program)
      .Add("memoryMb", settings.memoryMb)
      .Add("availableMb", record.availableMb)
      .Add("method", settings.method)
      .Add("threads", settings.threads)
      .Add("priority", settings.priority)
      .AddBool("highMemory", settings.highMemory)
      .Add("delayMs", settings.delayMs)
      .Add("errorsLimit", settings.errorsLimit)
      .Add("timeLimitSeconds", settings.timeLimitSeconds)
      .Add("cyclesLimit", settings.cyclesLimit)
      .Add("log", settings.logPath)
      .Add("start", IsoTime(record.start))
      .Add("finish", record.finished ? IsoTime(record.finish) : "")
      .Add("state", record.finished ? "finished" : "running")
      .Add("updated", IsoTime(updated))
      .Add("workersAsked", record.workersAsked)
      .Add("workersStarted", record.workersStarted)
      .Add("largePagesMb", record.largePagesMb)
      .Add("lockedMb", record.lockedMb)
      .Add("errorsFound", record.errorsFound)
      .Add("cycles", static_cast<std::uint64_t>(record.cycles))
      .AddFixed("checkedPercent", record.checkedPercent)
      .Add("stopReason", record.stopReason)
      .Add("failMask", Hex(record.failMask))
      .Add("lostRecords", record.lostRecords)
      .Add("elapsedMs", record.elapsedMs)
      .Add("errorsByMinute", CountsJson(record.timeline.byMinute()))
      .Add("errorsByWorker", CountsJson(record.timeline.byWorker()))
      .Add("errors", RecordsJson(record.records))
      .Add("diagnosis", DiagnosisJson(record))
      .Add("hardwareErrors", HardwareJson(record.hardware))
      .Add("processors", ProcessorsJson(record.processors))
      .Add("workers", WorkersJson(record.workerPages));
  if (record.hammer) object.Add("hammer", HammerJson(*record.hammer));
  object.Add("temperatureSource", record.temperatures.source())
      .Add("temperatureNote", record.temperatures.note())
      .Add("temperatures", TemperaturesJson(record.temperatures));
  return std::move(object).Value();
}
