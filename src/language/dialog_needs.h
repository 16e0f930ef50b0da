#pragma once
// What the program needs of each dialog it makes from a template: a language module's
// template may be whole and still be one the program cannot drive (a panel of the wrong
// window class never shows, a Start button that is an edit field cannot be pressed), and
// then the program's own template takes its place.
//
// Threadsafety: none needed; pure functions.

#include "language/dialog_template.h"

// The panel's window class, which the program registers and a second copy of the program
// finds it by.
inline constexpr const char* kPanelClassName = "QV:Window_class";

// True when the program can drive a dialog made from `layout` as its template
// `templateId` (IDD_MAIN, IDD_ABOUT or IDD_COMPACT_MEMORY; false for any other): the
// dialog is of the window class the program registers for it (none for the About box and
// the compaction dialog) and shows as a window of its own; every control the program
// reads, writes or the user clicks is there once, of the kind the program works it as, a
// visible and enabled child with a size, inside the dialog.
bool ProgramCanDrive(int templateId, const DialogLayout& layout);
