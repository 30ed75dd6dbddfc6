// A node of the test plug-in's type tstValue, whose Real output "out" feeds the inputs of a
// second node of every kind an evaluated read converts to: the smallest graph in which reads go
// through a connection into a node library's Eval.
#pragma once

#include "sdk/values/eval_ctx.h"
#include "sdk/model/input.h"
#include "sdk/defs/lib_info.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk::testing {

class EvaluationGraph {
public:
    // `libraryPath` is the test plug-in; ok() tells whether everything was made and connected.
    explicit EvaluationGraph(const char* libraryPath) {
        m_ok = m_lib->load(libraryPath) && m_lib->bindNodeEntryPoints("tstValue");
        m_source = new impl::Node(&m_scene, "tstValue", "source");
        m_target = new impl::Node(&m_scene, "target", "target");
        m_ok = m_ok && m_source->bindEntryPoints(m_lib) && m_source->nodeInit();
        interfaces::IOutput* out = m_source->createOutput("out", AttrType_Real);
        for (AttrType kind : {AttrType_Real, AttrType_Vec3, AttrType_Int, AttrType_Rgba}) {
            interfaces::IInput* input = m_target->createInput(attrTypeName(kind), kind);
            m_ok = m_ok && input && input->connect(out);
        }
        m_ctx = EvalCtx::make(input(AttrType_Real));
    }
    ~EvaluationGraph() {
        m_target->decRef();
        m_source->decRef();
        m_lib->decRef();
    }
    EvaluationGraph(const EvaluationGraph&) = delete;
    EvaluationGraph& operator=(const EvaluationGraph&) = delete;

    bool ok() const { return m_ok; }
    // The target's input of that kind, named after it ("Real", "Vec3", ...).
    interfaces::IInput* input(AttrType kind) const {
        return m_target->findInput(attrTypeName(kind));
    }
    impl::Node* source() const { return m_source; }
    EvalCtx& ctx() { return m_ctx; }

private:
    RecordingScene m_scene;
    impl::LibInfo* m_lib = new impl::LibInfo;
    impl::Node* m_source = nullptr;
    impl::Node* m_target = nullptr;
    EvalCtx m_ctx;
    bool m_ok = false;
};

// One graph for a whole benchmark run, its source's value set to 0.5. Never freed, so the
// plug-in stays loaded while the run lasts.
inline EvaluationGraph& sharedEvaluationGraph(const char* libraryPath) {
    static EvaluationGraph* made = [libraryPath] {
        auto* graph = new EvaluationGraph(libraryPath);
        if (graph->ok()) *static_cast<double*>(graph->source()->data()) = 0.5;
        return graph;
    }();
    return *made;
}

}  // namespace qm::vessa_sdk::testing
