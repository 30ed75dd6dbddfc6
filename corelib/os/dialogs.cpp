/*
 * Turns the public dialog calls into calls of the dialog backend, and the backend's answers into
 * booleans, texts and colours. A message box answers 1 for OK or Yes and 0 for cancel; No is 0 in
 * a two-button box but 2 in a three-button one. No state is kept between calls.
 */
#include "corelib/os/dialogs.h"

#include <cmath>

#include "corelib/os/dialog_backend.h"

namespace qm::os {

using impl::MessageButtons;
using impl::MessageIcon;

namespace {

// A colour component (nominally 0 to 1) as a byte, rounded half away from zero. Values outside
// the range (and NaN) are clamped, so a bright or broken component never wraps to another hue.
uint8 toByte(double component) {
    const double scaled = component * 255.0;
    // Written as a negated comparison because every comparison with NaN is false, so NaN ends here
    // too and never reaches lround.
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    // For example, 0.5 scales to 127.5 and becomes 128.
    return uint8(std::lround(scaled));
}

}  // namespace

void infoBox(const String& title, const String& message) {
    impl::messageBox(title, message, MessageButtons::Ok, MessageIcon::Info, 1);
}

void warningBox(const String& title, const String& message) {
    impl::messageBox(title, message, MessageButtons::Ok, MessageIcon::Warning, 1);
}

void errorBox(const String& title, const String& message) {
    impl::messageBox(title, message, MessageButtons::Ok, MessageIcon::Error, 1);
}

bool okCancelBox(const String& title, const String& message, bool defaultOk) {
    return impl::messageBox(title, message, MessageButtons::OkCancel, MessageIcon::Question,
                            defaultOk ? 1 : 0) == 1;
}

bool yesNoBox(const String& title, const String& message, bool defaultYes) {
    return impl::messageBox(title, message, MessageButtons::YesNo, MessageIcon::Question,
                            defaultYes ? 1 : 0) == 1;
}

bool yesNoCancelBox(const String& title, const String& message, bool defaultYes, bool* cancelled) {
    const int answer = impl::messageBox(title, message, MessageButtons::YesNoCancel,
                                        MessageIcon::Question, defaultYes ? 1 : 0);
    // Written for every answer, so the caller need not initialise it. No (2) gives false here and
    // false as the result; only 0 reports a cancel.
    if (cancelled) *cancelled = answer == 0;
    return answer == 1;
}

bool questionBox(const String& title, const String& message, DialogType type, bool defaultButton,
                 bool* cancelled) {
    // The two-button types leave `cancelled` unwritten. A value outside the enumerators, such as
    // DialogType(3), matches no case and falls through to the final return.
    switch (type) {
        case DialogType::OkCancel:
            return okCancelBox(title, message, defaultButton);
        case DialogType::YesNo:
            return yesNoBox(title, message, defaultButton);
        case DialogType::YesNoCancel:
            return yesNoCancelBox(title, message, defaultButton, cancelled);
    }
    return false;
}

String inputBox(const String& title, const String& message, const String& defaultText) {
    String entered;
    return impl::inputBox(title, message, defaultText, entered) ? entered : String();
}

math::RgbT<double> chooseColor(const String& title, const math::RgbT<double>& initial) {
    uint8 rgb[3] = {toByte(initial.r), toByte(initial.g), toByte(initial.b)};
    // Returns the caller's own doubles, not the clamped bytes: a cancelled 0.5 stays 0.5 instead
    // of becoming 128/255, and components above 1 survive.
    if (!impl::colorChooser(title, rgb)) return initial;
    // Bytes always scale by 1/255: a near-black choice such as (1, 0, 1) stays near black.
    constexpr double scale = 1.0 / 255.0;
    return {rgb[0] * scale, rgb[1] * scale, rgb[2] * scale};
}

void beep() {
    impl::beep();
}

}  // namespace qm::os
