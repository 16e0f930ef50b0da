#pragma once
// A run's record as one JSON object: the program's version, the run's settings and its
// result, or its figures so far. The report page is made from this same value, and the
// record's files are its text.
//
// Threadsafety: pure functions, any thread.

#include "json/json_value.h"
#include "platform/local_time.h"
#include "record/run_record.h"

// The object of `record`, written at `updated`; a run still going has an empty finish
// time and stop reason.
JsonValue RecordJson(const RunRecord& record, const platform::LocalTime& updated);

// Its text, as the record's files hold it: one line.
std::string RecordJsonText(const JsonValue& json);

// "A", "B" or "?": the buffer a record suspects, as the JSON names it.
const char* BufferName(MemTestBuffer buffer);

// "double-sided" or "many-sided".
const char* PatternName(HammerPattern pattern);

// "0x7f 0x1c0": the aggressors of a row hammer record, as the printed line lists them.
std::string AggressorsText(const HammerCause& cause);
