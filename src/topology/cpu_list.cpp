#include "topology/cpu_list.h"

#include <charconv>

namespace {

// Far more than any machine has, and small enough that a range cannot be a memory bomb.
constexpr std::uint32_t kHighestCpu = 65535;

bool ParseCpu(const std::string& text, std::uint32_t& cpu) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), cpu);
  return fault == std::errc{} && end == text.data() + text.size() && cpu <= kHighestCpu;
}

}  // namespace

bool ParseCpuList(const std::string& text, std::vector<std::uint32_t>& cpus) {
  std::string list = text;
  if (!list.empty() && list.back() == '\n') list.pop_back();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma - start);
    const std::size_t dash = item.find('-');
    std::uint32_t first = 0, last = 0;
    if (!ParseCpu(item.substr(0, dash), first)) return false;
    last = first;
    if (dash != std::string::npos && (!ParseCpu(item.substr(dash + 1), last) || last < first)) {
      return false;
    }
    for (std::uint32_t cpu = first; cpu <= last; ++cpu) cpus.push_back(cpu);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}
