#pragma once

#include <deque>
#include <vector>

#include "corelib/os/dialog_runner.h"

namespace qm::os::impl {

// Stands in for the dialog program while it lives: records every argument array and gives the
// answers queued with `answer` (a cancelled dialog when none is queued).
class FakeDialogRunner : public DialogRunner {
public:
    FakeDialogRunner() : m_previous(setDialogRunner(this)) {}
    ~FakeDialogRunner() override { setDialogRunner(m_previous); }

    void answer(int exitStatus, const String& output = String()) {
        m_answers.push_back({true, exitStatus, output});
    }
    // The program could not be started (no display, not installed).
    void notStarted() { m_answers.push_back({}); }

    DialogAnswer run(const StringVector& arguments) override {
        calls.push_back(arguments);
        if (m_answers.empty()) return {true, 1, String()};
        const DialogAnswer next = m_answers.front();
        m_answers.pop_front();
        return next;
    }

    std::vector<StringVector> calls;

private:
    DialogRunner* m_previous;
    std::deque<DialogAnswer> m_answers;
};

}  // namespace qm::os::impl
