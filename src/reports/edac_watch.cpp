#include "reports/edac_watch.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "platform/posix/system_file.h"
#include "reports/saturating_count.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

// Most EDAC drivers poll their controllers once a second (edac_mc_poll_msec): an error of
// the test's last moments shows in the counters within that, and a little more.
constexpr auto kGraceDelay = std::chrono::milliseconds(1200);

// `text` without the white space around it.
std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The entries of `folder` named `prefix`, a number and `suffix` ("dimm3", "ch1_ce_count"),
// by their number.
std::vector<std::pair<unsigned, fs::path>> Numbered(const fs::path& folder, std::string_view prefix,
                                                    std::string_view suffix = {}) {
  std::vector<std::pair<unsigned, fs::path>> found;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix)) {
      continue;
    }
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - suffix.size();
    unsigned number = 0;
    const auto [stop, fault] = std::from_chars(first, last, number);
    if (fault == std::errc{} && stop == last) found.emplace_back(number, entry->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

class EdacWatch final : public IHardwareErrorWatch {
 public:
  explicit EdacWatch(fs::path root) : m_root(std::move(root)) { Poll(); }

  const char* source() const override { return "edac"; }
  std::chrono::milliseconds graceDelay() const override { return kGraceDelay; }
  std::vector<HardwareErrorReport> Poll() override;

  // The files passed over as no regular files, by their path under the root, separated
  // by ", "; empty when there are none.
  std::string PassedOver() const;

 private:
  // The start of `file`, and whether it could be read. What is not a regular file is
  // passed over, and remembered.
  std::string ReadStart(const fs::path& file, bool& readable);
  // A counter file's number: decimal digits with white space around them. Nothing when
  // the file cannot be read or holds anything else.
  std::optional<std::uint64_t> ReadCount(const fs::path& file);
  // A text file's contents without the white space around them; empty when unreadable.
  std::string ReadText(const fs::path& file);
  // How far the counter in `file` rose since the last poll: 0 the first time it is read.
  // Nothing when it cannot be read now.
  std::optional<std::uint64_t> Rise(const fs::path& file);
  void PollController(unsigned number, const fs::path& folder,
                      std::vector<HardwareErrorReport>& reports);

  const fs::path m_root;
  std::map<fs::path, std::uint64_t> m_last;  // every counter's value at the last poll
  // Per controller and kind (corrected, uncorrected), the rises during the run.
  struct Unplaced {
    std::uint64_t total = 0;     // of the controller's total
    std::uint64_t onDimms = 0;   // of its DIMMs' counters
    std::uint64_t reported = 0;  // reported as on no DIMM
    std::uint64_t madeUp = 0;    // of `total`, made up while the total could not be read
  };
  std::map<std::pair<unsigned, int>, Unplaced> m_unplaced;
  std::set<fs::path> m_passedOver;
};

std::string EdacWatch::ReadStart(const fs::path& file, bool& readable) {
  std::string text;
  const platform::SystemFileRead read = platform::ReadSystemFile(file.string(), text);
  if (read == platform::SystemFileRead::NotRegular)
    m_passedOver.insert(file.lexically_relative(m_root));
  readable = read == platform::SystemFileRead::Read;
  return text;
}

std::optional<std::uint64_t> EdacWatch::ReadCount(const fs::path& file) {
  bool readable = false;
  const std::string text = ReadStart(file, readable);
  const std::string_view digits = Trimmed(text);
  std::uint64_t value = 0;
  const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (!readable || digits.empty() || fault != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::string EdacWatch::ReadText(const fs::path& file) {
  bool readable = false;
  return std::string(Trimmed(ReadStart(file, readable)));
}

std::string EdacWatch::PassedOver() const {
  std::string list;
  for (const fs::path& file : m_passedOver) {
    if (!list.empty()) list += ", ";
    list += file.string();
  }
  return list;
}

std::optional<std::uint64_t> EdacWatch::Rise(const fs::path& file) {
  const std::optional<std::uint64_t> now = ReadCount(file);
  if (!now) return std::nullopt;
  // A counter first seen during the run (its controller loaded late, or it could not be
  // read before) holds errors from before: its value is a baseline, not news.
  const auto [last, first] = m_last.try_emplace(file, *now);
  if (first) return 0;
  const std::uint64_t before = std::exchange(last->second, *now);
  // Lower than before: reset during the run (reset_counters, or the driver reloaded), so
  // all it holds was counted since.
  return *now >= before ? *now - before : *now;
}

void EdacWatch::PollController(unsigned number, const fs::path& folder,
                               std::vector<HardwareErrorReport>& reports) {
  const std::string controller = "mc" + std::to_string(number);
  // The kernel raises a controller's total before the DIMM's counter (or the count of
  // errors it placed nowhere), so the totals are read first: a poll may then find a DIMM
  // ahead of its total, which evens out below, but never a total ahead of its DIMM, which
  // would be reported as placed nowhere and then again on the DIMM.
  const char* const totals[2][2] = {{"ce_count", "ce_noinfo_count"},
                                    {"ue_count", "ue_noinfo_count"}};
  std::optional<std::uint64_t> total[2], noInfo[2];  // corrected, uncorrected
  for (const int uncorrected : {0, 1}) {
    total[uncorrected] = Rise(folder / totals[uncorrected][0]);
    noInfo[uncorrected] = Rise(folder / totals[uncorrected][1]);
  }

  std::uint64_t onDimms[2] = {0, 0};  // corrected, uncorrected
  const auto report = [&](HardwareErrorKind kind, std::optional<std::uint64_t> count,
                          const std::string& label, const std::string& location) {
    if (count.value_or(0) == 0) return;
    std::uint64_t& sum = onDimms[kind == HardwareErrorKind::MemoryUncorrected];
    sum = SaturatingAdd(sum, *count);
    reports.push_back({kind, *count, true, label, controller + ", " + location});
  };

  const auto dimms = Numbered(folder, "dimm");
  for (const auto& [index, dimm] : dimms) {
    std::string location = ReadText(dimm / "dimm_location");
    if (location.empty()) location = "dimm" + std::to_string(index);
    const std::string label = ReadText(dimm / "dimm_label");
    report(HardwareErrorKind::MemoryCorrected, Rise(dimm / "dimm_ce_count"), label, location);
    report(HardwareErrorKind::MemoryUncorrected, Rise(dimm / "dimm_ue_count"), label, location);
  }
  // Older kernels place corrected errors on a row's channels only; kernels with dimmN/
  // may keep these too, counting the same errors again.
  if (dimms.empty()) {
    for (const auto& [row, csrow] : Numbered(folder, "csrow")) {
      for (const auto& [channel, counter] : Numbered(csrow, "ch", "_ce_count")) {
        const std::string name = "ch" + std::to_string(channel);
        report(HardwareErrorKind::MemoryCorrected, Rise(counter),
               ReadText(csrow / (name + "_dimm_label")),
               "csrow " + std::to_string(row) + " channel " + std::to_string(channel));
      }
    }
  }

  // The controller's totals count every error, those it placed on no DIMM too. Without a
  // readable total, the errors on DIMMs and those placed nowhere make it up. What no DIMM
  // holds is reckoned over the whole run, not poll by poll: a poll that finds a DIMM's
  // counter risen and the total not yet evens out at the next.
  for (const int uncorrected : {0, 1}) {
    Unplaced& unplaced = m_unplaced[{number, uncorrected}];
    unplaced.onDimms = SaturatingAdd(unplaced.onDimms, onDimms[uncorrected]);
    if (total[uncorrected]) {
      // The rise since the total was last read holds what was made up meanwhile.
      unplaced.total = SaturatingAdd(
          unplaced.total, *total[uncorrected] - std::min(*total[uncorrected], unplaced.madeUp));
      unplaced.madeUp = 0;
    } else {
      const std::uint64_t madeUp =
          SaturatingAdd(onDimms[uncorrected], noInfo[uncorrected].value_or(0));
      unplaced.total = SaturatingAdd(unplaced.total, madeUp);
      unplaced.madeUp = SaturatingAdd(unplaced.madeUp, madeUp);
    }
    // Sums that reached the limit stay there: a DIMM's errors are never taken for
    // errors placed nowhere, nor the other way round, because a sum wrapped.
    if (unplaced.total <= SaturatingAdd(unplaced.onDimms, unplaced.reported)) continue;
    const std::uint64_t count = unplaced.total - unplaced.onDimms - unplaced.reported;
    unplaced.reported = SaturatingAdd(unplaced.reported, count);
    reports.push_back(
        {uncorrected ? HardwareErrorKind::MemoryUncorrected : HardwareErrorKind::MemoryCorrected,
         count, false, "", controller});
  }
}

std::vector<HardwareErrorReport> EdacWatch::Poll() {
  std::vector<HardwareErrorReport> reports;
  for (const auto& [number, folder] : Numbered(m_root, "mc")) {
    PollController(number, folder, reports);
  }
  return reports;
}

}  // namespace

std::unique_ptr<IHardwareErrorWatch> WatchEdac(const fs::path& root, std::string& note) {
  if (Numbered(root, "mc").empty()) {
    note = "no EDAC memory controller is loaded";
    return nullptr;
  }
  auto watch = std::make_unique<EdacWatch>(root);
  const std::string passedOver = watch->PassedOver();
  if (!passedOver.empty()) note = "passed over, not regular files: " + passedOver;
  return watch;
}

// The system's own counters, natively.
std::unique_ptr<IHardwareErrorWatch> WatchHardwareErrors(std::string& note) {
  return WatchEdac("/sys/devices/system/edac/mc", note);
}

}  // namespace reports
