#pragma once

#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"

// The native dialogs, shown by the desktop's dialog program (zenity) through the dialog runner.
// Every call blocks until the dialog closes; without a display each one answers "cancelled" at
// once.
namespace qm::os::impl {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { Info, Warning, Error, Question };

// Answers 0 for Cancel or No, 1 for OK or Yes, 2 for No in a three-button box. A default
// button of 1 selects OK or Yes, 0 selects Cancel or No.
int messageBox(const String& title, const String& message, MessageButtons buttons, MessageIcon icon,
               int defaultButton);

// A one-line text box (never a password box) that starts with `defaultText`; false when
// cancelled.
bool inputBox(const String& title, const String& message, const String& defaultText,
              String& entered);

// The colour chooser, opened at `rgb`; on a choice `rgb` receives it. False when cancelled.
bool colorChooser(const String& title, uint8 rgb[3]);

enum class FileDialogKind { Open, Save, Folder };

// `patterns` are wildcards ("*.png"); with none the dialog shows every file. The answer holds
// the chosen paths separated by "|", and is empty when the dialog was cancelled.
String fileDialog(FileDialogKind kind, const String& title, const String& defaultPath,
                  const StringVector& patterns, const String& description, bool multiple);

// Rings the terminal's bell, when there is a terminal.
void beep();

}  // namespace qm::os::impl
