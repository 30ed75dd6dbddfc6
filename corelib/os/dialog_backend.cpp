/*
 * Turns a dialog request into a zenity argument list, runs it through the dialog runner and
 * translates the exit status and printed text back for the caller. Apart from the one-button
 * message box, which ignores the answer, status 0 means accepted, and a program that did not run
 * or ended with another status counts as cancelled. The three-button box also looks at the printed
 * text, because its status alone cannot tell No from Cancel. The bell bypasses all this and writes
 * to the terminal.
 */
#include "corelib/os/dialog_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include "corelib/os/dialog_runner.h"

namespace qm::os::impl {
namespace {

// Every text reaches the program as the value of its own "--name=value" argument, so no title,
// message or path can be taken for an option; markup is switched off so that it shows as typed.
StringVector zenity(const char* mode, const String& title) {
    return {"zenity", mode, String("--title=") + title};
}

void addText(StringVector& arguments, const String& message) {
    arguments << String("--text=") + message;
    arguments << "--no-markup";
}

// The answer without the line feed the program ends it with.
String answerText(const DialogAnswer& answer) {
    String text = answer.output;
    while (text.endsWith("\n") || text.endsWith("\r")) text = text.left(text.len() - 1);
    return text;
}

const char* iconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Info:
            return "dialog-information";
        case MessageIcon::Warning:
            return "dialog-warning";
        case MessageIcon::Error:
            return "dialog-error";
        case MessageIcon::Question:
            return "dialog-question";
    }
    // Reached only by a value outside the enumeration, since the switch covers each named icon.
    return "dialog-information";
}

// Used for the one-button box only. Question has no one-button mode of its own, so it falls to
// --info and messageBox adds the question icon separately.
const char* messageMode(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning:
            return "--warning";
        case MessageIcon::Error:
            return "--error";
        default:
            return "--info";
    }
}

void addLabels(StringVector& arguments, MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            arguments << "--ok-label=OK"
                      << "--cancel-label=Cancel";
            break;
        case MessageButtons::YesNo:
            arguments << "--ok-label=Yes"
                      << "--cancel-label=No";
            break;
        case MessageButtons::YesNoCancel:
            // The extra button closes the dialog like Cancel but prints its label.
            arguments << "--ok-label=Yes"
                      << "--cancel-label=Cancel"
                      << "--extra-button=No";
            break;
        case MessageButtons::Ok:
            break;
    }
}

// The chooser answers "rgb(r,g,b)" or "rgba(r,g,b,a)"; older versions "#rrggbb".
bool parseColor(const String& text, uint8 rgb[3]) {
    if (text.startsWith("#")) {
        // Seven characters are the "#" and three digit pairs, which start at 1, 3 and 5.
        if (text.len() != 7) return false;
        for (int i = 0; i < 3; ++i) {
            if (!String::parse(text.substring(1 + 2 * i, 2), rgb[i], String::Hexadecimal)) {
                return false;
            }
        }
        return true;
    }
    // The "rgb" prefix test accepts "rgba" as well; the numbers are taken from between the first
    // "(" and the last ")".
    const int open = text.find('(');
    const int close = text.rfind(')');
    if (!text.startsWith("rgb") || open < 0 || close < open) return false;
    String rest = text.substring(open + 1, close - open - 1);
    // For "rgb(255,128,0)" rest goes from "255,128,0" to "128,0" to "0", and the last number needs
    // no comma after it. In the rgba form the third number does end at a comma, and the alpha
    // value behind it is never read.
    for (int i = 0; i < 3; ++i) {
        const int comma = rest.find(',');
        if (comma < 0 && i < 2) return false;
        int value = 0;
        // Parsed as an int so that the range test sees the full value: 256 is refused here, where
        // a direct cast to uint8 would turn it into 0.
        if (!String::parse((comma < 0 ? rest : rest.left(comma)).trim(), value) || value < 0 ||
            value > 255) {
            return false;
        }
        rgb[i] = uint8(value);
        rest = rest.substring(comma + 1);
    }
    return true;
}

}  // namespace

