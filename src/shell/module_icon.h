#pragma once
// The program's icons, from the language module when it has them whole.
//
// Threadsafety: user-interface thread only.

#include <windows.h>

// Icon `id` at `width` by `height` pixels: the language module's when it hands one out
// (see LanguageModule::Icon), else the program's own; 0 for either side means the system's size for
// large icons. The caller destroys it; null when neither can be made.
HICON LoadModuleIcon(int id, int width, int height);
