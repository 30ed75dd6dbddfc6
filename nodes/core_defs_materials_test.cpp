// The built-in geometry, material, texture and spectral definitions: the bases, inputs, outputs,
// defaults, choices and accepted sources that the scene document, the importers and the node
// code rely on, including defaults a derived type overrides and inputs that old files must not
// find.
#include <gmock/gmock.h>

#include "nodes/testing/core_defs_test_support.h"
#include "sdk/api/color_config.h"
#include "sdk/model/output.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::IsEmpty;

// Each row reads: type, its bases in one string, input path, kind, default as text. Buffers,
// arrays and nodes pass a null default, while a string input whose default is empty passes "", so
// the two do not say the same thing. All rows go through expectDefRow with the scene of the
// fixture.
TEST_F(CoreDefsFixture, GeometryTypesHaveTheirBuffersAndSettings) {
    // The steps[0] paths go through the first element of an array, so they need a mesh definition
    // that already holds one step; NewMeshHoldsOneStep pins the same fact on a created node.
    // Defaults such as catmark and cornersPlus2 must also be among the values that
    // ChoicesAreListedInOrder expects for the same inputs.
    for (const DefRow& row : {
             DefRow{"geometry", "node", "name", AttrType_String, ""},
             DefRow{"mesh", "node geometry", "polygons", AttrType_Buffer, nullptr},
             DefRow{"mesh", "node geometry", "channels", AttrType_Array, nullptr},
             DefRow{"mesh", "node geometry", "steps[0].points", AttrType_Buffer, nullptr},
             DefRow{"mesh", "node geometry", "steps[0].normals", AttrType_Buffer, nullptr},
             DefRow{"mesh", "node geometry", "steps[0].uvs", AttrType_Buffer, nullptr},
             DefRow{"mesh", "node geometry", "steps[0].tangents", AttrType_Buffer, nullptr},
             DefRow{"mesh", "node geometry", "subdivision.override", AttrType_Node, nullptr},
             DefRow{"mesh", "node geometry", "subdivision.level", AttrType_Int, "-1"},
             DefRow{"mesh", "node geometry", "subdivision.iprLevel", AttrType_Int, "-1"},
             DefRow{"mesh", "node geometry", "subdivision.scheme", AttrType_String, "catmark"},
             DefRow{"mesh", "node geometry", "subdivision.vtxBoundaryInterp", AttrType_String,
                    "edgesAndCorners"},
             DefRow{"mesh", "node geometry", "subdivision.fvarLinearInterp", AttrType_String,
                    "cornersPlus2"},
             DefRow{"mesh", "node geometry", "subdivision.triSubdiv", AttrType_String, "catmark"},
             DefRow{"mesh", "node geometry", "displacement", AttrType_Vec3, "0 0 0"},
             DefRow{"mesh", "node geometry", "grass", AttrType_Node, nullptr},
             DefRow{"renderFlags", "node", "visibleToCamera", AttrType_Bool, "true"},
             DefRow{"renderFlags", "node", "visibleInReflection", AttrType_Bool, "true"},
             DefRow{"renderFlags", "node", "visibleInRefraction", AttrType_Bool, "true"},
             DefRow{"renderFlags", "node", "visibleToIndirect", AttrType_Bool, "true"},
             DefRow{"renderFlags", "node", "boolean", AttrType_String, "none"},
         })
        expectDefRow(scene(), row);
}

// The built-in mesh type has no "renderAs" input: its nodes are checked as meshes, and the check
// adds nothing to them (a changed hash would restart a running render).
TEST_F(CoreDefsFixture, BuiltInMeshWithBrokenBuffersIsReportedBroken) {
    // The node gets a name because the expected report quotes it. The cast gives the concrete
    // class, on which the test calls checkMesh.
    auto* mesh = static_cast<impl::Node*>(scene().createNode("mesh", "brokenMesh", ""));
    ASSERT_NE(mesh, nullptr);
    // Two quads use the indices 0 to 7, so the mesh needs 7 + 1 = 8 points. Only five are supplied
    // below, which is where the 5 and the 8 of the report come from.
    const std::vector<math::Vec4u> polygons = {{0, 1, 2, 3}, {4, 5, 6, 7}};
    // Three floats make one point, hence 5 * 3 values. Both vectors are locals of the test body
    // and outlive the checks, so the raw pointers in the buffer references stay valid whether or
    // not setBuffer copies the data.
    const std::vector<float> fivePoints(5 * 3, 1.0f);
    // The count in the reference is in elements: 2 polygons of four indices each, not 8 integers.
    // BufRef takes a pointer to non-const data, hence the const_cast; the vector itself is const,
    // so writing through that pointer would be undefined behaviour.
    mesh->findInput("polygons")
        ->setBuffer(
            BufRef{const_cast<math::Vec4u*>(polygons.data()), DataType::Vec4u, 2, 0, 0, false});
    // Here too the count is in elements, 5 points and not the 15 floats behind them.
    mesh->findInput("steps[0].points")
        ->setBuffer(BufRef{const_cast<float*>(fivePoints.data()), DataType::Pos3f, 5, 0, 0, false});
    // Hash and input count are taken after both buffers are set and just before the check, so that
    // a difference at the end comes from checkMesh and not from the set-up.
    const uint64 hash = mesh->hash(StringVector());
    const uint64 inputs = mesh->inputCount();
    // Declared outside the lambda because consoleOutputOf returns the captured output; the lambda
    // stores the result of checkMesh here by reference.
    String report;
    const std::string log = qm::testing::consoleOutputOf([&] { report = mesh->checkMesh(); });
    EXPECT_EQ(std::string(report.buf()),
              "Mesh 'brokenMesh': step 0 has too few points: 5 (need 8).");
    // The finding comes back as the return value alone, and nothing may appear on the console as
    // well.
    EXPECT_EQ(log, "");
    EXPECT_EQ(mesh->inputCount(), inputs);
    EXPECT_EQ(mesh->hash(StringVector()), hash);
}

