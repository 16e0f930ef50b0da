#include "shell/framework/dialog_init.h"

// windows.h first: commctrl.h needs its types.
#include <commctrl.h>

#include "language/dialog_init_data.h"
#include "resources/resource_ids.h"

namespace {

// The list copies the text; resource data is read-only, and is only read.
bool Add(HWND dialog, WORD control, WORD message, const char* text) {
  if (message == dialog_init::kAddString) {
    return SendDlgItemMessageA(dialog, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)) >=
           0;
  }
  COMBOBOXEXITEMA item{};
  item.mask = CBEIF_TEXT;
  item.iItem = -1;
  item.pszText = const_cast<char*>(text);
  return SendDlgItemMessageA(dialog, control, CBEM_INSERTITEMA, 0,
                             reinterpret_cast<LPARAM>(&item)) >= 0;
}

}  // namespace

std::span<const std::uint8_t> DlgInitResource(HINSTANCE resources, int id) {
  const HRSRC found =
      FindResourceA(resources, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(RT_DLGINIT_TYPE));
  if (found == nullptr) return {};
  const HGLOBAL loaded = LoadResource(resources, found);
  const auto* data = static_cast<const std::uint8_t*>(loaded ? LockResource(loaded) : nullptr);
  if (data == nullptr) return {};
  return {data, SizeofResource(resources, found)};
}

bool ExecuteDlgInit(HINSTANCE resources, HWND dialog, int id) {
  const std::span<const std::uint8_t> data = DlgInitResource(resources, id);
  return !data.empty() && ExecuteDlgInit(data, dialog);
}

bool ExecuteDlgInit(std::span<const std::uint8_t> data, HWND dialog) {
  return WalkDialogInit(data,
                        [dialog](std::uint16_t control, std::uint16_t message, const char* text) {
                          return Add(dialog, control, message, text);
                        });
}
