#pragma once
// Dialogs from the language module's templates, never trusted: a template that is not
// whole, that the program cannot drive, or that the system will not create, gives way to
// the program's own, so a broken module can neither bring the program down in the
// system's parser nor keep a usable window from appearing. The module's texts and list
// entries are still used with the program's template.
//
// Threadsafety: user-interface thread only.

#include <windows.h>

#include "shell/framework/dialog.h"

// Creates `dialog` modeless from template `templateId` of the language module, or of the
// program itself when the module has none that is whole, none the program can drive (see
// ProgramCanDrive) or one that cannot be created. `resources` is the instance the system
// makes the dialog's window with. Null when neither template can be created.
HWND CreateModuleDialog(CDialog& dialog, HINSTANCE resources, int templateId, HWND parent);

// Shows `dialog` modally in the same way; -1 when neither template can be created.
INT_PTR ShowModuleDialog(CDialog& dialog, HINSTANCE resources, int templateId, HWND owner);

// Fills the lists of `dialog` from dialog-init data `id` of the language module, or of the
// program itself when the module has none it can read whole, or none that gives the same
// lists as many entries each as the program's own; see ExecuteDlgInit.
bool ExecuteModuleDlgInit(HWND dialog, int id);