// Rows for a base stand next to rows for types derived from it, so the test sees both the
// inherited default and the override. The index of refraction is the clearest case: layer has
// 1.35, while sheet derives from layer and has 1.51. surfaceOpacity stays at 100 in both.
TEST_F(CoreDefsFixture, MaterialTypesHaveTheSharedInputsAndTheirOwn) {
    // layer has surface and medium as bases, so thinFilm and transmittance are checked once on the
    // base that has them and again on layer.
    const char* const layerBases = "node medium surface";
    // The string of layer with layer and material added. opacity from material and surfaceOpacity
    // from layer therefore exist side by side on a sheet, whereas a plain layer must not have
    // opacity, as CreatedNodesLackTheInputsOfOldFiles checks.
    const char* const sheetBases = "node medium surface layer material";
    // principled and uber share these bases, so an input changed on material or smart reaches both
    // of them.
    const char* const smartBases = "node material smart";
    // complexMaterial is a texture and a material at once. Its first bases are those of
    // complexIor, as iorBases in the spectral test spells them, so a default changed on
    // complexIor, such as the type gold, can also fail rows here.
    const char* const complexBases =
        "node path inputPath texture complexIor surface material substrate";
    // Compared with complexMaterial, medium and layer take the place of substrate. With layer come
    // surfaceOpacity and mediumOpacity, which the rows check on complexSheet too.
    const char* const complexSheetBases =
        "node path inputPath texture complexIor medium surface layer material";
    // pbr has uvCoord, projection, space and xform like a texture, yet neither texture nor
    // texture3d is among its bases. The rows below check these inputs on pbr itself, since the
    // rows of the texture types say nothing about them.
    const char* const pbrBases = "node path inputPath inputImagePath material smart";
    // Defaults differ between related inputs and are easy to mix up. opacity starts at 100 within
    // 0 to 100, whereas base.weight starts at 1. normalFlipGreen is true on pbr, while flipGreen
    // of normalMap is false. The border is 0.5 grey on pbr and 0.2 grey on fileTexture.
    for (const DefRow& row : {
             // Defaults are written without trailing zeros, and vectors and colours as components
             // divided by spaces: three for a Vec3, four for a colour.
             DefRow{"material", "node", "opacity", AttrType_Real, "100"},
             DefRow{"material", "node", "priority", AttrType_Int, "0"},
             DefRow{"material", "node", "id", AttrType_Rgba, "0 0 0 1"},
             DefRow{"material", "node", "normal", AttrType_Vec3, "0 0 0"},
             DefRow{"material", "node", "bevel", AttrType_Node, nullptr},
             DefRow{"material", "node", "preview.buf", AttrType_Buffer, nullptr},
             DefRow{"material", "node", "preview.xres", AttrType_UInt, "0"},
             DefRow{"material", "node", "preview.scene", AttrType_String, ""},
             DefRow{"surface", "node", "thinFilm", AttrType_Node, nullptr},
             DefRow{"medium", "node", "transmittance", AttrType_Rgba, "1 1 1 1"},
             DefRow{"layer", layerBases, "ior", AttrType_Real, "1.35"},
             DefRow{"layer", layerBases, "roughness", AttrType_Real, "0"},
             DefRow{"layer", layerBases, "anisotropy", AttrType_Real, "0"},
             DefRow{"layer", layerBases, "rotation", AttrType_Real, "0"},
             DefRow{"layer", layerBases, "thinFilm", AttrType_Node, nullptr},
             DefRow{"layer", layerBases, "scattering", AttrType_Node, nullptr},
             DefRow{"layer", layerBases, "transmittance", AttrType_Rgba, "1 1 1 1"},
             DefRow{"layer", layerBases, "surfaceOpacity", AttrType_Real, "100"},
             DefRow{"layer", layerBases, "mediumOpacity", AttrType_String, "inherit"},
             DefRow{"layer", layerBases, "multiScattering", AttrType_Bool, "false"},
             // A sheet is a material and a layer, with its own index and roughness.
             DefRow{"sheet", sheetBases, "ior", AttrType_Real, "1.51"},
             DefRow{"sheet", sheetBases, "roughness", AttrType_Real, "0"},
             DefRow{"sheet", sheetBases, "opacity", AttrType_Real, "100"},
             DefRow{"sheet", sheetBases, "surfaceOpacity", AttrType_Real, "100"},
             // The tabulated substrate and sheet carry the index's own inputs.
             DefRow{"complexMaterial", complexBases, "roughness", AttrType_Real, "0"},
             DefRow{"complexMaterial", complexBases, "dispersion", AttrType_Bool, "false"},
             DefRow{"complexMaterial", complexBases, "layer", AttrType_Node, nullptr},
             DefRow{"complexMaterial", complexBases, "type", AttrType_String, "gold"},
             DefRow{"complexMaterial", complexBases, "priority", AttrType_Int, "0"},
             DefRow{"complexSheet", complexSheetBases, "thickness", AttrType_Real, "1"},
             DefRow{"complexSheet", complexSheetBases, "roughness", AttrType_Real, "0"},
             DefRow{"complexSheet", complexSheetBases, "surfaceOpacity", AttrType_Real, "100"},
             DefRow{"complexSheet", complexSheetBases, "mediumOpacity", AttrType_String, "inherit"},
             DefRow{"complexSheet", complexSheetBases, "ignoreK", AttrType_Bool, "false"},
             DefRow{"principled", smartBases, "base.weight", AttrType_Real, "1"},
             DefRow{"principled", smartBases, "base.color", AttrType_Rgba, "0.5 0.5 0.5 1"},
             DefRow{"principled", smartBases, "base.metallic", AttrType_Real, "0"},
             DefRow{"principled", smartBases, "base.metallicRoughness", AttrType_Real, "75"},
             DefRow{"principled", smartBases, "specular.weight", AttrType_Real, "1"},
             DefRow{"principled", smartBases, "specular.ior", AttrType_Real, "1.5"},
             DefRow{"principled", smartBases, "specular.roughness", AttrType_Real, "10"},
             DefRow{"principled", smartBases, "transmission.weight", AttrType_Real, "0"},
             DefRow{"principled", smartBases, "transmission.color", AttrType_Rgba, "1 1 1 1"},
             DefRow{"principled", smartBases, "transmission.depth", AttrType_Real, "3"},
             DefRow{"principled", smartBases, "subsurface.weight", AttrType_Real, "0"},
             DefRow{"principled", smartBases, "subsurface.radius", AttrType_Rgba, "1 1 1 1"},
             DefRow{"principled", smartBases, "subsurface.scale", AttrType_Real, "0.1"},
             DefRow{"principled", smartBases, "normal", AttrType_Vec3, "0 0 0"},
             DefRow{"uber", smartBases, "base.diffuseRoughness", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "base.anisotropy", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "base.rotation", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "specular.anisotropy", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "specular.rotation", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "thinMedium.weight", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "thinMedium.color", AttrType_Rgba, "1 1 1 1"},
             DefRow{"uber", smartBases, "thinMedium.scattering", AttrType_Rgba, "1 1 1 1"},
             DefRow{"uber", smartBases, "thinMedium.albedo", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "thinMedium.substrate", AttrType_String, "enabled"},
             DefRow{"uber", smartBases, "thinFilm.thickness", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "thinFilm.ior", AttrType_Real, "1.2"},
             DefRow{"uber", smartBases, "thinFilm.applyTo", AttrType_String, "both"},
             DefRow{"uber", smartBases, "transmission.anisotropy", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "transmission.rotation", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "transmission.abbe", AttrType_Real, "59"},
             DefRow{"uber", smartBases, "transmission.dispersion", AttrType_Bool, "false"},
             DefRow{"uber", smartBases, "subsurface.anisotropy", AttrType_Real, "0"},
             DefRow{"uber", smartBases, "opacity", AttrType_Real, "100"},
             DefRow{"pbr", pbrBases, "ext", AttrType_String, ".png"},
             DefRow{"pbr", pbrBases, "dir", AttrType_String, ""},
             DefRow{"pbr", pbrBases, "specularity", AttrType_Real, "0.5"},
             DefRow{"pbr", pbrBases, "variation", AttrType_Real, "0"},
             DefRow{"pbr", pbrBases, "interpolation", AttrType_String, "none"},
             DefRow{"pbr", pbrBases, "borderColor", AttrType_Rgba, "0.5 0.5 0.5 0"},
             DefRow{"pbr", pbrBases, "uvCoord", AttrType_Vec2, "0 0"},
             DefRow{"pbr", pbrBases, "normalStrength", AttrType_Real, "1"},
             DefRow{"pbr", pbrBases, "normalFlipRed", AttrType_Bool, "false"},
             DefRow{"pbr", pbrBases, "normalFlipGreen", AttrType_Bool, "true"},
             DefRow{"pbr", pbrBases, "rgbXform", AttrType_Node, nullptr},
             DefRow{"pbr", pbrBases, "projection", AttrType_String, "surface"},
             DefRow{"pbr", pbrBases, "space", AttrType_String, "uniform"},
             DefRow{"pbr", pbrBases, "xform", AttrType_Mat4, nullptr},
             DefRow{"pbr", pbrBases, "overrides.anisoRotation", AttrType_String, ""},
             DefRow{"pbr", pbrBases, "overrides.ao", AttrType_String, ""},
         })
        expectDefRow(scene(), row);
}

