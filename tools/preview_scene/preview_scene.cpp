// Makes the material-preview scene that the library embeds: a textured sphere on a floor with a
// body mesh beside it and a disk behind, seen through a thin-lens camera and lit by an image dome.
// The two images are drawn here; the scene is built through the SDK's public classes and saved
// as a zipped scene with its images.
//
//     preview_scene OUTPUT.vsz      writes the archive
//     preview_scene --print ARCHIVE  prints the archive's scene as text (to compare two runs)
#include <OpenImageIO/imageio.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "sdk/api/vessa.h"

namespace {

using namespace qm;
using namespace qm::vessa_sdk;

constexpr double kPi = std::numbers::pi;

// ---- Images ----

struct Colour {
    float r, g, b;
};

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Writes `pixels` (RGB floats, row by row from the top) as `path` in the file's own format,
// stored as `format`.
bool writeImage(const std::string& path, int width, int height, OIIO::TypeDesc format,
                const std::vector<float>& pixels, const char* compression) {
    auto out = OIIO::ImageOutput::create(path);
    if (!out) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), OIIO::geterror().c_str());
        return false;
    }
    OIIO::ImageSpec spec(width, height, 3, format);
    spec.attribute("compression", compression);
    const bool written = out->open(path, spec) &&
                         out->write_image(OIIO::TypeDesc::FLOAT, pixels.data()) && out->close();
    if (!written)
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), out->geterror().c_str());
    return written;
}

// A latitude-longitude sky: a blue zenith fading to a pale horizon, a darker ground below it,
// and a small bright sun with a soft glow, so that previews show highlights and shadows.
std::vector<float> drawSky(int width, int height) {
    const Colour zenith{0.18f, 0.32f, 0.65f}, horizon{0.85f, 0.88f, 0.9f},
        ground{0.22f, 0.19f, 0.16f}, sun{4000.0f, 3700.0f, 3300.0f};
    const double sunAzimuth = 0.3 * kPi, sunElevation = 0.2 * kPi;
    const double sunX = std::cos(sunElevation) * std::cos(sunAzimuth),
                 sunY = std::sin(sunElevation),
                 sunZ = std::cos(sunElevation) * std::sin(sunAzimuth);
    std::vector<float> pixels;
    pixels.reserve(size_t(width) * size_t(height) * 3);
    for (int row = 0; row < height; ++row) {
        const double elevation = kPi * (0.5 - (row + 0.5) / height);
        for (int column = 0; column < width; ++column) {
            const double azimuth = 2 * kPi * (column + 0.5) / width;
            const double x = std::cos(elevation) * std::cos(azimuth), y = std::sin(elevation),
                         z = std::cos(elevation) * std::sin(azimuth);
            Colour c = y >= 0 ? mix(horizon, zenith, float(std::pow(y, 0.6)))
                              : mix(horizon, ground, float(std::min(1.0, -y * 8)));
            const double toSun = std::clamp(x * sunX + y * sunY + z * sunZ, -1.0, 1.0);
            const float glow = float(std::pow(std::max(toSun, 0.0), 64) * 2);
            c = {c.r + glow, c.g + glow * 0.9f, c.b + glow * 0.7f};
            if (toSun > std::cos(0.04)) c = sun;
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        }
    }
    return pixels;
}

// A checker of two warm colours with thin light lines between the squares: the file texture on
// the sphere, which shows how a material takes a texture and how it bends around a curve.
std::vector<float> drawTexture(int size) {
    const Colour light{0.85f, 0.62f, 0.32f}, dark{0.45f, 0.16f, 0.1f}, line{0.95f, 0.93f, 0.85f};
    const int squares = 8, cell = size / squares;
    std::vector<float> pixels;
    pixels.reserve(size_t(size) * size_t(size) * 3);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const bool edge = row % cell == 0 || column % cell == 0;
            const Colour c = edge ? line : ((row / cell + column / cell) % 2 ? dark : light);
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        }
    }
    return pixels;
}

// ---- Meshes ----

// A surface given over (u, v) in [0, 1]^2 as a point and its normal.
struct SurfacePoint {
    math::Vec3f point, normal;
};
using Surface = std::function<SurfacePoint(double u, double v)>;

