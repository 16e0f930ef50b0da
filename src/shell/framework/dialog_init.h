#pragma once
// The list entries of a dialog, stored as a dialog-init resource beside its template.

#include <windows.h>

#include <cstdint>
#include <span>

// The bytes of dialog-init resource `id` (type 240) of `resources`; empty when it has none.
std::span<const std::uint8_t> DlgInitResource(HINSTANCE resources, int id);

// Runs on the dialog's thread. Walks the dialog-init resource `id` (type 240) of `resources`
// for `dialog`, as the overload below walks its bytes.
bool ExecuteDlgInit(HINSTANCE resources, HWND dialog, int id);

// Walks dialog-init data `data` for `dialog` (see WalkDialogInit): message 0x0403 adds the
// text to a list (CB_ADDSTRING), 0x1234 appends it to an extended list (CBEM_INSERTITEMA,
// text only). Returns true when the end marker was reached; false for a missing resource,
// malformed data or a failed add (the entries before it stay).
bool ExecuteDlgInit(std::span<const std::uint8_t> data, HWND dialog);
