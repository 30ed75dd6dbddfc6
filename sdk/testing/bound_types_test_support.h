// Node types a test defines whose entry points are the test program's own exported functions.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "sdk/api/scene_handle.h"
#include "sdk/defs/lib_info.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::testing {

// Adds the types of `defs` to the scene, bound through the built-in library, so that a type
// "t" finds "tInit", "tModify" and the like in the program (built with exports on).
inline void defineBoundTypes(Scene scene, const char* defs) {
    ASSERT_TRUE(scene.parseDefs(defs));
    auto* model = static_cast<impl::Scene*>(scene.impl());
    impl::LibInfo* builtIn = nullptr;
    ASSERT_TRUE(model->generateLibInfo(String(), impl::kBuiltInLibPath, builtIn));
    model->bindUnboundDefs(builtIn);
}

// For an entry point that has another thread do something and waits for it: the answer that
// comes within the bound is kept; a probe still waiting is kept too, and waited for by finish
// once the caller has let its locks go, so that the test reports it instead of hanging.
class BoundedProbe {
public:
    void run(const std::function<bool()>& probe) {
        std::future<bool> answer = std::async(std::launch::async, probe);
        if (answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            m_answered = answer.get();
        else
            m_stuck = std::move(answer);
    }
    bool answered() const { return m_answered; }
    bool stuck() const { return m_stuck.valid(); }
    void finish() {
        if (m_stuck.valid()) m_stuck.wait();
        m_stuck = std::future<bool>();
        m_answered = false;
    }

private:
    std::atomic<bool> m_answered{false};
    std::future<bool> m_stuck;
};

}  // namespace qm::vessa_sdk::testing