// A mesh node of `columns` x `rows` quads over the surface, with normals and texture
// coordinates. Seams repeat their vertices, so every quad has texture coordinates of its own.
Node makeMesh(Scene& scene, const char* name, int columns, int rows, const Surface& surface) {
    std::vector<math::Vec3f> points, normals;
    std::vector<math::Vec2f> uvs;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const double u = double(i) / columns, v = double(j) / rows;
            const SurfacePoint at = surface(u, v);
            points.push_back(at.point);
            normals.push_back(at.normal);
            uvs.push_back(math::Vec2f(float(u), float(v)));
        }
    }
    std::vector<math::Vec4u> polygons;
    const auto index = [columns](int i, int j) { return uint32(j * (columns + 1) + i); };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            polygons.push_back(
                math::Vec4u(index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)));

    Node mesh = scene.createNode("mesh", name);
    const auto fill = [](Input input, DataType type, const void* data, size_t count) {
        input.setBuffer(BufRef{const_cast<void*>(data), type, count, 0, 0, false});
    };
    fill(mesh.input("polygons"), DataType::Vec4u, polygons.data(), polygons.size());
    fill(mesh.findInput("steps[0].points"), DataType::Pos3f, points.data(), points.size());
    fill(mesh.findInput("steps[0].normals"), DataType::Vec3f, normals.data(), normals.size());
    fill(mesh.findInput("steps[0].uvs"), DataType::Vec2f, uvs.data(), uvs.size());
    return mesh;
}

math::Vec3f vec(double x, double y, double z) {
    return math::Vec3f(float(x), float(y), float(z));
}

SurfacePoint spherePoint(double u, double v, double radius) {
    const double theta = 2 * kPi * u, phi = kPi * v;
    const math::Vec3f n =
        vec(std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta));
    return {vec(n.x * radius, n.y * radius, n.z * radius), n};
}

SurfacePoint torusPoint(double u, double v, double major, double minor) {
    const double theta = 2 * kPi * u, phi = 2 * kPi * v;
    const math::Vec3f n =
        vec(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta));
    return {vec((major + minor * std::cos(phi)) * std::cos(theta), minor * std::sin(phi),
                (major + minor * std::cos(phi)) * std::sin(theta)),
            n};
}

// Flat shapes in the xz plane facing up: a square of `size`, and a disk of `radius`.
SurfacePoint squarePoint(double u, double v, double size) {
    return {vec((u - 0.5) * size, 0, (0.5 - v) * size), vec(0, 1, 0)};
}

SurfacePoint diskPoint(double u, double v, double radius) {
    const double theta = -2 * kPi * u;
    return {vec(v * radius * std::cos(theta), 0, v * radius * std::sin(theta)), vec(0, 1, 0)};
}

// ---- The scene ----

// A transform node at `position` whose rows are the given axes, holding `child`, in the world.
Node place(Scene& scene, Node child, math::Vec3d position, math::Vec3d x = math::Vec3d(1, 0, 0),
           math::Vec3d y = math::Vec3d(0, 1, 0), math::Vec3d z = math::Vec3d(0, 0, 1)) {
    Node xform = scene.createNode("xform", String(child.name()) + "Xform");
    xform.findInput("steps[0].xform")
        .setMat4(math::Mat4(x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x,
                            position.y, position.z, 1));
    child.parentTo(xform);
    xform.parentTo(scene.world(true));
    return xform;
}

// The unit vector from `from` towards `to`.
math::Vec3d direction(math::Vec3d from, math::Vec3d to) {
    const math::Vec3d v(to.x - from.x, to.y - from.y, to.z - from.z);
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return math::Vec3d(v.x / length, v.y / length, v.z / length);
}

