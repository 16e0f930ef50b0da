#pragma once
// Lists of processor numbers as Linux writes them and as --cpus takes them: numbers and
// ranges separated by commas, "0,2,8-11".

#include <cstdint>
#include <string>
#include <vector>

// Appends the numbers of `text` to `cpus` in the order written. False on anything else:
// an empty item, a sign, a range whose end lies below its start, a number above 65535.
// A final newline is allowed, as the system's files end in one.
bool ParseCpuList(const std::string& text, std::vector<std::uint32_t>& cpus);
