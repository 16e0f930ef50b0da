/*
 * Names methods and priorities by index, derives the run's verdict and advice, words the
 * system-reports line, and folds each drained error into the record.
 */
#include "record/run_record.h"

#include <iterator>

#include "record/record_text.h"

const char* MethodName(std::uint32_t methodIndex) {
  return methodIndex < std::size(kMethodNames) ? kMethodNames[methodIndex] : "";
}

const char* PriorityName(std::uint32_t priorityIndex) {
  return priorityIndex < std::size(kPriorityNames) ? kPriorityNames[priorityIndex] : "";
}

Verdict RunVerdict(const RunRecord& record) {
  const Verdict own = record.diagnosis.verdict();
  // System-reported memory errors lift only a None verdict to Corrected; otherwise the run's own
  // verdict stands.
  if (own == Verdict::None && record.hardware.memoryErrors() != 0) return Verdict::Corrected;
  return own;
}

std::string RunAdvice(const RunRecord& record) {
  const Verdict verdict = RunVerdict(record);
  std::string advice = VerdictAdvice(verdict);
  // The heat sentence is added only to verdicts beyond None and Corrected, and only if a sensor
  // was above its max at the first error.
  if (verdict != Verdict::None && verdict != Verdict::Corrected &&
      !record.heatAtFirstError.empty()) {
    advice += " The errors began with " + record.heatAtFirstError +
              ": cool the modules and test again before blaming them.";
  }
  return advice;
}

std::string SystemReportsText(const std::string& source, const std::string& note,
                              std::uint64_t corrected, std::uint64_t uncorrected,
                              std::uint64_t other) {
  if (source == "none") return "System reports: none can be read (" + note + ")";
  return "System reports (" + source + "): " + CountText(corrected) + " corrected and " +
         CountText(uncorrected) + " uncorrected memory errors, " + CountText(other) +
         " other hardware errors" + (note.empty() ? "" : "; " + note);
}

void AddError(RunRecord& record, std::uint32_t number, RecordedError recorded) {
  const MemTestError& error = recorded.located.error;
  // Only error number 1 sets the heat note, from the temperatures drained with it.
  if (number == 1) record.heatAtFirstError = record.temperatures.AboveMax(recorded.temperatures);
  record.diagnosis.Add(recorded.located);
  record.bound.Add(error);
  if (error.located) {
    for (ProcessorFigures& figures : record.processors) {
      // An unlocated error still counts in the diagnoses and the timeline, but in no processor.
      if (figures.processor.cpu == error.processor.cpu) ++figures.errors;
    }
  }
  record.timeline.Add(error.worker, recorded.moment.elapsedMs);
  // Beyond kMaxRecords an error is still counted; only its listing is dropped.
  if (record.records.size() < kMaxRecords) record.records.push_back(std::move(recorded));
}
