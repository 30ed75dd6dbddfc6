#pragma once

#include "corelib/export.h"
#include "corelib/math_colors.h"
#include "corelib/string.h"
#include "corelib/types.h"

// Modal message boxes, a question box, a one-line input box, a colour chooser and a beep for
// host programs without a toolkit of their own. Each call blocks until the dialog closes; on a
// host without a display every dialog counts as cancelled at once.
namespace qm::os {

// The buttons of questionBox.
enum class DialogType : int32 { OkCancel = 0, YesNo = 1, YesNoCancel = 2 };

QM_API void infoBox(const String& title, const String& message);
QM_API void warningBox(const String& title, const String& message);
QM_API void errorBox(const String& title, const String& message);

// True when OK (Yes) was chosen; closing the box any other way gives false.
QM_API bool okCancelBox(const String& title, const String& message, bool defaultOk);
QM_API bool yesNoBox(const String& title, const String& message, bool defaultYes);
// True for Yes; `cancelled`, when given, receives whether Cancel was chosen (No is no cancel).
QM_API bool yesNoCancelBox(const String& title, const String& message, bool defaultYes,
                           bool* cancelled = nullptr);
// One of the three boxes above by `type`; `cancelled` is used with YesNoCancel only. Any other
// type shows nothing and gives false.
QM_API bool questionBox(const String& title, const String& message, DialogType type,
                        bool defaultButton, bool* cancelled = nullptr);

// The entered text, or the empty text when the box was cancelled.
QM_API String inputBox(const String& title, const String& message,
                       const String& defaultText = String());

// The chosen colour (components 0 to 1), or `initial` when the chooser was cancelled.
QM_API math::RgbT<double> chooseColor(const String& title, const math::RgbT<double>& initial);

QM_API void beep();

}  // namespace qm::os
