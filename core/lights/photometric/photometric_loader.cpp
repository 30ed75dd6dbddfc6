#include "core/lights/photometric/photometric_loader.h"

#include <mutex>

#include "core/lights/photometric/ies_file.h"
#include "core/lights/photometric/ldt_file.h"
#include "core/materials/node_inputs.h"
#include "corelib/hash.h"
#include "corelib/hash_map.h"
#include "corelib/log.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kRightAngle = 1.5707964f;
constexpr float kFullCircle = 6.2831855f;

// Every file's first message, for the life of the process (never destroyed, so a light
// loaded late in the exit still finds it).
struct ReportTable {
    std::mutex mutex;
    ds::HashMap<uint64, String> messages;
};
ReportTable& reportTable() {
    static ReportTable* const table = new ReportTable;
    return *table;
}

// The symmetry of an IES file's angles, in degrees as written.
uint8 iesSymmetry(const IesFile& file) {
    uint8 symmetry = PhotometricTable::kUnsupported;
    const float last = file.horizontalMax;
    if (file.horizontalMin == 0) {
        if (file.horizontalAngleCount == 1) {
            if (last == 0 || last == 90 || last == 180 || last == 360)
                symmetry = PhotometricTable::kRotational;
        } else if (last == 90) {
            symmetry = PhotometricTable::kQuadrant;
        } else if (last == 180) {
            symmetry = PhotometricTable::kBilateral;
        } else if (last == 360) {
            symmetry = PhotometricTable::kFull;
        }
    }
    if (file.verticalMin != 0 || (file.verticalMax != 90 && file.verticalMax != 180))
        symmetry = PhotometricTable::kUnsupported;
    return symmetry;
}

bool fillFromIes(PhotometricTable& table, const IesFile& file) {
    ds::Vector<float> values(file.candela.data(), file.candela.data() + file.candela.size());
    if (!table.assign(std::move(values), uint32(file.horizontalAngleCount),
                      uint32(file.verticalAngleCount)))
        return false;
    table.setAngles(file.verticalMin * kDegree, file.verticalMax * kDegree,
                    file.horizontalMin * kDegree, file.horizontalMax * kDegree, iesSymmetry(file));
    return true;
}

// EULUMDAT symmetries keep different halves and quarters of the C-planes; each maps onto the
// table's symmetry, and the vertical range is the file's own gamma range.
bool fillFromLdt(PhotometricTable& table, const LdtFile& file) {
    const uint32 rows = uint32(file.heldPlaneCount());
    const uint32 perRow = uint32(file.gammaCount);
    ds::Vector<float> values(file.intensities.data(),
                             file.intensities.data() + file.intensities.size());
    uint8 symmetry = PhotometricTable::kRotational;
    float shift = 0, last = 0;
    uint32 tableRows = rows;
    switch (file.symmetry) {
        case 0:
            // All planes from C0 to one step short of C360: C0 again closes the circle.
            if (rows > 1) {
                for (uint32 v = 0; v < perRow; ++v) values.push_back(values[v]);
                ++tableRows;
                symmetry = PhotometricTable::kFull;
                last = kFullCircle;
            }
            break;
        case 2:
            symmetry = PhotometricTable::kBilateral;
            last = 3.1415927f;
            break;
        case 3:
            // C270 through C0 to C90, symmetric about the C90-C270 plane.
            symmetry = PhotometricTable::kBilateral;
            shift = kRightAngle;
            last = 3.1415927f;
            break;
        case 4:
            symmetry = PhotometricTable::kQuadrant;
            last = kRightAngle;
            break;
        default:
            break;
    }
    if (rows == 1) symmetry = PhotometricTable::kRotational;
    if (!table.assign(std::move(values), tableRows, perRow)) return false;
    table.setAngles(file.gammaAngles.front() * kDegree, file.gammaAngles.back() * kDegree, 0, last,
                    symmetry, shift);
    return true;
}

}  // namespace

String photometricFilePath(const vessa_sdk::Node& node) {
    vessa_sdk::Scene scene = node.scene();
    String path = scene ? scene.resolveInputPath(node, false) : String();
    // A file that is not found keeps its name, so that its message says which one is missing.
    if (path.isEmpty() && node.isPath() && !inputIfAny(node, "file").asString(false).isEmpty())
        path = node.asPath();
    if (path.endsWith(".ies", true) || path.endsWith(".ldt", true)) return path;
    return String();
}

void PhotometricLoader::reportOnce(const String& path, const String& message, bool isWarning) {
    ReportTable& table = reportTable();
    const uint64 key = hash(path.buf(), path.len());
    const std::lock_guard<std::mutex> lock(table.mutex);
    if (table.messages.find(key)) return;
    table.messages.set(key, message);
    if (isWarning)
        logWarning("%s", message.buf());
    else
        logError("%s", message.buf());
}

bool PhotometricLoader::load(PhotometricTable& table, const String& path) {
    IesFile ies;
    LdtFile ldt;
    String error, warning;
    const bool isLdt = path.endsWith("ldt", true);
    const char* const prefix = isLdt ? "LDT loader: %s" : "IES loader: %s";
    const bool read =
        isLdt ? LdtFile::read(path, error, warning, ldt) : IesFile::read(path, error, warning, ies);
    const auto report = [&](const String& text, bool isWarning) {
        reportOnce(path, String::format(prefix, text.buf()), isWarning);
    };
    if (!read || !error.isEmpty()) {
        if (!error.isEmpty()) report(error, false);
        if (!read && !warning.isEmpty()) report(warning, true);
        return false;
    }
    if (!warning.isEmpty()) report(warning, true);

    // A table whose value count disagrees with its counts would be read past its end.
    if (isLdt) {
        if (ldt.intensities.size() != uint64(ldt.heldPlaneCount()) * uint64(ldt.gammaCount) ||
            ldt.gammaAngles.empty()) {
            report(String("Error reading <Luminous intensity distribution> property: ") + path,
                   false);
            return false;
        }
        return fillFromLdt(table, ldt);
    }
    if (ies.candela.size() != uint64(ies.verticalAngleCount) * uint64(ies.horizontalAngleCount)) {
        report(String("Error reading <candela values> property: ") + path, false);
        return false;
    }
    if (!fillFromIes(table, ies)) return false;
    if (table.symmetry == PhotometricTable::kUnsupported) {
        reportOnce(path,
                   String::format("IES loader: unsupported photometric angles: %s", path.buf()),
                   true);
        return false;
    }
    return true;
}

}  // namespace qm::vessa
