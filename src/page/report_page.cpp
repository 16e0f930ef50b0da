/*
 * Builds a self-contained HTML page from the JSON result of a run. Gather reads, once, the moments
 * of the listed errors and the run's length. The sections are then joined in a fixed order:
 * verdict, settings and figures, error plots, where the errors are, temperatures, system reports,
 * exclusion lines and the error table. Every text taken from the JSON passes through Html, which
 * escapes it and cuts it to a byte limit with a count of what was cut, and every list is capped,
 * so the page stays small whatever the JSON holds. All plots share Frame, X and Y, so their x axes
 * all run from 0 to Run::lengthMs.
 */
#include "page/report_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "diag/format.h"
#include "record/record_text.h"
#include "record/run_clock.h"
#include "record/run_record.h"
#include "reports/saturating_count.h"

namespace {

// Plot geometry in SVG units: the plot area starts kLeft from the left and kTop from the top. The
// viewBox adds 30 units to the right and below for the labels.
constexpr double kPlotWidth = 760, kPlotHeight = 180, kLeft = 50, kTop = 10;
// The most points a temperature line keeps after LineIndices thins it.
constexpr std::size_t kMaxPointsPerLine = 1500;
// The most bars PerIntervalPlot draws for runs binned by minutes.
constexpr std::size_t kMaxBars = 200;
// The most rows shown in the error table.
constexpr std::size_t kMaxRows = 100;
// What the page shows of the run's lists and texts, however many and long the JSON's are,
// so that it stays a few MB at most: sensors drawn, readings per record, rows per table,
// bytes of a name or figure and of a long text (advice, notes, exclusion lines).
constexpr std::size_t kMaxSensors = 32;
constexpr std::size_t kMaxReadings = 8;
constexpr std::size_t kMaxBarRows = 64;
constexpr std::size_t kMaxShownBytes = 160;
constexpr std::size_t kMaxLongText = 8192;
// About a thousand years in milliseconds, roughly 3.2e13. Moments from the JSON are clamped to
// this value before they become x positions or whole seconds.
constexpr double kLongestMs = 1000.0 * 3600 * 24 * 366 * 1000;
// Sensor colours, reused in turn when there are more than eight sensors.
constexpr const char* kColours[] = {"#1f77b4", "#2ca02c", "#9467bd", "#8c564b",
                                    "#e377c2", "#17becf", "#bcbd22", "#7f7f7f"};

// "... and 3 more".
std::string More(std::uint64_t count, const char* what) {
  // The `what` word follows a space only when it is non-empty: More(3, "bytes") gives "... and 3
  // more bytes", and More(5, "") gives "... and 5 more".
  return "... and " + CountText(count) + " more" + (*what != '\0' ? std::string(" ") + what : "");
}

// A text the run's JSON holds, safe inside HTML text and attributes, its first `most`
// bytes at most (`cut` more were cut before): control characters and bytes that are no
// UTF-8 escaped as the terminal shows them, markup characters as entities.
std::string Html(std::string_view text, std::size_t most = kMaxShownBytes, std::uint64_t cut = 0) {
  std::string html;
  std::string_view kept = text.substr(0, most);
  // Cut at the start of a character.
  if (kept.size() < text.size()) {
    while (!kept.empty() && (static_cast<unsigned char>(text[kept.size()]) & 0xC0) == 0x80) {
      kept.remove_suffix(1);
    }
  }
  // ShownText escapes control characters and bytes that are not UTF-8 first, and the markup
  // characters of its output are then replaced by entities.
  for (const char c : ShownText(kept)) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        html += c;
    }
  }
  // Adds the bytes cut here to those cut when the JSON was read, saturating so that a huge `cut`
  // cannot wrap.
  const std::uint64_t more = reports::SaturatingAdd(text.size() - kept.size(), cut);
  return more == 0 ? html : html + " " + More(more, "bytes");
}

// A string or number of the JSON as Html shows it.
std::string Shown(const JsonValue& value, std::size_t most = kMaxShownBytes) {
  return Html(value.Text(), most, value.cut);
}

// A name of the JSON to count by: its first kMaxShownBytes bytes, so that a table's keys
// take little memory whatever the names.
std::string Key(const JsonValue& value) {
  const std::string& text = value.Text();
  // Longer or already-cut names become their first kMaxShownBytes bytes plus "...", so two long
  // names with the same start count as one key.
  return text.size() <= kMaxShownBytes && value.cut == 0 ? text
                                                         : text.substr(0, kMaxShownBytes) + "...";
}

