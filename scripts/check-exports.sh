#!/usr/bin/env bash
# Checks the shared library's dynamic symbol table: the public API is exported, internal helpers
# and unique symbols are not. Usage: check-exports.sh path/to/libvessa_engine_sdk.so
set -euo pipefail
symbols=$(nm -DC --defined-only "$1")

status=0
for wanted in 'qm::hash(char const*, unsigned long)' 'qm::String::String(char const*, unsigned long)' \
              'qm::Path::' 'qm::File::' 'qm::ds::Vec3fVector::' ' vessaBuildDate' ' qmCoreBuildDate' \
              ' vessaSdkBuildDate' ' impl_createSvg' \
              ' impl_nodeInstanceCount' ' impl_createScene' ' impl_sceneInstanceCount' ' impl_inputInstanceCount' ' impl_outputInstanceCount' ' impl_pathInstanceCount' ' impl_pathiteratorInstanceCount' \
              ' fileTexture_colorSpace_enumValues' ' ocioDisplay_colorSpace_enumValues' \
              ' optional_colorSpace_enumValues' \
              ' renderPass_colorSpace_enumValues' ' settings_colorSpace_enumValues' \
              'qm::vessa_sdk::ColorConfig::' 'qm::vessa_sdk::Image::' \
              'qm::vessa_sdk::Path::' 'qm::vessa_sdk::Layout::' 'qm::vessa_sdk::LibInfo::' \
              'qm::vessa_sdk::EnumItem::' 'qm::vessa_sdk::HandleVector<qm::vessa_sdk::Node,' \
              'qm::vessa_sdk::Svg::' 'qm::vessa_sdk::HandleVector<qm::vessa_sdk::Svg,' \
              'qm::vessa_sdk::Node::' 'qm::vessa_sdk::Scene::' 'qm::vessa_sdk::Scene::UndoScope::' \
              'qm::vessa_sdk::filmFitFromString(' 'qm::vessa_sdk::fitFilmToResolution(' \
              'qm::vessa_sdk::isFilmFitHorizontal(' 'qm::vessa_sdk::constrainRegion(' \
              'qm::vessa_sdk::renderedResolution(' 'qm::vessa_sdk::orbitCamera(' \
              'qm::vessa_sdk::panCamera(' 'qm::vessa_sdk::zoomCamera(' 'qm::vessa_sdk::zoomExtents(' \
              'qm::vessa_sdk::Scene::resolution(' 'qm::vessa_sdk::Scene::region(' 'qm::vessa_sdk::Input::' 'qm::vessa_sdk::Output::' \
              'qm::vessa_sdk::AttrHandle<' 'qm::vessa_sdk::InputContainerHandle<' \
              'qm::vessa_sdk::EvalCtx::' \
              'qm::vessa_sdk::Progress::' 'qm::vessa_sdk::Engine::' 'qm::vessa_sdk::EngineObserver::' \
              ; do
    grep -qF -- "$wanted" <<<"$symbols" || { echo "not exported: $wanted"; status=1; }
done
internal=$(grep -E '\(anonymous namespace\)|qm::impl::|qm::os::impl::|qm::os::posix::|qm::ds::impl::|qm::vessa_sdk::impl::' \
    <<<"$symbols" || true)
if [ -n "$internal" ]; then
    echo "internal symbols exported:"
    echo "$internal" | head -20
    status=1
fi
# A unique symbol (nm type "u") makes the loader keep the library until the process ends.
unique=$(awk '$2 == "u"' <<<"$symbols")
if [ -n "$unique" ]; then
    echo "unique symbols exported (the library could never be unloaded):"
    echo "$unique" | head -20
    status=1
fi
# Hosts bind these by their plain C names.
plain_symbols=$(nm -D --defined-only "$1")
for plain in vessaSdkBuildDate vessaBuildDate impl_createScene impl_sceneInstanceCount impl_createSvg; do
    awk -v name="$plain" '$3 == name { found = 1 } END { exit !found }' <<<"$plain_symbols" ||
        { echo "not exported undecorated: $plain"; status=1; }
done
exit $status