int messageBox(const String& title, const String& message, MessageButtons buttons, MessageIcon icon,
               int defaultButton) {
    if (buttons == MessageButtons::Ok) {
        StringVector arguments = zenity(messageMode(icon), title);
        addText(arguments, message);
        if (icon == MessageIcon::Question) arguments << "--icon-name=dialog-question";
        dialogRunner().run(arguments);
        // With a single button there is nothing to tell apart, so the answer is 1 even if the
        // dialog was closed or could not be shown.
        return 1;
    }
    StringVector arguments = zenity("--question", title);
    addText(arguments, message);
    if (icon != MessageIcon::Question) arguments << (String("--icon-name=") + iconName(icon));
    addLabels(arguments, buttons);
    // Any other value leaves the choice to zenity, whose own default is the OK or Yes button.
    if (defaultButton == 0) arguments << "--default-cancel";

    const DialogAnswer answer = dialogRunner().run(arguments);
    if (!answer.ran) return 0;
    if (answer.exitStatus == 0) return 1;
    // The text compared must stay the same as the --extra-button label in addLabels, or No would
    // be reported as Cancel.
    if (buttons == MessageButtons::YesNoCancel && answerText(answer) == "No") return 2;
    return 0;
}

bool inputBox(const String& title, const String& message, const String& defaultText,
              String& entered) {
    StringVector arguments = zenity("--entry", title);
    arguments << String("--text=") + message;
    arguments << String("--entry-text=") + defaultText;
    const DialogAnswer answer = dialogRunner().run(arguments);
    if (!answer.ran || answer.exitStatus != 0) return false;
    entered = answerText(answer);
    return true;
}

bool colorChooser(const String& title, uint8 rgb[3]) {
    StringVector arguments = zenity("--color-selection", title);
    arguments << (String("--color=#") + String::toHex(rgb[0]) + String::toHex(rgb[1]) +
                  String::toHex(rgb[2]));
    const DialogAnswer answer = dialogRunner().run(arguments);
    if (!answer.ran || answer.exitStatus != 0) return false;
    // parseColor stores components as it goes and may fail halfway, so it fills a local copy and
    // the caller's colour changes only after a complete parse.
    uint8 chosen[3] = {0, 0, 0};
    if (!parseColor(answerText(answer), chosen)) return false;
    for (int i = 0; i < 3; ++i) rgb[i] = chosen[i];
    return true;
}

String fileDialog(FileDialogKind kind, const String& title, const String& defaultPath,
                  const StringVector& patterns, const String& description, bool multiple) {
    StringVector arguments = zenity("--file-selection", title);
    if (!defaultPath.isEmpty()) arguments << String("--filename=") + defaultPath;
    if (kind == FileDialogKind::Save) arguments << "--save";
    if (kind == FileDialogKind::Folder) arguments << "--directory";
    // Multiple selection applies to opening only; for Save and Folder the flag is ignored.
    if (multiple && kind == FileDialogKind::Open) {
        arguments << "--multiple"
                  << "--separator=|";
    }
    // A "|" inside the description would end the name early, so it becomes "/". Description "A|B"
    // with patterns *.png and *.jpg gives "--file-filter=A/B | *.png *.jpg".
    if (!patterns.empty()) {
        // "name | pattern pattern ...": the name ends at the first "|".
        String filter = String("--file-filter=") + description.replace('|', '/') + " |";
        for (const String& pattern : patterns) filter << " " << pattern;
        arguments << filter;
    }
    const DialogAnswer answer = dialogRunner().run(arguments);
    if (!answer.ran || answer.exitStatus != 0) return String();
    return answerText(answer);
}

void beep() {
    // /dev/tty is the controlling terminal, so the bell reaches it even when standard output is
    // redirected. The open fails in a process without one, and then the call does nothing.
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    const ssize_t written = write(tty, "\a", 1);
    (void)written;
    close(tty);
}

}  // namespace qm::os::impl
