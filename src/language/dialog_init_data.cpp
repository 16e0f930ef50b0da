/*
 * Walks the records by a byte offset, checking each header and text against the bytes that remain
 * before reading them. CountListEntries tallies that walk's entries per control.
 */
#include "language/dialog_init_data.h"

#include <cstring>

namespace {

constexpr std::size_t kRecordHeader = 2 + 2 + 4;

// Records follow one another without padding: fields are read at any alignment.
std::uint32_t Read(const std::uint8_t* at, std::size_t width) {
  std::uint32_t value = 0;
  // Fields are little-endian, built from the highest byte down: bytes 34 12 give 0x1234.
  for (std::size_t i = width; i-- > 0;) value = value << 8 | at[i];
  return value;
}

}  // namespace

bool WalkDialogInit(std::span<const std::uint8_t> data,
                    const std::function<bool(std::uint16_t control, std::uint16_t message,
                                             const char* text)>& add) {
  const std::size_t size = data.size();
  std::size_t at = 0;
  for (;;) {
    // `at` moves only after a length check, so it never passes `size` and this cannot underflow.
    // Data without the 2-byte end marker returns false.
    if (size - at < 2) return false;
    const auto control = static_cast<std::uint16_t>(Read(data.data() + at, 2));
    if (control == 0) return true;
    if (size - at < kRecordHeader) return false;
    const auto message = static_cast<std::uint16_t>(Read(data.data() + at + 2, 2));
    const std::uint32_t length = Read(data.data() + at + 4, 4);
    at += kRecordHeader;
    // The length is compared against what remains, because at + length could overflow.
    if (length > size - at) return false;
    const std::uint8_t* text = data.data() + at;
    at += length;
    if (message != dialog_init::kAddString && message != dialog_init::kInsertExtendedItem) {
      continue;
    }
    // The text must hold a NUL within its length, so `add` always gets a terminated string.
    if (std::memchr(text, 0, length) == nullptr) return false;
    if (!add(control, message, reinterpret_cast<const char*>(text))) return false;
  }
}

std::optional<std::map<std::uint16_t, std::size_t>> CountListEntries(
    std::span<const std::uint8_t> data) {
  std::map<std::uint16_t, std::size_t> counts;
  const bool whole = WalkDialogInit(data, [&](std::uint16_t control, std::uint16_t, const char*) {
    ++counts[control];
    return true;
  });
  if (!whole) return std::nullopt;
  return counts;
}