// A type can change the default of an input it inherits. bumpMap, normalMap and displacementMap
// all have fileTexture as a base: the first and the last keep its border of 0.2 0.2 0.2 0, and
// normalMap has its own. Rows that repeat an inherited value catch an override that was not meant.
TEST_F(CoreDefsFixture, TextureTypesHaveTheirInputsAndDerivedDefaultsWin) {
    // fileTexture derives from texture3d and through it from texture, so its projection row checks
    // an input from one level up and its uvCoord row one from two levels up.
    const char* const fileBases = "node path inputPath inputImagePath texture texture3d";
    // The three image maps have both fileTexture and normalTexture as bases. One node thus carries
    // borderColor from the first and tangentFrame from the second, and the bumpMap rows check
    // both.
    const char* const mapBases =
        "node path inputPath inputImagePath texture3d fileTexture texture normalTexture";
    // voronoi, flakes and scratches have normalTexture as a further base, which checker, grid and
    // noise lack. With it comes tangentFrame, and normalTexture is also the one source that the
    // normal input of a material accepts.
    const char* const patternBases = "node texture3d texture normalTexture";
    // The border of normalMap is a direction stored as a colour: 0.5 0.5 1, read as twice the
    // value minus one, is (0, 0, 1), so places outside the image get no tilt. The 0.2 grey of
    // fileTexture would read as (-0.6, -0.6, -0.6) instead.
    for (const DefRow& row : {
             DefRow{"texture", "node", "uvCoord", AttrType_Vec2, "0 0"},
             DefRow{"texture3d", "node texture", "projection", AttrType_String, "surface"},
             DefRow{"texture3d", "node texture", "space", AttrType_String, "uniform"},
             DefRow{"texture3d", "node texture", "xform", AttrType_Mat4, nullptr},
             DefRow{"normalTexture", "node texture", "tangentFrame", AttrType_Mat3, nullptr},
             DefRow{"fileTexture", fileBases, "invert", AttrType_Bool, "false"},
             DefRow{"fileTexture", fileBases, "colorSpace", AttrType_String, "Auto"},
             DefRow{"fileTexture", fileBases, "interpolation", AttrType_String, "none"},
             DefRow{"fileTexture", fileBases, "orientation", AttrType_String, "normal"},
             DefRow{"fileTexture", fileBases, "variation", AttrType_Real, "0"},
             DefRow{"fileTexture", fileBases, "borderColor", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"fileTexture", fileBases, "strictAlpha", AttrType_Bool, "true"},
             DefRow{"fileTexture", fileBases, "ext", AttrType_String, ".png"},
             DefRow{"fileTexture", fileBases, "file", AttrType_String, ""},
             DefRow{"fileTexture", fileBases, "uvCoord", AttrType_Vec2, "0 0"},
             DefRow{"fileTexture", fileBases, "projection", AttrType_String, "surface"},
             DefRow{"bumpMap", mapBases, "map", AttrType_Real, "0"},
             DefRow{"bumpMap", mapBases, "normal", AttrType_Vec3, "0 0 0"},
             DefRow{"bumpMap", mapBases, "strength", AttrType_Real, "0.25"},
             DefRow{"bumpMap", mapBases, "tangentFrame", AttrType_Mat3, nullptr},
             DefRow{"bumpMap", mapBases, "borderColor", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"normalMap", mapBases, "map", AttrType_Vec3, "0 0 0"},
             DefRow{"normalMap", mapBases, "strength", AttrType_Real, "1"},
             DefRow{"normalMap", mapBases, "flipRed", AttrType_Bool, "false"},
             DefRow{"normalMap", mapBases, "flipGreen", AttrType_Bool, "false"},
             DefRow{"normalMap", mapBases, "fullRangeBlue", AttrType_Bool, "false"},
             // A flat normal outside the image, not the file texture's grey.
             DefRow{"normalMap", mapBases, "borderColor", AttrType_Rgba, "0.5 0.5 1 1"},
             DefRow{"displacementMap", mapBases, "map", AttrType_Vec3, "0 0 0"},
             DefRow{"displacementMap", mapBases, "mode", AttrType_String, "absolute"},
             DefRow{"displacementMap", mapBases, "height", AttrType_Real, "1"},
             DefRow{"displacementMap", mapBases, "offset", AttrType_Real, "0"},
             DefRow{"displacementMap", mapBases, "borderColor", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"thicknessMap", "node texture texture3d", "map", AttrType_Real, "0"},
             DefRow{"thicknessMap", "node texture texture3d", "min", AttrType_Real, "0"},
             DefRow{"thicknessMap", "node texture texture3d", "max", AttrType_Real, "1000"},
             DefRow{"triplanar", "node texture texture3d", "xAxis", AttrType_Rgba,
                    "0.2122 0.0452 0.0452 1"},
             DefRow{"triplanar", "node texture texture3d", "zAxis", AttrType_Rgba,
                    "0.0452 0.0452 0.2122 1"},
             DefRow{"triplanar", "node texture texture3d", "blend", AttrType_Real, "0"},
             DefRow{"checker", "node texture texture3d", "color1", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"checker", "node texture texture3d", "color2", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"checker", "node texture texture3d", "blur", AttrType_Real, "0"},
             DefRow{"grid", "node texture texture3d", "color", AttrType_Rgba, "0.8 0.8 0.8 1"},
             DefRow{"grid", "node texture texture3d", "background", AttrType_Rgba, "0.2 0.2 0.2 0"},
             DefRow{"grid", "node texture texture3d", "count", AttrType_Vec2, "4 4"},
             DefRow{"grid", "node texture texture3d", "thickness", AttrType_Vec2, "0.1 0.1"},
             DefRow{"noise", "node texture texture3d", "octaves", AttrType_UInt, "3"},
             DefRow{"noise", "node texture texture3d", "scale", AttrType_Real, "0.25"},
             DefRow{"noise", "node texture texture3d", "range", AttrType_Real, "0.5"},
             DefRow{"noise", "node texture texture3d", "offset", AttrType_Real, "0.5"},
             DefRow{"voronoi", patternBases, "scale", AttrType_Real, "0.25"},
             DefRow{"voronoi", patternBases, "jitter", AttrType_Real, "1"},
             DefRow{"voronoi", patternBases, "deviation", AttrType_Real, "0.1"},
             DefRow{"voronoi", patternBases, "mode", AttrType_String, "closest"},
             DefRow{"voronoi", patternBases, "dimension", AttrType_String, "3D"},
             DefRow{"voronoi", patternBases, "chromatic", AttrType_Bool, "false"},
             DefRow{"voronoi", patternBases, "min", AttrType_Real, "0"},
             DefRow{"voronoi", patternBases, "max", AttrType_Real, "1"},
             DefRow{"voronoi", patternBases, "space", AttrType_String, "uniform"},
             DefRow{"voronoi", patternBases, "tangentFrame", AttrType_Mat3, nullptr},
             DefRow{"flakes", patternBases, "size", AttrType_Real, "0.25"},
             DefRow{"flakes", patternBases, "density", AttrType_Real, "0.5"},
             DefRow{"flakes", patternBases, "variation", AttrType_Real, "0.5"},
             DefRow{"flakes", patternBases, "deviation", AttrType_Real, "0.1"},
             DefRow{"flakes", patternBases, "distribution", AttrType_String, "cellNoise"},
             // Scratches follow the texture coordinate, so they project by default.
             DefRow{"scratches", patternBases, "projection", AttrType_String, "cubic"},
             DefRow{"scratches", patternBases, "scale", AttrType_Real, "0.5"},
             DefRow{"scratches", patternBases, "width", AttrType_Real, "0.25"},
             DefRow{"scratches", patternBases, "depth", AttrType_Real, "0.5"},
             DefRow{"scratches", patternBases, "rotation", AttrType_Real, "0"},
         })
        expectDefRow(scene(), row);
}

