#include "cli/summary_text.h"

#include "diag/format.h"
#include "diag/text.h"
#include "record/record_json.h"
#include "record/record_text.h"
#include "resources/string_ids.h"

namespace {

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

// "Temperatures (hwmon): 0-0050 38.5 to 86.25 C, 0-0051 no reading", or why there are none.
std::string TemperatureSummary(const TemperatureRecord& temperatures) {
  if (temperatures.source() == "none") {
    return "Temperatures: none can be read (" + temperatures.note() + ")\n";
  }
  std::string text = "Temperatures (" + temperatures.source() + "):";
  for (const SensorHistory& history : temperatures.sensors()) {
    text += (text.back() == ':' ? " " : ", ") + ShownText(history.sensor.name);
    text += history.min
                ? " " + CelsiusText(*history.min) + " to " + CelsiusText(*history.max) + " C"
                : " no reading";
  }
  return text + "\n";
}

// The line of a record without its moment: where it is, its bits, the two words read,
// and the suspect buffer or the rows hammered.
std::string PlaceText(std::uint32_t number, const LocatedError& located) {
  const MemTestError& error = located.error;
  const HammerCause& cause = error.hammer;
  if (cause.aggressorCount != 0) {
    std::string line = Format(
        "Error %u: worker %u, offset %s, bits %p, expected %p, found %p, %s, aggressors %s %s",
        number, error.worker, HexAddress(error.index * sizeof(std::uint64_t)).c_str(),
        error.first ^ error.second, error.second, error.first, PatternName(cause.pattern),
        cause.physical ? "(physical)" : "(offsets in 2 MiB pages)", AggressorsText(cause).c_str());
    const auto physical = error.suspect == MemTestBuffer::A ? located.physicalA : located.physicalB;
    if (physical) line += ", physical " + HexAddress(*physical);
    if (cause.bank >= 0)
      line += Format(", bank %d, row %lld", cause.bank, static_cast<long long>(cause.row));
    return line;
  }
  std::string line =
      Format("Error %u: worker %u, offset %s, bits %p, A %p, B %p, suspect %s", number,
             error.worker, HexAddress(error.index * sizeof(std::uint64_t)).c_str(),
             error.first ^ error.second, error.first, error.second, BufferName(error.suspect));
  if (located.physicalA) line += ", physical A " + HexAddress(*located.physicalA);
  if (located.physicalB) line += ", physical B " + HexAddress(*located.physicalB);
  if (error.located) line += ", cpu " + std::to_string(error.processor.cpu);
  if (error.writtenLocated) line += ", written on cpu " + std::to_string(error.writtenOn.cpu);
  return line;
}

// The result, the system's reports and, when there were errors, the diagnosis.
std::string ResultText(const RunRecord& record) {
  const reports::HardwareTally& hardware = record.hardware;
  std::string text = Format(ResolveFormat(TextId(string_id::kResult)).c_str(),
                            record.stopReason.c_str(), static_cast<int>(record.errorsFound),
                            static_cast<int>(record.cycles), record.checkedPercent) +
                     "\n" +
                     SystemReportsText(hardware.source, hardware.note, hardware.memoryCorrected,
                                       hardware.memoryUncorrected, hardware.otherHardware) +
                     "\n";
  if (record.hammer) text += HammerSummary(*record.hammer);
  const ErrorDiagnosis& diagnosis = record.diagnosis;
  const Verdict verdict = RunVerdict(record);
  if (verdict == Verdict::None) return text;
  if (verdict == Verdict::Corrected) {
    text += "Verdict: corrected (memory errors the system reported: " +
            CountText(record.hardware.memoryErrors()) + ")\n";
    text += std::string(VerdictAdvice(verdict)) + "\n";
    std::string dimms;
    for (const reports::DimmErrors& dimm : record.hardware.byDimm) {
      dimms += (dimms.empty() ? "" : ", ") + ShownText(DimmName(dimm.label, dimm.location));
    }
    if (!dimms.empty()) text += "Named: " + dimms + "\n";
    return text;
  }
  // A core's errors are not the module's: no advice for it, and no pages to give up.
  const bool core = record.bound.bound() == Bound::Core;
  text += std::string("Verdict: ") + VerdictName(diagnosis.verdict()) +
          " (failing words: " + std::to_string(diagnosis.words()) + ")\n";
  if (!core) text += RunAdvice(record) + "\n";
  text += BoundText(record.bound);
  text += "Failing bits: " + CountsText("bit", diagnosis.bits()) + "\n";
  text += "Byte lanes: " + CountsText("lane", diagnosis.byteLanes()) + "\n";
  const std::string memmap = diagnosis.MemmapParameters();
  if (!memmap.empty() && !core) text += "Exclude with: " + memmap + "\n";
  return text;
}

}  // namespace

std::string SummaryText(const RunRecord& record) {
  return ResultText(record) + TemperatureSummary(record.temperatures);
}

std::string ErrorLine(std::uint32_t number, const RecordedError& recorded) {
  return PlaceText(number, recorded.located) +
         Format(", time %s (+%llu ms)", recorded.moment.time.c_str(),
                static_cast<unsigned long long>(recorded.moment.elapsedMs));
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

std::string LargePagesNote(const RunRecord& record) {
  if (!record.askedLargePages || record.largePagesMb != 0) return "";
  return "No large pages could be had: the memory was tested on normal pages.\n";
}

std::string HardwareLine(const reports::HardwareErrorReport& report) {
  const char* const kinds[] = {"corrected memory error", "uncorrected memory error",
                               "other hardware error"};
  std::string line = "Hardware: " + CountText(report.count) + " " +
                     kinds[static_cast<int>(report.kind)] + (report.count == 1 ? "" : "s");
  const std::string dimm = ShownText(DimmName(report.label, report.location));
  if (!dimm.empty()) line += " on " + dimm;
  return line;
}