math::Vec3d cross(math::Vec3d a, math::Vec3d b) {
    return math::Vec3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Node uber(Scene& scene, const char* name, math::Rgba colour, double metallic, double roughness) {
    Node material = scene.createNode("uber", name);
    material.findInput("base.color").setRgba(colour);
    material.findInput("base.metallic").setReal(metallic);
    material.findInput("specular.roughness").setReal(roughness);
    return material;
}

void buildScene(Scene& scene, const std::string& imageDir) {
    Node settings = scene.settings(true);
    scene.world(true);

    Node camera = scene.createNode("camera", "camera");
    camera.input("resolution").setVec2(math::Vec2(256, 256));
    Node lens = scene.createNode("thinLens", "lens");
    lens.findInput("steps[0].focalLen").setReal(50);
    lens.findInput("steps[0].fStop").setReal(8);
    lens.findInput("steps[0].focusDist").setReal(4.2);
    Node sensor = scene.createNode("sensor", "sensor");
    sensor.input("size").setVec2(math::Vec2(36, 36));
    camera.input("lens") = lens;
    camera.input("sensor") = sensor;
    // The camera looks along its third axis, from above and in front, at the sphere's centre.
    const math::Vec3d eye(0, 1.6, -3.9), target(0, 0.5, 0);
    const math::Vec3d forward = direction(eye, target);
    const math::Vec3d right = direction(math::Vec3d(), cross(math::Vec3d(0, 1, 0), forward));
    place(scene, camera, eye, right, cross(forward, right), forward);
    settings.input("camera") = camera;

    Node dome = scene.createNode("imageDome", "imageDome");
    dome.setPath(String(imageDir.c_str()), "imageDome", ".exr");
    settings.input("environment") = dome;
    settings.input("beautyPass") = scene.createNode("beautyPass", "beauty");

    Node texture = scene.createNode("fileTexture", "sphereTexture");
    texture.setPath(String(imageDir.c_str()), "sphere", ".png");
    texture.input("interpolation") = "bilinear";

    Node sphereMaterial = uber(scene, "sphereMaterial", math::Rgba(1, 1, 1, 1), 0, 20);
    sphereMaterial.findInput("base.color").connect(texture.output("outColor"));
    Node sphere = makeMesh(scene, "sphere", 48, 24,
                           [](double u, double v) { return spherePoint(u, v, 0.5); });
    place(scene, sphere, math::Vec3d(0, 0.5, 0)).input("material") = sphereMaterial;

    Node body = makeMesh(scene, "body", 32, 12,
                         [](double u, double v) { return torusPoint(u, v, 0.3, 0.12); });
    Node paint = scene.createNode("carPaint", "bodyMaterial");
    paint.input("color").setRgba(math::Rgba(0.05, 0.12, 0.45, 1));
    paint.findInput("flakes.strength").setReal(0.5);
    place(scene, body, math::Vec3d(1.1, 0.12, 0.3)).input("material") = paint;

    Node plane =
        makeMesh(scene, "plane", 1, 1, [](double u, double v) { return squarePoint(u, v, 12); });
    Node ceramic = scene.createNode("ceramic", "floorMaterial");
    ceramic.input("color").setRgba(math::Rgba(0.5, 0.5, 0.5, 1));
    // The floor's tiles: a soft checker mapped through a colour ramp of two warm greys.
    Node tiles = scene.createNode("checker", "floorTiles");
    tiles.input("blur") = 0.2;
    Node ramp = scene.createNode("colorRamp", "floorRamp");
    ramp.input("mode") = "smoothStep";
    const struct {
        double position;
        math::Rgba color;
    } stops[] = {{0.0, math::Rgba(0.35, 0.33, 0.3, 1)}, {1.0, math::Rgba(0.7, 0.68, 0.64, 1)}};
    // A new ramp holds one stop already (an object array's first element): it takes the first.
    Input list = ramp.input("stops");
    for (size_t i = 0; i < std::size(stops); ++i) {
        Input element = i == 0 ? list.input(uint64(0)) : list.appendElement();
        element.input("position") = stops[i].position;
        element.input("color") = stops[i].color;
    }
    ramp.input("value").connect(tiles.output("outAverage"));
    ceramic.input("color").connect(ramp.output("outColor"));
    place(scene, plane, math::Vec3d(0, 0, 0)).input("material") = ceramic;

    // The disk stands upright behind the sphere as a backdrop: its normal faces the camera.
    Node disk =
        makeMesh(scene, "disk", 48, 1, [](double u, double v) { return diskPoint(u, v, 1.6); });
    Node quick = scene.createNode("quickMaterial", "diskMaterial");
    quick.input("type") = "plastic";
    quick.input("color").setRgba(math::Rgba(0.8, 0.3, 0.2, 1));
    place(scene, disk, math::Vec3d(0, 1.4, 2.5), math::Vec3d(1, 0, 0), math::Vec3d(0, 0, -1),
          math::Vec3d(0, 1, 0))
        .input("material") = quick;
}

// The archive's scene as text, read by a fresh scene with the built-in definitions.
int printArchive(const std::string& archive) {
    Scene scene;
    if (!scene.loadDefs(String()) || !scene.read(String(archive.c_str()))) return 1;
    std::fputs(scene.serialize().buf(), stdout);
    return 0;
}

int writeArchive(const std::string& archive) {
    // The images are drawn into a folder of their own; the archive keeps them by file name.
    char pattern[] = "/tmp/preview-scene-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string imageDir = pattern;
    const bool drawn = writeImage(imageDir + "/imageDome.exr", 128, 64, OIIO::TypeDesc::HALF,
                                  drawSky(128, 64), "zip") &&
                       writeImage(imageDir + "/sphere.png", 128, 128, OIIO::TypeDesc::UINT8,
                                  drawTexture(128), "zip");
    bool written = false;
    if (drawn) {
        Scene scene;
        if (scene.loadDefs(String())) {
            buildScene(scene, imageDir);
            written = scene.write(String(archive.c_str()));
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(imageDir, ignored);
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--print") return printArchive(argv[2]);
    if (argc == 2 && argv[1][0] != '-') return writeArchive(argv[1]);
    std::fprintf(stderr, "usage: %s OUTPUT.vsz | --print ARCHIVE.vsz\n", argv[0]);
    return 2;
}