// The coordinate types start from neutral values: repeat and coverage of 1 1, offsets of 0 0,
// rotations of 0. Changing one of these defaults would move the texture of each node that leaves
// the input alone.
TEST_F(CoreDefsFixture, CoordinateAndSpectralTypesHaveTheirInputs) {
    // complexIor is itself a texture that can read from a path. Its buffers have a null default in
    // the rows; what their elements are is a matter for BuffersHaveTheirElementTypes.
    const char* const iorBases = "node path inputPath texture";
    for (const DefRow& row : {
             DefRow{"texform", "node texture", "uvCoord", AttrType_Vec2, "0 0"},
             DefRow{"texform", "node texture", "wrapU", AttrType_Bool, "true"},
             DefRow{"texform", "node texture", "mirrorV", AttrType_Bool, "false"},
             DefRow{"texform", "node texture", "repeat", AttrType_Vec2, "1 1"},
             DefRow{"texform", "node texture", "offset", AttrType_Vec2, "0 0"},
             DefRow{"texform", "node texture", "rotate", AttrType_Real, "0"},
             DefRow{"texform", "node texture", "center", AttrType_Vec2, "0.5 0.5"},
             DefRow{"texform", "node texture", "mode", AttrType_String, "standard"},
             DefRow{"placementTexform", "node texture texform", "coverage", AttrType_Vec2, "1 1"},
             DefRow{"placementTexform", "node texture texform", "translateFrame", AttrType_Vec2,
                    "0 0"},
             DefRow{"placementTexform", "node texture texform", "rotateFrame", AttrType_Real, "0"},
             DefRow{"placementTexform", "node texture texform", "flipV", AttrType_Bool, "false"},
             DefRow{"placementTexform", "node texture texform", "wrapV", AttrType_Bool, "true"},
             DefRow{"complexIor", iorBases, "type", AttrType_String, "gold"},
             DefRow{"complexIor", iorBases, "ignoreK", AttrType_Bool, "false"},
             DefRow{"complexIor", iorBases, "ext", AttrType_String, ".txt"},
             DefRow{"complexIor", iorBases, "dir", AttrType_String, ""},
             DefRow{"complexIor", iorBases, "data", AttrType_String, ""},
             DefRow{"complexIor", iorBases, "ercCols", AttrType_UInt, "0"},
             DefRow{"complexIor", iorBases, "tcCols", AttrType_UInt, "0"},
             DefRow{"complexIor", iorBases, "iorN", AttrType_Buffer, nullptr},
             DefRow{"complexIor", iorBases, "tcData", AttrType_Buffer, nullptr},
             DefRow{"complexIor", iorBases, "roughness", AttrType_Real, "0"},
             DefRow{"complexIor", iorBases, "rotation", AttrType_Real, "0"},
             DefRow{"complexIor", iorBases, "thinFilm", AttrType_Node, nullptr},
             DefRow{"complexIor", iorBases, "dispersion", AttrType_Bool, "false"},
         })
        expectDefRow(scene(), row);
}

