// A node of the test plug-in's type tstTexture (based on "texture3d") whose Real output "out"
// feeds the Real input of a second node, and a context at a shading point with four UV sets: the
// smallest graph in which an evaluated read runs a projected texture's Eval.
#pragma once

#include "sdk/defs/lib_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/values/eval_ctx.h"

namespace qm::vessa_sdk::testing {

class ProjectedTextureGraph {
public:
    // `libraryPath` is the test plug-in, `projection` the texture's projection name.
    ProjectedTextureGraph(const char* libraryPath, const char* projection) {
        m_ok = m_lib->load(libraryPath) && m_lib->bindNodeEntryPoints("tstTexture");
        m_texture = new impl::Node(&m_scene, "tstTexture", "texture");
        m_texture->setBases(StringVector{"texture3d"});
        m_target = new impl::Node(&m_scene, "target", "target");
        m_texture->createInput("projection", AttrType_String)->set(projection);
        m_texture->createInput("space", AttrType_String)->set("object");
        m_texture->createInput("xform", AttrType_Mat4)
            ->setMat4(math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        interfaces::IOutput* out = m_texture->createOutput("out", AttrType_Real);
        m_input = m_target->createInput("Real", AttrType_Real);
        m_ok = m_ok && m_texture->bindEntryPoints(m_lib) && m_texture->nodeInit() &&
               m_texture->nodePrep() && m_input->connect(out);
        m_ctx = EvalCtx::make(m_input);
        m_ctx.setLocalPosition(math::Pos3(0.2, 0.3, 0.0));
        m_ctx.setUVs(m_hitUVs);
        m_ctx.setNumUVs(4);
    }
    ~ProjectedTextureGraph() {
        m_target->decRef();
        m_texture->decRef();
        m_lib->decRef();
    }
    ProjectedTextureGraph(const ProjectedTextureGraph&) = delete;
    ProjectedTextureGraph& operator=(const ProjectedTextureGraph&) = delete;

    bool ok() const { return m_ok; }
    impl::Node* texture() const { return m_texture; }
    // The target's input, connected to the texture's output.
    interfaces::IInput* input() const { return m_input; }
    EvalCtx& ctx() { return m_ctx; }
    const math::Vec2f* hitUVs() const { return m_hitUVs; }

private:
    RecordingScene m_scene;
    impl::LibInfo* m_lib = new impl::LibInfo;
    impl::Node* m_texture = nullptr;
    impl::Node* m_target = nullptr;
    interfaces::IInput* m_input = nullptr;
    math::Vec2f m_hitUVs[4] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    EvalCtx m_ctx;
    bool m_ok = false;
};

}  // namespace qm::vessa_sdk::testing
