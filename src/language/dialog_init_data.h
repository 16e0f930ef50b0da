#pragma once
// Dialog-init data: the list entries a dialog's template leaves to a resource of its own
// (type 240), as records of a 16-bit control id, a 16-bit message, a 32-bit byte length
// and that many bytes of NUL-terminated text, ended by a control id of 0.
//
// Threadsafety: none needed; pure functions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>

// The messages of records that add list entries: CB_ADDSTRING, and the resource
// compiler's code for CBEM_INSERTITEM.
namespace dialog_init {
inline constexpr std::uint16_t kAddString = 0x0403;
inline constexpr std::uint16_t kInsertExtendedItem = 0x1234;
}  // namespace dialog_init

// Calls `add(control, message, text)` for each record of `data` that adds a list entry
// (kAddString or kInsertExtendedItem), in order, skipping the others. The walk never reads
// outside `data`: it stops, returning false, at a record that would run past its end or
// whose text is not terminated within its length, and at the first `add` that returns
// false; true when the end marker is reached.
bool WalkDialogInit(
    std::span<const std::uint8_t> data,
    const std::function<bool(std::uint16_t control, std::uint16_t message, const char* text)>& add);

// How many entries `data` adds to each list, by control id; nothing when its walk does
// not reach the end marker.
std::optional<std::map<std::uint16_t, std::size_t>> CountListEntries(
    std::span<const std::uint8_t> data);