// Inputs and outputs whose value is a buffer: the element type is what the readers view them as.
TEST_F(CoreDefsFixture, BuffersHaveTheirElementTypes) {
    // The output flag chooses between findOutput and findInput, because a definition is asked for
    // the two separately. The element field is the type in which a reader must view the memory of
    // the buffer.
    struct Case {
        const char* type;
        const char* path;
        bool output;
        DataType element;
    };
    // AttrType_Buffer alone tells nothing about the content, so the rows tell apart types as close
    // as Pos3f for points and Vec3f for normals. BuiltInMeshWithBrokenBuffersIsReportedBroken
    // fills polygons and points with these same types, so a change of either has to be made in
    // both tests.
    for (const Case& c : {
             Case{"mesh", "polygons", false, DataType::Vec4u},
             Case{"mesh", "steps[0].points", false, DataType::Pos3f},
             Case{"mesh", "steps[0].normals", false, DataType::Vec3f},
             Case{"mesh", "steps[0].uvs", false, DataType::Vec2f},
             Case{"mesh", "steps[0].tangents", false, DataType::Vec4f},
             Case{"material", "preview.buf", false, DataType::Byte},
             Case{"complexIor", "iorK", false, DataType::Vec2d},
             Case{"complexIor", "ercData", false, DataType::Vec2d},
             Case{"complexIor", "outIorN", true, DataType::Vec2d},
             Case{"complexIor", "outTC", true, DataType::Vec2d},
         }) {
        // All rows run the same checks, so the trace adds the pair, for instance mesh.polygons, to
        // a failure message. Without it the message would not tell which row failed.
        SCOPED_TRACE(std::string(c.type) + "." + c.path);
        impl::Node* definition = def(c.type);
        // The pointer is used right after, so the check is fatal. It ends the whole test, and the
        // rows behind a missing type are not tried.
        ASSERT_NE(definition, nullptr);
        // No row expects Null, so a value left unset could not pass for a match.
        DataType found = DataType::Null;
        if (c.output) {
            // Outputs are read through impl::Output, inputs through the interface. The kind is
            // checked in this branch only; for inputs such as polygons and preview.buf the row
            // tests state it.
            auto* output = static_cast<impl::Output*>(definition->findOutput(c.path));
            ASSERT_NE(output, nullptr);
            EXPECT_EQ(output->type(), AttrType_Buffer);
            found = output->bufferType();
        } else {
            interfaces::IInput* input = definition->findInput(c.path);
            ASSERT_NE(input, nullptr);
            found = input->bufferType();
        }
        // Comparing names instead of enum values makes a failure readable. EXPECT_STREQ compares
        // the characters, so it does not matter whether both calls return the same pointer.
        EXPECT_STREQ(dataTypeName(found), dataTypeName(c.element));
    }
}

// The outputs are looked up on created nodes, where the buffer test reads the definitions. Many of
// them are looked for on derived types, so a break in inheritance shows up as a missing output.
TEST_F(CoreDefsFixture, OutputsHaveTheirKindsOnCreatedNodes) {
    struct Case {
        const char* type;
        const char* output;
        AttrType kind;
    };
    // bumpMap stands for a deep type: its bases include texture, texture3d and fileTexture. The
    // kind of an output does not follow that of the main input: map is a real number on bumpMap,
    // while outColor is a colour and outNormal a vector.
    for (const Case& c : {
             Case{"uber", "outNode", AttrType_String},
             Case{"principled", "outNode", AttrType_String},
             Case{"pbr", "outNode", AttrType_String},
             Case{"pbr", "outColor", AttrType_Rgba},
             Case{"pbr", "outSummary", AttrType_String},
             Case{"pbr", "outOpacityPath", AttrType_String},
             Case{"pbr", "outAoPath", AttrType_String},
             Case{"pbr", "outPath", AttrType_String},
             // The sixteen texture outputs reach every texture, however deep.
             Case{"bumpMap", "outColor", AttrType_Rgba},
             Case{"bumpMap", "outColorInv", AttrType_Rgba},
             Case{"bumpMap", "outAlphaInv", AttrType_Real},
             Case{"bumpMap", "outAverageInv", AttrType_Real},
             Case{"bumpMap", "outMin", AttrType_Real},
             Case{"bumpMap", "outMax", AttrType_Real},
             Case{"bumpMap", "outAInv", AttrType_Real},
             Case{"bumpMap", "outNormal", AttrType_Vec3},
             Case{"normalMap", "outNormal", AttrType_Vec3},
             Case{"fileTexture", "outVector", AttrType_Vec3},
             Case{"fileTexture", "outRes", AttrType_Vec2},
             Case{"fileTexture", "outAspect", AttrType_Real},
             Case{"fileTexture", "outColorSpace", AttrType_String},
             Case{"fileTexture", "outFile", AttrType_String},
             Case{"triplanar", "outVectorInv", AttrType_Vec3},
             Case{"checker", "outR", AttrType_Real},
             Case{"noise", "outValue", AttrType_Real},
             Case{"voronoi", "outValue", AttrType_Real},
             Case{"voronoi", "outNormal", AttrType_Vec3},
             Case{"flakes", "outNormal", AttrType_Vec3},
             Case{"flakes", "outAlpha", AttrType_Real},
             Case{"scratches", "outNormal", AttrType_Vec3},
             Case{"texform", "outUV", AttrType_Vec2},
             Case{"texform", "outU", AttrType_Real},
             Case{"placementTexform", "outV", AttrType_Real},
             Case{"defaultUVs", "uv0", AttrType_Vec2},
             Case{"defaultUVs", "uv15", AttrType_Vec2},
             Case{"namedUV", "uv", AttrType_Vec2},
             Case{"impactInfo", "tangentFrame", AttrType_Mat3},
             Case{"impactInfo", "bboxMin", AttrType_Pos3},
             Case{"complexIor", "outValue", AttrType_Real},
             Case{"complexIor", "outAverage", AttrType_Real},
             Case{"complexIor", "outColor", AttrType_Rgba},
             Case{"complexIor", "outErcCols", AttrType_UInt},
             Case{"complexIor", "outHaveTabulatedData", AttrType_Bool},
         }) {
        SCOPED_TRACE(std::string(c.type) + "." + c.output);
        // The second argument is the name, left empty here. Several rows create the same type
        // again through scene(), eight times for bumpMap, so nodes without a given name have to be
        // accepted side by side.
        interfaces::INode* node = scene().createNode(c.type, String(), String());
        ASSERT_NE(node, nullptr);
        // A static_cast leaves a null pointer null, so a wrong output name is still caught by the
        // check on the next line.
        auto* output = static_cast<impl::Output*>(node->findOutput(c.output));
        ASSERT_NE(output, nullptr);
        EXPECT_STREQ(attrTypeName(output->type()), attrTypeName(c.kind));
    }
}