// A count as written, all 64 bits of it; 0 for anything but a whole number.
std::uint64_t Count(const JsonValue& value) {
  std::uint64_t count = 0;
  const std::string& text = value.Text();
  // Only a JSON number whose whole text parses as an unsigned 64-bit integer counts. "12.5", "-1"
  // and "1e3" give 0, and so does "18446744073709551616", which is out of range.
  if (value.kind != JsonValue::Kind::Number) return 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), count);
  return fault == std::errc{} && end == text.data() + text.size() ? count : 0;
}

// "02:05:09" from milliseconds.
std::string Elapsed(double ms) {
  // Clamped to between 0 and kLongestMs before conversion, so a negative or huge value still gives
  // a valid time.
  return ElapsedText(static_cast<std::int64_t>(std::clamp(ms, 0.0, kLongestMs) / 1000));
}

std::string Number(double value) {
  // Two decimals, with trailing zeros and then a bare point removed: 25.50 becomes "25.5", and
  // 100.00 becomes "100".
  std::string text = Format("%.2f", value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// A listed error's moment, in milliseconds, and its time member as obtained from the JSON given to
// Gather.
struct Record {
  double ms;
  const JsonValue* time;
};

// What the page draws, gathered from the JSON once.
struct Run {
  // A reference to the JSON; the JSON must outlive the Run, as must the pointers in records.
  const JsonValue& json;
  std::vector<Record> records;  // those listed, with their moments
  std::uint64_t errors = 0;
  double lengthMs = 1000;  // the run's length so far, at least a second
};

Run Gather(const JsonValue& json) {
  // Moments as the JSON gives them, within a thousand years of the start.
  const auto moment = [](double ms) { return std::clamp(ms, 0.0, kLongestMs); };
  // The run's length starts at its elapsed time, at least 1000 ms. It then grows to the latest
  // error moment and to each sensor's last reading, so every mark fits on the x axis and X never
  // divides by zero.
  Run run{json, {}, Count(json["errorsFound"]), std::max(moment(json["elapsedMs"].number), 1000.0)};
  for (const JsonValue& record : json["errors"].items) {
    run.records.push_back({moment(record["elapsedMs"].number), &record["time"]});
    run.lengthMs = std::max(run.lengthMs, run.records.back().ms);
  }
  for (const JsonValue& sensor : json["temperatures"].items) {
    const auto& series = sensor["series"].items;
    // Only each series' last entry is looked at, and only when it is a [second, value] pair; its
    // seconds become milliseconds.
    if (!series.empty() && series.back().items.size() == 2) {
      run.lengthMs = std::max(run.lengthMs, moment(series.back().items[0].number * 1000));
    }
  }
  return run;
}

double X(const Run& run, double ms) {
  // Maps a moment to an x position, clamped to the plot. With lengthMs 60,000, a moment of 15,000
  // ms gives 50 + 760 × 0.25 = 240.
  return kLeft + kPlotWidth * std::clamp(ms / run.lengthMs, 0.0, 1.0);
}

// An SVG plot's frame: the axes, five time ticks along the bottom and the y labels.
std::string Frame(const Run& run, const std::string& id, const std::string& label, double low,
                  double high, const std::string& unit) {
  // The viewBox is 840 by 220 units, and the label is escaped because it becomes an attribute
  // value.
  std::string svg =
      Format("<svg id=\"%s\" class=\"plot\" viewBox=\"0 0 %d %d\" role=\"img\" aria-label=\"%s\">",
             id.c_str(), static_cast<int>(kLeft + kPlotWidth + 30),
             static_cast<int>(kTop + kPlotHeight + 30), Html(label).c_str());
  svg += Format("<path class=\"axis\" d=\"M%g %gV%gH%g\"/>", kLeft, kTop, kTop + kPlotHeight,
                kLeft + kPlotWidth);
  for (int tick = 0; tick <= 4; ++tick) {
    // Ticks fall at 0, a quarter, a half, three quarters and the whole length.
    const double ms = run.lengthMs * tick / 4;
    svg += Format("<text class=\"tick\" x=\"%g\" y=\"%g\" text-anchor=\"middle\">%s</text>",
                  X(run, ms), kTop + kPlotHeight + 16, Elapsed(ms).c_str());
  }
  svg += Format("<text class=\"tick\" x=\"%g\" y=\"%g\" text-anchor=\"end\">%s%s</text>", kLeft - 4,
                kTop + kPlotHeight, Number(low).c_str(), unit.c_str());
  svg += Format("<text class=\"tick\" x=\"%g\" y=\"%g\" text-anchor=\"end\">%s%s</text>", kLeft - 4,
                kTop + 10, Number(high).c_str(), unit.c_str());
  return svg;
}

double Y(double value, double low, double high) {
  // Inverted because SVG y grows downward: `low` maps to 190 and `high` to 10. The 1e-9 floor
  // keeps the division defined when low equals high.
  return kTop + kPlotHeight * (1 - (value - low) / std::max(high - low, 1e-9));
}

// One mark per error listed at a distinct moment, at most kMaxMarks; none when the errors
// are more than that or than those listed: the aggregated plots tell them.
bool MarksEach(const Run& run) {
  // records.size() == errors holds when every error found is listed.
  return run.records.size() == run.errors && run.errors <= kMaxMarks;
}

// Vertical marks at the errors' moments over a plot; their titles tell the time.
std::string ErrorMarks(const Run& run) {
  if (!MarksEach(run)) return "";
  std::string marks;
  for (const Record& record : run.records) {
    marks += Format(
        "<line class=\"error-mark\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%g\" y2=\"%g\"><title>error at "
        "%s (%s)</title></line>",
        X(run, record.ms), X(run, record.ms), kTop, kTop + kPlotHeight, Shown(*record.time).c_str(),
        Elapsed(record.ms).c_str());
  }
  return marks;
}

// Keys are minute numbers as text. strtoull reads their leading digits, so "3" and "03" add into
// minute 3, and a key with no digits counts as minute 0.
std::map<std::uint64_t, std::uint64_t> ByMinute(const JsonValue& json) {
  std::map<std::uint64_t, std::uint64_t> minutes;
  for (const auto& [minute, count] : json["errorsByMinute"].members) {
    minutes[std::strtoull(minute.c_str(), nullptr, 10)] += Count(count);
  }
  return minutes;
}

std::string CumulativePlot(const Run& run) {
  std::string svg = Frame(run, "errors-cumulative", "errors found, cumulative", 0,
                          static_cast<double>(std::max<std::uint64_t>(run.errors, 1)), "");
  // Exact when every error is listed, else by the minute.
  std::vector<std::pair<double, std::uint64_t>> steps;
  // When every error is listed, the i-th record raises the total to i + 1 at its moment. Otherwise
  // each minute's count is added at the start of that minute (minute × 60,000 ms) as a running
  // total.
  if (run.records.size() == run.errors) {
    for (std::size_t i = 0; i < run.records.size(); ++i)
      steps.emplace_back(run.records[i].ms, i + 1);
  } else {
    std::uint64_t total = 0;
    for (const auto& [minute, count] : ByMinute(run.json)) {
      steps.emplace_back(static_cast<double>(minute) * 60'000, total += count);
    }
  }
  const double top = static_cast<double>(std::max<std::uint64_t>(run.errors, 1));
  // The path is a staircase starting at zero: a horizontal line to each moment, a vertical line to
  // the new total, and then flat to the run's end.
  std::string path = Format("M%g %g", kLeft, Y(0, 0, top));
  for (const auto& [ms, total] : steps) {
    path += Format("H%.1fV%.1f", X(run, ms), Y(static_cast<double>(total), 0, top));
  }
  path += Format("H%.1f", X(run, run.lengthMs));
  svg += "<path class=\"cumulative\" d=\"" + path + "\"/>" + ErrorMarks(run) + "</svg>";
  return svg;
}

// "second", "5 seconds", "minute", "10 minutes".
std::string IntervalName(std::uint64_t seconds) {
  if (seconds % 60 != 0) {
    return seconds == 1 ? std::string("second") : std::to_string(seconds) + " seconds";
  }
  return seconds == 60 ? std::string("minute") : std::to_string(seconds / 60) + " minutes";
}

// The errors per interval, the interval chosen from the run's length: a run under two
// minutes whose every error is listed by the second (or by 2 to 30 seconds, for at most
// kMaxShortBars bars), a run under two hours by the minute, a longer one per 10 minutes
// (or more, so that there are never more than kMaxBars bars).
std::string PerIntervalPlot(const Run& run) {
  constexpr std::size_t kMaxShortBars = 60;
  // The run's whole seconds plus one, so 75,400 ms gives 76.
  const auto seconds = static_cast<std::uint64_t>(run.lengthMs / 1000) + 1;
  std::uint64_t binSeconds = 0;
  std::vector<std::uint64_t> bins;
  if (seconds < 120 && run.records.size() == run.errors) {
    // Picks the smallest width that gives at most 60 bars. For 76 seconds, 1 s would give 77 bars
    // and 2 s gives 39, so bars are 2 seconds wide. Under 120 seconds, 30 s always fits.
    for (const std::uint64_t step : {1, 2, 5, 10, 15, 30}) {
      binSeconds = step;
      if (seconds / step + 1 <= kMaxShortBars) break;
    }
    bins.assign(seconds / binSeconds + 1, 0);
    for (const Record& record : run.records) {
      const auto bin = static_cast<std::uint64_t>(record.ms / 1000) / binSeconds;
      // A moment past the last bin is counted in the last bin.
      ++bins[std::min<std::uint64_t>(bin, bins.size() - 1)];
    }
  } else {
    const auto minutes = seconds / 60 + 1;
    // One-minute bins under 120 minutes, ten-minute bins otherwise, doubled until there are at
    // most kMaxBars bars. A 48-hour run has 2,881 minutes, which gives 289 bars at 10 minutes and
    // 145 at 20.
    std::uint64_t binMinutes = minutes < 120 ? 1 : 10;
    while (minutes / binMinutes + 1 > kMaxBars) binMinutes *= 2;
    binSeconds = binMinutes * 60;
    bins.assign(minutes / binMinutes + 1, 0);
    for (const auto& [minute, count] : ByMinute(run.json))
      bins[std::min(minute / binMinutes, bins.size() - 1)] += count;
  }
  // `bins` always holds at least one bin. The floor of 1 keeps Y's range non-zero when every bin
  // is empty.
  const std::uint64_t most =
      std::max<std::uint64_t>(*std::max_element(bins.begin(), bins.end()), 1);
  std::string svg =
      "<h3>Errors per " + IntervalName(binSeconds) + "</h3>" +
      Frame(run, "errors-per-interval", "errors per interval", 0, static_cast<double>(most), "");
  const double binMs = static_cast<double>(binSeconds) * 1000;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    // Empty bins draw nothing. Each bar spans its bin minus one unit of gap, and is at least one
    // unit wide.
    if (bins[i] == 0) continue;
    const double from = X(run, static_cast<double>(i) * binMs);
    const double to = X(run, static_cast<double>(i + 1) * binMs);
    const double y = Y(static_cast<double>(bins[i]), 0, static_cast<double>(most));
    svg += Format(
        "<rect class=\"bar\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\">"
        "<title>%llu errors from %s</title></rect>",
        from, y, std::max(to - from - 1, 1.0), kTop + kPlotHeight - y,
        static_cast<unsigned long long>(bins[i]), Elapsed(static_cast<double>(i) * binMs).c_str());
  }
  return svg + "</svg>";
}

// A table of counts by name, each with a bar of its share.
std::string BarTable(const std::string& id, const std::string& caption,
                     const std::vector<std::pair<std::string, std::uint64_t>>& counts) {
  if (counts.empty()) return "";
  // Starting at 1 keeps the share defined when every count is 0; such bars are drawn at 0%.
  std::uint64_t most = 1;
  for (const auto& [name, count] : counts) most = std::max(most, count);
  std::string html =
      "<table id=\"" + id + "\" class=\"bars\"><caption>" + Html(caption) + "</caption>";
  for (std::size_t i = 0; i < counts.size() && i < kMaxBarRows; ++i) {
    const auto& [name, count] = counts[i];
    html += Format(
        "<tr><th>%s</th><td>%s</td><td class=\"share\"><span style=\"width:%.0f%%\">"
        "</span></td></tr>",
        Html(name).c_str(), CountText(count).c_str(),
        100.0 * static_cast<double>(count) / static_cast<double>(most));
  }
  // Names beyond kMaxBarRows are only counted in one closing row.
  if (counts.size() > kMaxBarRows) {
    html += "<tr><th>" + More(counts.size() - kMaxBarRows, "") + "</th><td></td><td></td></tr>";
  }
  return html + "</table>";
}

// Counts of a member of the listed records ("buffer", "cpu"), by its value.
std::vector<std::pair<std::string, std::uint64_t>> RecordCounts(const JsonValue& json,
                                                                const std::string& member,
                                                                const std::string& prefix) {
  // std::map orders the values by their text, so "10" comes before "9". Values with the same Key
  // merge into one row.
  std::map<std::string, std::uint64_t> counts;
  for (const JsonValue& record : json["errors"].items) {
    const JsonValue& value = record[member];
    if (!value.IsNull()) ++counts[prefix + Key(value)];
  }
  return {counts.begin(), counts.end()};
}

// "A", "B", or in words where the record could not tell which buffer was wrong.
std::string BufferText(const std::string& buffer) {
  // "?" is how a record marks a buffer it could not tell.
  return buffer == "?" ? "not known" : buffer;
}

std::vector<std::pair<std::string, std::uint64_t>> BufferCounts(const JsonValue& json) {
  std::vector<std::pair<std::string, std::uint64_t>> counts = RecordCounts(json, "buffer", "");
  for (auto& [name, count] : counts) name = "buffer " + BufferText(name);
  return counts;
}

// The errors of each processor that had any, from the run's list of its processors.
std::vector<std::pair<std::string, std::uint64_t>> ProcessorCounts(const JsonValue& json) {
  std::vector<std::pair<std::string, std::uint64_t>> counts;
  for (const JsonValue& processor : json["processors"].items) {
    // Processors with no errors, or whose count is not a whole number, are left out.
    if (Count(processor["errors"]) == 0) continue;
    counts.emplace_back(
        "processor " + Key(processor["cpu"]) + " (core " + Key(processor["core"]) + ")",
        Count(processor["errors"]));
  }
  return counts;
}

std::string WhereSection(const Run& run) {
  // The section appears when the test found errors or when the system reported DIMM errors.
  if (run.errors == 0 && run.json["hardwareErrors"]["byDimm"].items.empty()) return "";
  std::vector<std::pair<std::string, std::uint64_t>> workers, dimms;
  for (const auto& [worker, count] : run.json["errorsByWorker"].members) {
    // Worker names are member keys rather than values, so they are cut here instead of by Key.
    workers.emplace_back("worker " + worker.substr(0, kMaxShownBytes), Count(count));
  }
  for (const JsonValue& dimm : run.json["hardwareErrors"]["byDimm"].items) {
    dimms.emplace_back(
        DimmName(Key(dimm["label"]), Key(dimm["location"])),
        reports::SaturatingAdd(Count(dimm["corrected"]), Count(dimm["uncorrected"])));
  }
  // Buffer counts come only from listed records, so the caption says so when fewer are listed than
  // were found.
  const bool partial = run.records.size() < run.errors;
  return "<section><h2>Where the errors are</h2>" +
         BarTable("by-worker", "Errors per worker", workers) +
         BarTable("by-processor", "Errors per processor", ProcessorCounts(run.json)) +
         BarTable("by-buffer",
                  partial ? "Errors per buffer (of those listed)" : "Errors per buffer",
                  BufferCounts(run.json)) +
         BarTable("by-dimm", "Memory errors the system reported per DIMM", dimms) + "</section>";
}

// The points of a temperature series the line goes through: every one, or of a longer
// series each group's lowest and highest in their order, so no peak is thinned away and
// there are at most kMaxPointsPerLine.
std::vector<std::size_t> LineIndices(const std::vector<JsonValue>& series) {
  // The group size keeps the number of groups near 750 at most. 3,000 readings give groups of 5,
  // 600 groups and at most 1,200 points; 100 readings give groups of 1, which keeps every point.
  const std::size_t group = series.size() / (kMaxPointsPerLine / 2) + 1;
  std::vector<std::size_t> indices;
  for (std::size_t from = 0; from < series.size(); from += group) {
    std::size_t low = series.size(), high = series.size();
    for (std::size_t j = from; j < std::min(from + group, series.size()); ++j) {
      // Entries that are not [second, value] pairs are skipped, and a group with none adds no
      // point.
      if (series[j].items.size() != 2) continue;
      const double value = series[j].items[1].number;
      if (low == series.size() || value < series[low].items[1].number) low = j;
      if (high == series.size() || value > series[high].items[1].number) high = j;
    }
    if (low == series.size()) continue;
    // The low and the high are added in their time order. A group whose values are all equal adds
    // a single point, its first index.
    indices.push_back(std::min(low, high));
    if (low != high) indices.push_back(std::max(low, high));
  }
  return indices;
}

std::string TemperatureSection(const Run& run) {
  const JsonValue& json = run.json;
  std::string html = "<section><h2>Module temperatures</h2>";
  const auto& sensors = json["temperatures"].items;
  if (sensors.empty()) {
    const JsonValue& note = json["temperatureNote"];
    return html + "<p id=\"no-temperatures\">No module temperature could be read" +
           (note.Text().empty() ? "" : ": " + Shown(note, kMaxLongText)) + ".</p></section>";
  }
  // The y range comes from the min, max and limitMax of the drawn sensors only. With none known it
  // is 0 to 100. It is then widened by 2 degrees on each side and rounded outward, so 31.4 to 58
  // becomes 29 to 60.
  double low = 1e9, high = -1e9;
  const std::size_t drawn = std::min(sensors.size(), kMaxSensors);
  for (std::size_t i = 0; i < drawn; ++i) {
    const JsonValue& sensor = sensors[i];
    for (const char* bound : {"min", "max", "limitMax"}) {
      if (sensor[bound].IsNull()) continue;
      low = std::min(low, sensor[bound].number);
      high = std::max(high, sensor[bound].number);
    }
  }
  if (low > high) low = 0, high = 100;
  low = std::floor(low - 2);
  high = std::ceil(high + 2);
  std::string svg = Frame(run, "temperatures", "module temperatures", low, high, " \u00b0C");
  std::string legend =
      "<table id=\"sensors\"><tr><th></th><th>Sensor</th><th>Driver</th>"
      "<th>First</th><th>Min</th><th>Max</th><th>Last</th><th>Max limit</th>"
      "<th>Critical limit</th></tr>";
  std::uint64_t readingsCut = 0;
  for (std::size_t i = 0; i < drawn; ++i) {
    const JsonValue& sensor = sensors[i];
    const char* colour = kColours[i % std::size(kColours)];
    const auto& series = sensor["series"].items;
    // Counts the readings cut when the JSON was read, for drawn sensors only.
    readingsCut = reports::SaturatingAdd(readingsCut, sensor["series"].cut);
    std::string points;
    for (const std::size_t j : LineIndices(series)) {
      points += Format("%.1f,%.1f ", X(run, series[j].items[0].number * 1000),
                       Y(series[j].items[1].number, low, high));
    }
    svg += Format(
        "<polyline class=\"sensor\" stroke=\"%s\" points=\"%s\"><title>%s</title>"
        "</polyline>",
        colour, points.c_str(), Shown(sensor["sensor"]).c_str());
    // A max limit is drawn as a dashed line across the plot in the sensor's colour.
    if (!sensor["limitMax"].IsNull()) {
      const double y = Y(sensor["limitMax"].number, low, high);
      svg += Format(
          "<line class=\"limit\" stroke=\"%s\" x1=\"%g\" x2=\"%g\" y1=\"%.1f\" "
          "y2=\"%.1f\"><title>max of %s: %s \u00b0C</title></line>",
          colour, kLeft, kLeft + kPlotWidth, y, y, Shown(sensor["sensor"]).c_str(),
          Shown(sensor["limitMax"]).c_str());
    }
    legend += Format("<tr><td><span class=\"swatch\" style=\"background:%s\"></span></td>", colour);
    for (const char* member :
         {"sensor", "driver", "first", "min", "max", "last", "limitMax", "limitCrit"}) {
      const JsonValue& value = sensor[member];
      // Every column but sensor and driver gets a degree sign, and an empty value shows as "-".
      const bool degrees = std::string(member) != "sensor" && std::string(member) != "driver";
      legend +=
          "<td>" +
          (value.Text().empty() ? std::string("-") : Shown(value) + (degrees ? " \u00b0C" : "")) +
          "</td>";
    }
    legend += "</tr>";
  }
  // Sensors left undrawn plus sensors cut when the JSON was read.
  const std::uint64_t more =
      reports::SaturatingAdd(sensors.size() - drawn, json["temperatures"].cut);
  if (more != 0) legend += "<tr><td></td><td>" + More(more, "sensors") + "</td></tr>";
  std::string notes;
  if (readingsCut != 0) {
    notes = "<p class=\"note\">Not drawn: " + More(readingsCut, "readings") + ".</p>";
  }
  // What the source held beyond what was read, when it says so.
  if (!json["temperatureNote"].Text().empty()) {
    notes += "<p class=\"note\">" + Shown(json["temperatureNote"], kMaxLongText) + ".</p>";
  }
  // The error marks go into the temperature plot as well, before its svg element is closed.
  return html + svg + ErrorMarks(run) + "</svg>" + legend + "</table>" + notes +
         (run.errors != 0 ? "<p class=\"note\">Red lines mark the errors found.</p>" : "") +
         "</section>";
}

std::string SystemSection(const JsonValue& json) {
  const JsonValue& hardware = json["hardwareErrors"];
  // The sentence the companion prints, its names cut as the page cuts names and notes.
  const std::string source = hardware.IsNull() ? "none" : Key(hardware["source"]);
  const std::string& note = hardware["note"].Text();
  // A note longer than kMaxLongText, or already cut, is shortened and ends in "...". The whole
  // sentence is then limited to twice that length.
  const bool noteCut = note.size() > kMaxLongText || hardware["note"].cut != 0;
  return "<section><h2>What the system reported</h2><p id=\"system-reports\">" +
         Html(SystemReportsText(source, noteCut ? note.substr(0, kMaxLongText) + "..." : note,
                                Count(hardware["memoryCorrected"]),
                                Count(hardware["memoryUncorrected"]),
                                Count(hardware["otherHardware"])),
              2 * kMaxLongText) +
         ".</p></section>";
}

std::string ExclusionSection(const JsonValue& json) {
  const JsonValue& diagnosis = json["diagnosis"];
  if (Count(json["errorsFound"]) == 0) return "";
  std::string html = "<section><h2>Exclusion lines</h2>";
  // With no memmap text no physical address is known, so only the advice is given.
  if (diagnosis["memmap"].Text().empty()) {
    return html +
           "<p>No physical address is known (Linux tells them to root only, Windows to "
           "no program): use the verdict.</p></section>";
  }
  return html + "<p>Kernel command line:</p><pre id=\"memmap\">" +
         Shown(diagnosis["memmap"], kMaxLongText) +
         "</pre><p>GRUB <code>badram</code>:</p><pre id=\"badram\">" +
         Shown(diagnosis["badram"], kMaxLongText) + "</pre></section>";
}

// "cpu 3", or "-" where the record does not tell.
std::string ProcessorCell(const JsonValue& cpu) {
  return cpu.IsNull() ? "-" : "cpu " + Shown(cpu);
}

std::string RecordsSection(const Run& run) {
  if (run.records.empty()) return "";
  std::string html =
      "<section><h2>Errors</h2><table id=\"records\"><tr><th>#</th><th>Time</th>"
      "<th>Elapsed</th><th>Worker</th><th>Offset</th><th>Bits</th><th>Buffer</th>"
      "<th>Read on</th><th>Written on</th><th>Temperatures</th></tr>";
  const auto& records = run.json["errors"].items;
  // Rows are capped at kMaxRows and readings per row at kMaxReadings, with the rest counted in
  // "more".
  for (std::size_t i = 0; i < records.size() && i < kMaxRows; ++i) {
    const JsonValue& record = records[i];
    std::string temperatures;
    const JsonValue& readings = record["temperatures"];
    for (std::size_t j = 0; j < readings.items.size() && j < kMaxReadings; ++j) {
      if (!temperatures.empty()) temperatures += ", ";
      temperatures += Shown(readings.items[j]["sensor"]) + " " +
                      Shown(readings.items[j]["celsius"]) + " \u00b0C";
    }
    const std::uint64_t more = reports::SaturatingAdd(
        readings.items.size() - std::min(readings.items.size(), kMaxReadings), readings.cut);
    if (more != 0) temperatures += ", " + More(more, "");
    html += Format(
        "<tr><td>%zu</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td>"
        "<td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>",
        i + 1, Shown(record["time"]).c_str(), Elapsed(record["elapsedMs"].number).c_str(),
        Shown(record["worker"]).c_str(), Shown(record["offset"]).c_str(),
        Shown(record["xor"]).c_str(), Html(BufferText(Key(record["buffer"]))).c_str(),
        ProcessorCell(record["cpu"]).c_str(), ProcessorCell(record["writtenOnCpu"]).c_str(),
        temperatures.c_str());
  }
  html += "</table>";
  // Notes when fewer rows are shown than errors were found. For example, 250 errors with 300
  // listed records give "The first 100 of 250 errors."
  if (run.errors > std::min(records.size(), kMaxRows)) {
    html += Format("<p class=\"note\">The first %zu of %s errors.</p>",
                   std::min(records.size(), kMaxRows), CountText(run.errors).c_str());
  }
  return html + "</section>";
}

// Rows of a table of the JSON's members, by their caption.
std::string Rows(const JsonValue& json,
                 const std::vector<std::pair<const char*, const char*>>& rows) {
  std::string html;
  for (const auto& [caption, member] : rows) {
    html += std::string("<tr><th>") + caption + "</th><td>" + Shown(json[member]) + "</td></tr>";
  }
  return html;
}

std::string VerdictSection(const Run& run) {
  const JsonValue& json = run.json;
  const std::string verdict = json["diagnosis"]["verdict"].Text();
  const bool finished = json["state"].Text() == "finished";
  std::string headline, kind;
  // Only the verdict text "none" is a pass; any other text, even an empty one, gives a fail
  // headline.
  if (verdict == "none") {
    kind = "pass";
    headline = Format("Pass: no errors in %s cycles, %s%% of %s MB checked in %s",
                      json["cycles"].Text().c_str(), json["checkedPercent"].Text().c_str(),
                      json["memoryMb"].Text().c_str(), Elapsed(run.lengthMs).c_str());
  } else {
    kind = "fail";
    // The headline mixes raw JSON texts and is escaped as a whole by Html below.
    headline = "Fail: " + CountText(run.errors) + " errors, verdict " + verdict;
  }
  std::string html = "<section id=\"verdict\" class=\"verdict " + kind +
                     "\"><p class=\"headline\">" + Html(headline, kMaxLongText) +
                     "</p><p id=\"advice\">" + Shown(json["diagnosis"]["advice"], kMaxLongText) +
                     "</p>";
  const JsonValue& bound = json["diagnosis"]["boundTo"];
  // A binding of "none" or empty text is not shown.
  if (!bound.Text().empty() && bound.Text() != "none") {
    html += "<p id=\"bound\">Bound to: " + Shown(bound, kMaxLongText) + "</p>";
  }
  if (!finished) {
    // A record whose state is not "finished" is shown with its last update time and how far into
    // the run it got.
    html += "<p id=\"unfinished\">This run did not finish: its record was last written at " +
            Shown(json["updated"]) + ", " + Elapsed(run.lengthMs) +
            " into the run. What it found until then is shown.</p>";
  }
  return html + "</section>";
}

// The style sheet is inlined so the page needs no other file, and it has print rules that bound
// the plots' height.
constexpr char kStyle[] =
    "body{font:14px/1.4 system-ui,sans-serif;margin:1.5em auto;max-width:860px;color:#222}"
    "h1{font-size:1.5em;margin:0}h2{font-size:1.15em;border-bottom:1px solid #ccc;margin-top:1.5em}"
    "h3{font-size:1em}section{break-inside:avoid}"
    ".verdict{padding:.6em 1em;border-radius:6px;margin:1em 0}"
    ".pass{background:#e6f4ea;border:2px solid #2e7d32}.fail{background:#fdecea;border:2px solid "
    "#c62828}"
    ".headline{font-size:1.3em;font-weight:bold;margin:.2em 0}"
    "#unfinished{font-weight:bold;color:#8a4b00}"
    "table{border-collapse:collapse;margin:.5em 0}th,td{padding:2px 8px;text-align:left;"
    "vertical-align:top}tr:nth-child(even){background:#f6f6f6}caption{text-align:left;"
    "font-weight:bold}.grid{display:flex;gap:2em;flex-wrap:wrap}"
    ".share{width:200px}.share span{display:block;height:10px;background:#c62828}"
    ".plot{width:100%;height:auto;font-size:11px}.axis{stroke:#444;fill:none}"
    ".cumulative{stroke:#c62828;fill:none;stroke-width:2}.bar{fill:#c62828}"
    ".sensor{fill:none;stroke-width:2}.limit{stroke-dasharray:6 4}"
    ".error-mark{stroke:#c62828;stroke-opacity:.6}.tick{fill:#444}"
    ".swatch{display:inline-block;width:12px;height:12px}.note{color:#555}"
    "pre{background:#f3f3f3;padding:.5em;white-space:pre-wrap;word-break:break-all}"
    "#records{font-size:12px}"
    "@media print{body{margin:0;max-width:none}.plot{max-height:9cm}}";

}  // namespace

// The program name falls back to "sieveline-cli". The error plots appear only when errors were
// found, and the other sections decide for themselves whether to show.
std::string ReportPage(const JsonValue& json) {
  const Run run = Gather(json);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Sieveline "
      "memory test " +
      Shown(json["start"]) + "</title><style>" + kStyle +
      "</style></head><body><h1>Sieveline memory test</h1><p class=\"note\">" +
      (json["program"].Text().empty() ? "sieveline-cli" : Shown(json["program"])) + " " +
      Shown(json["version"]) + ", started " + Shown(json["start"]) +
      (json["finish"].Text().empty() ? "" : ", finished " + Shown(json["finish"])) + "</p>" +
      VerdictSection(run);
  html += "<section><h2>Settings and figures</h2><div class=\"grid\"><table id=\"settings\">" +
          Rows(json, {{"Memory (MB)", "memoryMb"},
                      {"Available (MB)", "availableMb"},
                      {"Method", "method"},
                      {"Threads", "threads"},
                      {"Priority", "priority"},
                      {"Delay (ms)", "delayMs"},
                      {"Errors limit", "errorsLimit"},
                      {"Time limit (s)", "timeLimitSeconds"},
                      {"Cycles limit", "cyclesLimit"}}) +
          "</table><table id=\"figures\">" +
          Rows(json, {{"Errors found", "errorsFound"},
                      {"Cycles", "cycles"},
                      {"Checked (%)", "checkedPercent"},
                      {"Workers started", "workersStarted"},
                      {"On large pages (MB)", "largePagesMb"},
                      {"Locked in RAM (MB)", "lockedMb"},
                      {"Failing bits", "failMask"},
                      {"Lost records", "lostRecords"},
                      {"Stop reason", "stopReason"},
                      {"State", "state"}}) +
          "<tr><th>Elapsed</th><td>" + Elapsed(run.lengthMs) + "</td></tr></table></div></section>";
  if (run.errors != 0) {
    html += "<section><h2>Errors over time</h2><h3>Cumulative</h3>" + CumulativePlot(run) +
            PerIntervalPlot(run) + "</section>";
  }
  html += WhereSection(run) + TemperatureSection(run) + SystemSection(json) +
          ExclusionSection(json) + RecordsSection(run) + "</body></html>\n";
  return html;
}

bool ReportPageFromJson(std::string_view json, std::string& page, std::string& error) {
  JsonValue run;
  // On failure `error` is set and `page` is left as it was.
  if (!ParseJson(json, run, error)) return false;
  // Any object with a non-empty version member is taken as a run result.
  if (run.kind != JsonValue::Kind::Object || run["version"].Text().empty()) {
    error = "not a result of sieveline-cli";
    return false;
  }
  page = ReportPage(run);
  return true;
}
