#pragma once
// Dialogs from the language module's templates, never trusted: a template the module does
// not hand out (see LanguageModule::DialogTemplate), or one the system will not create,
// gives way to the program's own, so a broken module can neither bring the program down
// in the system's parser nor keep a usable window from appearing. The module's texts and
// list entries are still used with the program's template.
//
// Threadsafety: user-interface thread only.

#include <windows.h>

#include "shell/framework/dialog.h"

// Creates `dialog` modeless from template `templateId` of the language module, or of the
// program itself when the module hands out none or it cannot be created. Null when
// neither template can be created.
HWND CreateModuleDialog(CDialog& dialog, int templateId, HWND parent);

// Shows `dialog` modally in the same way; -1 when neither template can be created.
INT_PTR ShowModuleDialog(CDialog& dialog, int templateId, HWND owner);

// Fills the lists of `dialog` from dialog-init data `id` of the language module when it
// hands it out (see LanguageModule::ListEntries), else of the program itself; see
// ExecuteDlgInit.
bool ExecuteModuleDlgInit(HWND dialog, int id);