// Whole vectors are compared, so a missing, extra or moved value fails. The order gives no hint of
// the default: space lists object first but defaults to uniform, and subdivision.triSubdiv lists
// smooth first but defaults to catmark.
TEST_F(CoreDefsFixture, ChoicesAreListedInOrder) {
    struct Case {
        const char* type;
        const char* input;
        std::vector<std::string> values;
    };
    // Expected on texture3d, on voronoi and scratches, and on pbr. scratches starts at cubic
    // instead of surface, yet has to offer the same seven values in the same order.
    const std::vector<std::string> projections = {"surface",     "cubic",  "planar",   "spherical",
                                                  "cylindrical", "screen", "screenFit"};
    const std::vector<std::string> spaces = {"object", "uniform", "world"};
    // The asterisk has to stay last, because the list for pbr is built relative to the end of this
    // one.
    const std::vector<std::string> imageExts = {".png",  ".jpg", ".jpeg", ".bmp", ".tga", ".tif",
                                                ".tiff", ".iff", ".dpx",  ".exr", ".hdr", "*"};
    std::vector<std::string> pbrExts = imageExts;
    // end() - 1 points at the asterisk and insert places the new value before it, so the 13 values
    // end in .hdr, .zip, *. A push_back would put .zip behind the asterisk and the comparison
    // would fail.
    pbrExts.insert(pbrExts.end() - 1, ".zip");
    // Defaults in the row tests have to be found in these lists: cornersPlus2 is the fourth of the
    // six values of fvarLinearInterp, and both is the last of the three of thinFilm.applyTo.
    // Renaming a choice that is also a default means changing two tests.
    for (const Case& c : {
             Case{"texture3d", "projection", projections},
             Case{"texture3d", "space", spaces},
             // A derived type that overrides a default keeps its base's choices.
             Case{"scratches", "projection", projections},
             Case{"voronoi", "projection", projections},
             Case{"pbr", "projection", projections},
             Case{"pbr", "space", spaces},
             Case{"fileTexture", "ext", imageExts},
             Case{"pbr", "ext", pbrExts},
             Case{"complexIor", "ext", {".yml", ".ior", ".txt", "*"}},
             Case{"fileTexture", "interpolation", {"none", "bilinear", "bicubic"}},
             Case{"pbr", "interpolation", {"none", "bilinear", "bicubic"}},
             Case{"fileTexture",
                  "orientation",
                  {"normal", "useExif", "flipHorizontal", "rotate180", "flipVertical", "transpose",
                   "rotateRight", "transverse", "rotateLeft"}},
             Case{"texform", "mode", {"standard", "decal", "usd"}},
             Case{"voronoi", "mode", {"closest", "edge", "voronoise", "watercolor"}},
             Case{"voronoi", "dimension", {"2D", "3D"}},
             Case{"flakes", "distribution", {"cellNoise", "vonMisesFisher"}},
             Case{"scratches", "dimension", {"2D", "3D"}},
             Case{"uber", "thinMedium.substrate", {"enabled", "disabled"}},
             Case{"uber", "thinFilm.applyTo", {"metallic", "specular", "both"}},
             Case{"layer", "mediumOpacity", {"inherit", "ignore", "opaque", "disabled"}},
             Case{"sheet", "mediumOpacity", {"inherit", "ignore", "opaque", "disabled"}},
             Case{"complexSheet", "mediumOpacity", {"inherit", "ignore", "opaque", "disabled"}},
             Case{"renderFlags", "boolean", {"none", "remove", "subtract", "cut"}},
             Case{"mesh", "subdivision.scheme", {"catmark", "bilinear"}},
             Case{
                 "mesh", "subdivision.vtxBoundaryInterp", {"none", "edgesOnly", "edgesAndCorners"}},
             Case{"mesh",
                  "subdivision.fvarLinearInterp",
                  {"none", "cornersOnly", "cornersPlus1", "cornersPlus2", "boundaries", "all"}},
             Case{"mesh", "subdivision.triSubdiv", {"smooth", "catmark"}},
         }) {
        SCOPED_TRACE(std::string(c.type) + "." + c.input);
        // The values are read from the definition, so this test creates no nodes.
        EXPECT_EQ(enumTexts(def(c.type), c.input), c.values);
    }
}

// The built-in materials of the complex index of refraction, after the two sources of its own,
// each with its English label; the polymers and catalogue glasses go by neutral names.
TEST_F(CoreDefsFixture, ComplexIorOffersItsSourcesThenTheBuiltInMaterials) {
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"path", "Use Path"}, {"data", "Use Data"},
        {"aluminum", "Metal - Aluminum"}, {"brass", "Metal - Brass"},
        {"copper", "Metal - Copper"}, {"gold", "Metal - Gold"}, {"iron", "Metal - Iron"},
        {"lead", "Metal - Lead"}, {"mercury", "Metal - Mercury"},
        {"platinum", "Metal - Platinum"}, {"silver", "Metal - Silver"},
        {"titanium", "Metal - Titanium"},
        {"bk7", "Glass - Borosilicate crown (BK7 type)"},
        {"baf10", "Glass - Barium flint (BAF10 type)"},
        {"soda_lime_green", "Glass - Soda-lime (green)"},
        {"soda_lime_clear", "Glass - Soda-lime (clear)"},
        {"soda_lime_grey", "Glass - Soda-lime (grey)"},
        {"soda_lime_bronze", "Glass - Soda-lime (bronze)"},
        {"water", "Liquid - Water"}, {"acetone", "Liquid - Acetone"},
        {"benzene", "Liquid - Benzene"}, {"cellulose", "Plastic - Cellulose"},
        {"styreneAcrylic", "Plastic - Styrene-acrylic copolymer"},
        {"cycloOlefinA", "Plastic - Cyclo-olefin polymer A"}, {"pmma", "Plastic - PMMA"},
        {"polycarbonate", "Plastic - Polycarbonate"}, {"polystyrene", "Plastic - Polystyrene"},
        {"pvp", "Plastic - PVP"}, {"cycloOlefinB", "Plastic - Cyclo-olefin polymer B"},
        {"diamond", "Crystal - Diamond"}, {"germanium", "Crystal - Germanium"},
        {"ice", "Crystal - Ice"}, {"quartz", "Crystal - Quartz"}, {"salt", "Crystal - Salt"},
        {"sapphire", "Crystal - Sapphire"}, {"silicon", "Crystal - Silicon"},
        {"acetylene", "Soot - Acetylene"}, {"diesel", "Soot - Diesel"},
        {"propane", "Soot - Propane"},
    };
    // clang-format on
    auto* input = static_cast<impl::Input*>(def("complexIor")->findInput("type"));
    // The later lookups share this one AttrInfo of the definition's input: the labels inside the
    // lambda and the help texts in the loop at the end.
    auto* info = static_cast<impl::AttrInfo*>(input->attrInfo());
    // A missing item or label becomes a marker text instead of a null access. The marker then
    // stands in the compared list next to the value it belongs to, so one run shows all the gaps.
    auto englishLabel = [&](const std::string& value) -> std::string {
        auto* item = static_cast<impl::EnumItem*>(info->findEnumItem(String(value.c_str())));
        if (!item) return "<no item>";
        const auto* label = item->labels().find(String("en"));
        return label ? label->value.buf() : "<no label>";
    };
    // The values come in the order in which they are offered and each label by a lookup of its
    // value. The comparison below therefore covers the set, the order and the label texts
    // together.
    std::vector<std::pair<std::string, std::string>> offered;
    for (const std::string& value : enumTexts(def("complexIor"), "type"))
        offered.emplace_back(value, englishLabel(value));
    EXPECT_EQ(offered, expected);
    // A material's help names it as its label does, after the kind.
    for (auto it = expected.begin() + 2; it != expected.end(); ++it) {
        // The loop starts at the third entry because path and data have no " - " in their labels.
        // For them find would give npos, npos + 3 wraps to 2, and Use Path would be cut to "e
        // Path".
        auto* item = static_cast<impl::EnumItem*>(info->findEnumItem(String(it->first.c_str())));
        ASSERT_NE(item, nullptr) << it->first;
        // In Metal - Gold the separator is found at 5, and cutting at 5 + 3 = 8 leaves Gold, so
        // the help must read "Measured refractive index of Gold." Hyphens without spaces, as in
        // Soda-lime, do not count as the separator.
        EXPECT_EQ(
            std::string(item->help(String("en")).buf()),
            "Measured refractive index of " + it->second.substr(it->second.find(" - ") + 3) + ".");
    }
}

// The colour space of an image is chosen among "Auto" and the configuration's spaces, which the
// definition takes from the library's function at load time.
TEST_F(CoreDefsFixture, FileTextureColorSpacesComeFromTheConfiguration) {
    // Built at run time from colorSpaces(), so the test does not depend on which names the
    // configuration has. The order matters: Auto comes first, then the names as the configuration
    // gives them.
    std::vector<std::string> expected = {"Auto"};
    for (const std::string& name : qm::testing::texts(ColorConfig::colorSpaces()))
        expected.push_back(name);
    EXPECT_EQ(enumTexts(def("fileTexture"), "colorSpace"), expected);
    // bumpMap has fileTexture among its bases and must inherit the whole list, Auto included.
    EXPECT_EQ(enumTexts(def("bumpMap"), "colorSpace"), expected);
}

// The lists are compared whole and in order, so an additional accepted type fails just as a
// missing one does. Some rows repeat an inherited input, such as normal on uber from material and
// uvCoord on checker from texture, to show that the accepted types are inherited with it.
TEST_F(CoreDefsFixture, InputsAcceptTheirSources) {
    struct Case {
        const char* type;
        const char* input;
        std::vector<std::string> accepted;
    };
    // Colour inputs do not all accept the same sources: base.color also takes complexIor, while
    // the borderColor inputs stop at texture and maths. The overrides of pbr listed here take
    // inputImagePath first and then one further type, for instance bumpMap for overrides.bump.
    for (const Case& c : {
             Case{"material", "normal", {"normalTexture"}},
             Case{"material", "bevel", {"bevel"}},
             Case{"uber", "normal", {"normalTexture"}},
             Case{"principled", "base.color", {"texture", "maths", "complexIor"}},
             Case{"uber", "base.color", {"texture", "maths", "complexIor"}},
             Case{"layer", "thinFilm", {"thinFilm"}},
             Case{"layer", "scattering", {"scattering"}},
             Case{"pbr", "borderColor", {"texture", "maths"}},
             Case{"pbr", "uvCoord", {"texform"}},
             Case{"pbr", "rgbXform", {"rgbXform"}},
             Case{"pbr", "overrides.color", {"inputImagePath", "fileTexture"}},
             Case{"pbr", "overrides.bump", {"inputImagePath", "bumpMap"}},
             Case{"pbr", "overrides.normal", {"inputImagePath", "normalTexture"}},
             Case{"pbr", "overrides.displacement", {"inputImagePath", "displacementMap"}},
             Case{"texture", "uvCoord", {"texform"}},
             Case{"checker", "uvCoord", {"texform"}},
             Case{"fileTexture", "borderColor", {"texture", "maths"}},
             Case{"normalMap", "borderColor", {"texture", "maths"}},
             Case{"normalMap", "map", {"texture"}},
             Case{"mesh", "subdivision.override", {"subdivision"}},
             Case{"mesh", "displacement", {"displacementMap"}},
             Case{"mesh", "grass", {"grass"}},
         }) {
        SCOPED_TRACE(std::string(c.type) + "." + c.input);
        EXPECT_EQ(acceptedTypes(def(c.type), c.input), c.accepted);
    }
}

// Abstract and internal are separate marks. The first loop expects abstract types, the second
// types that are internal but concrete, and the third types that are neither.
TEST_F(CoreDefsFixture, OnlyTheBasesAreAbstractAndOnlyGeneratedNodesInternal) {
    // Each of these types appears among the bases of other types in the row tests, as geometry
    // does for mesh and smart for uber.
    for (const char* type : {"geometry", "smart", "material", "surface", "medium", "texture",
                             "texture3d", "normalTexture"}) {
        // The type is streamed into each message because these loops set no trace. The null check
        // is fatal, since the next line uses the pointer.
        ASSERT_NE(def(type), nullptr) << type;
        EXPECT_TRUE(def(type)->isAbstract()) << type;
    }
    // principled is internal although uber, with the same bases, is not. The mark only sets these
    // types apart: OutputsHaveTheirKindsOnCreatedNodes creates a node of each of the four, so they
    // must not be abstract.
    for (const char* type : {"principled", "defaultUVs", "namedUV", "impactInfo"}) {
        ASSERT_NE(def(type), nullptr) << type;
        EXPECT_TRUE(def(type)->isInternal()) << type;
        EXPECT_FALSE(def(type)->isAbstract()) << type;
    }
    // Internal marks are not inherited: users place these.
    for (const char* type :
         {"uber", "pbr", "mesh", "renderFlags", "layer", "sheet", "fileTexture", "bumpMap",
          "normalMap", "texform", "placementTexform", "triplanar", "checker", "grid", "noise",
          "voronoi", "flakes", "scratches", "complexIor"}) {
        // Serving as a base does not make a type abstract. sheet derives from layer, bumpMap from
        // fileTexture and placementTexform from texform, and all of these have to stay concrete.
        ASSERT_NE(def(type), nullptr) << type;
        EXPECT_FALSE(def(type)->isInternal()) << type;
        EXPECT_FALSE(def(type)->isAbstract()) << type;
    }
}

// Old files are recognised by these inputs; a node created today must not have them.
TEST_F(CoreDefsFixture, CreatedNodesLackTheInputsOfOldFiles) {
    // Each pair states that an input is absent. Any unknown name is absent too, so the spelling
    // has to be exactly the one by which old files are recognised.
    struct Case {
        const char* type;
        const char* input;
    };
    // A name barred from one type can be right on another, so each pair has to be read as a whole.
    // layer must not have opacity, while sheet has it from material; thickness is barred from
    // scratches but present on grid; scale is barred from flakes but present on noise.
    for (const Case& c : {
             Case{"uber", "layers"},           Case{"principled", "layers"},
             Case{"sheet", "layers"},          Case{"layer", "surface"},
             Case{"layer", "medium"},          Case{"sheet", "surface"},
             Case{"sheet", "medium"},          Case{"layer", "coating"},
             Case{"layer", "opacity"},         Case{"mesh", "triangles"},
             Case{"noise", "frequency"},       Case{"scratches", "frequency"},
             Case{"scratches", "thickness"},   Case{"texform", "repeatUV"},
             Case{"texform", "rotateUV"},      Case{"placementTexform", "repeatUV"},
             Case{"flakes", "scale"},          Case{"flakes", "sizeVariation"},
             Case{"flakes", "normalStrength"}, Case{"fileTexture", "path"},
             Case{"bumpMap", "path"},          Case{"complexIor", "path"},
         }) {
        SCOPED_TRACE(std::string(c.type) + "." + c.input);
        // A created node is asked instead of the definition, so an input that creation itself
        // added would be found as well.
        interfaces::INode* node = scene().createNode(c.type, String(), String());
        // Without a node there would be nothing to ask, so a type that cannot be created ends the
        // test here and does not count as lacking the input.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->findInput(c.input), nullptr);
    }
}

// A new mesh holds one motion-blur step, which the importers write without appending it.
TEST_F(CoreDefsFixture, NewMeshHoldsOneStep) {
    interfaces::INode* mesh = scene().createNode("mesh", String(), String());
    ASSERT_NE(mesh, nullptr);
    // The cast to impl::Input is for inputCount, which for this array gives the number of steps it
    // holds.
    auto* steps = static_cast<impl::Input*>(mesh->findInput("steps"));
    ASSERT_NE(steps, nullptr);
    // Exactly one. With none, the path steps[0].points of the row tests and the broken-mesh test
    // would have no element to lead to; with two, an importer that writes only the first would
    // leave an empty step behind.
    EXPECT_EQ(steps->inputCount(), 1u);
    // A step is a group of named inputs, among them points, normals, uvs and tangents, so the
    // element type is Object and not a buffer.
    EXPECT_STREQ(attrTypeName(steps->arrayType()), "Object");
    interfaces::IInput* channels = mesh->findInput("channels");
    ASSERT_NE(channels, nullptr);
    EXPECT_STREQ(attrTypeName(channels->arrayType()), "String");
    // The elements of channels are plain strings, and the definition names no node type as a
    // source for them.
    EXPECT_THAT(acceptedTypes(def("mesh"), "channels"), IsEmpty());
}

// A bound's number whatever its kind: integers for the integer inputs, a real for the others.
double boundNumber(const impl::Value& bound) {
    // The payload word has to pass through int64 before it becomes a double. A bound of -1 has the
    // bits of 2^64 - 1, and read as unsigned it would come out as about 1.8e19.
    if (bound.tag == AttrType_Int) return static_cast<double>(static_cast<int64>(bound.payload[0]));
    if (bound.tag == AttrType_UInt) return static_cast<double>(bound.payload[0]);
    // For a bound with several components this looks at the first one alone, as with coverage of
    // placementTexform, which is a Vec2.
    return bound.component(0);
}

// The defaults given in the row tests lie inside these ranges: opacity is 100 at the upper end of
// 0 to 100, octaves is 3 within 1 to 10, and strength of bumpMap is 0.25 within -1000 to 1000.
// When a default moves past a bound, both tests need a look.
TEST_F(CoreDefsFixture, BoundsHoldTheDefaultsAndTheStatedRanges) {
    struct Case {
        const char* type;
        const char* input;
        double min;
        double max;
    };
    // Inputs with similar names have ranges of their own. strength runs to 1000 either way on
    // bumpMap but only to 10 on normalMap, and base.rotation of uber goes from 0 to 360 while
    // rotate of texform goes from -360 to 360.
    for (const Case& c : {
             Case{"material", "opacity", 0, 100},
             Case{"uber", "opacity", 0, 100},
             Case{"principled", "base.metallic", 0, 1},
             Case{"uber", "thinMedium.anisotropy", -1, 1},
             Case{"uber", "base.rotation", 0, 360},
             Case{"pbr", "specularity", 0, 1},
             Case{"pbr", "normalStrength", -10, 10},
             Case{"fileTexture", "variation", -1, 1},
             Case{"bumpMap", "strength", -1000, 1000},
             Case{"normalMap", "strength", -10, 10},
             Case{"texform", "rotate", -360, 360},
             Case{"placementTexform", "coverage", 0, 1000},
             Case{"noise", "octaves", 1, 10},
             Case{"flakes", "density", 0, 1},
             Case{"scratches", "depth", -1, 1},
             // The stated maximum of 0 is widened to hold the default of 1.
             Case{"voronoi", "jitter", 0, 1},
         }) {
        SCOPED_TRACE(std::string(c.type) + "." + c.input);
        // The bounds belong to the definition, so no node is created. The cast leads to attrInfo
        // and from there to minValue and maxValue.
        auto* input = static_cast<impl::Input*>(def(c.type)->findInput(c.input));
        ASSERT_NE(input, nullptr);
        auto* info = static_cast<impl::AttrInfo*>(input->attrInfo());
        ASSERT_NE(info, nullptr);
        // boundNumber brings integer and real bounds to one type, so a single table of doubles
        // serves inputs such as octaves, a UInt, and opacity, a Real. The expected bounds are
        // whole numbers, which a double holds exactly.
        EXPECT_DOUBLE_EQ(boundNumber(info->minValue()), c.min);
        EXPECT_DOUBLE_EQ(boundNumber(info->maxValue()), c.max);
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
