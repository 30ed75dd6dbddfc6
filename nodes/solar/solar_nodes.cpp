/*
 * Works out the sun's position for location and solar context nodes and keeps city names and
 * coordinates in step. prepareState computes a node's results and stores them in its record;
 * evaluate then only hands out the stored value for the output asked for, so it needs prepareState
 * to have run. Connected location, date-time and direction nodes take precedence over the
 * context's own inputs. The changed callbacks at the end share one function that works on
 * whichever node the input belongs to.
 */
#include "nodes/solar/solar_nodes.h"

#include <cmath>

#include "nodes/framework/record_entry_points.h"
#include "nodes/solar/cities.h"
#include "nodes/solar/time_zones.h"
#include "sdk/api/sun_position.h"
#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::nodes {

namespace {

constexpr double kDegrees = 0.017453292519943295;
// In degrees, about 111 metres of latitude, so a rounded coordinate still counts as its city.
constexpr double kCityTolerance = 0.001;

// Leaves out every fourth element and the last row, so only the three axes remain and any
// translation is dropped.
math::Mat3 upperLeft(const math::Mat4& m) {
    return math::Mat3(m.m[0], m.m[1], m.m[2], m.m[4], m.m[5], m.m[6], m.m[8], m.m[9], m.m[10]);
}

// A turn by `radians` about the vertical axis: how far the natural north is rotated.
math::Mat3 northTurn(double radians) {
    const double c = std::cos(radians), s = std::sin(radians);
    // At 90 degrees the rows are (0, 1, 0), (-1, 0, 0) and (0, 0, 1): x turns to y and z, the
    // vertical, stays.
    return math::Mat3(c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0);
}

// The world rotation of the first visible instance of `node` under the world node, scale
// removed; false when the node has no such instance.
template <class Target>
bool placedRotation(Scene& scene, const Target& node, math::Mat3& rotation) {
    const Path path = scene.firstPathTo(node, true);
    // The rotation is left untouched here, so callers may use it only when the result is true.
    if (!path) return false;
    rotation = upperLeft(removeScale(path.transform(0.0, ~uint64(0))));
    return true;
}

// The date and time of a solar context: its own inputs, or a connected date-time node's.
struct ClockTime {
    int64 year = 0, month = 1, day = 0, hour = 0, minute = 0;
    double second = 0.0;
    bool dst = false;
};

// Values are matched to the fields of ClockTime by position, so a change of their order there has
// to be made here and in nodeClockTime too.
ClockTime ownClockTime(const SolarContextInfo& record) {
    return {record.year.current(nullptr),
            static_cast<int64>(parseMonth(record.month.current(nullptr))),
            static_cast<int64>(record.day.current(nullptr)),
            static_cast<int64>(record.hour.current(nullptr)),
            static_cast<int64>(record.minute.current(nullptr)),
            static_cast<double>(record.second.current(nullptr)),
            record.useDst.current(nullptr)};
}

ClockTime nodeClockTime(const Node& dateTime) {
    return {dateTime.input("year").asInt(),
            static_cast<int64>(parseMonth(dateTime.input("month").asString())),
            static_cast<int64>(dateTime.input("day").asUInt()),
            static_cast<int64>(dateTime.input("hour").asUInt()),
            static_cast<int64>(dateTime.input("minute").asUInt()),
            static_cast<double>(dateTime.input("second").asUInt()),
            dateTime.input("useDst").asBool()};
}

}  // namespace

// All three axes are divided by the length of the longest, so their proportions stay: lengths 2,
// 2, 2 become 1, 1, 1, and 4, 2, 2 become 1, 0.5, 0.5. The translation is not changed.
math::Mat4 removeScale(const math::Mat4& matrix) {
    double largest = 0.0;
    for (int row = 0; row < 3; ++row) {
        const double* axis = matrix.m + 4 * row;
        largest =
            std::max(largest, std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]));
    }
    math::Mat4 result = matrix;
    // With three zero axes there is nothing to divide by, and the matrix goes back as it came.
    if (largest == 0.0) return result;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) result.m[4 * row + column] /= largest;
    }
    return result;
}

void syncCityAndCoordinates(const interfaces::IInput* changed) {
    if (!changed) return;
    const Input input(const_cast<interfaces::IInput*>(changed));
    const Node node = input.node();
    if (!node) return;
    const String name = input.name();
    if (name == "city") {
        const String city = input.asString(false);
        for (const City& row : kCities) {
            // The custom entry and unknown names match no row, so the coordinates then stay as
            // they are.
            if (city != row.name) continue;
            Input latitude = node.input("latitude"), longitude = node.input("longitude");
            // A coordinate already within the tolerance keeps its exact value instead of being
            // snapped to the table.
            if (std::abs(latitude.asReal(false) - row.latitude) > kCityTolerance)
                latitude = row.latitude;
            if (std::abs(longitude.asReal(false) - row.longitude) > kCityTolerance)
                longitude = row.longitude;
            return;
        }
    } else if (name == "latitude" || name == "longitude") {
        const double latitude = node.input("latitude").asReal(false);
        const double longitude = node.input("longitude").asReal(false);
        // Stays in force unless one row matches in both coordinates. 41.387, 2.170 is within
        // 0.0001 of Barcelona and finds it; 41.39 is off by about 0.003 and gives Custom.
        const char* found = kCustomCity;
        for (const City& row : kCities) {
            if (std::abs(latitude - row.latitude) < kCityTolerance &&
                std::abs(longitude - row.longitude) < kCityTolerance) {
                found = row.name;
                break;
            }
        }
        Input city = node.input("city");
        // Writing only a different name keeps city and coordinates from setting each other off
        // again and again.
        if (city.asString(false) != found) city = found;
    }
}

// ---- location ----

bool prepareState(LocationInfo& record, const interfaces::INode&) {
    record.utcOffset =
        utcOffsetAt(record.latitude.current(nullptr), record.longitude.current(nullptr));
    return true;
}

bool evaluate(const LocationInfo& record, EvalCtx&, const OutputInfo* output, void* out) {
    // For any other output the result is false and nothing is written.
    return output == &record.outUtcOffset && answer(out, record.utcOffset);
}

// ---- solarContext ----

// The frame is the sun's direction matrix times the north turn times, for a sun, the rotation of
// its own instance; a direction node placed under the world node replaces it.
bool prepareState(SolarContextInfo& record, const interfaces::INode& own) {
    record.angles = math::Vec2(0.0, 0.0);
    record.xform = math::Mat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    record.utcOffset = 0.0;
    const Node node(const_cast<interfaces::INode*>(&own));
    Scene scene = node.scene();

    math::Mat3 frame = northTurn(record.rotation.current(nullptr) * kDegrees);
    math::Mat3 instance;
    // Only a sun is turned by its own placement; other nodes, and a sun with no visible instance,
    // keep the north turn alone.
    if (node.isTypeOf("sun") && placedRotation(scene, node.id(), instance))
        frame = frame * instance;

    double latitude = record.latitude.current(nullptr);
    double longitude = record.longitude.current(nullptr);
    double offset = utcOffsetAt(latitude, longitude);
    // A connected location replaces latitude, longitude and offset together, so the offset always
    // belongs to the coordinates in use.
    if (interfaces::INode* location = record.location.current(nullptr)) {
        const Node place(location);
        latitude = place.input("latitude").asReal();
        longitude = place.input("longitude").asReal();
        offset = place.output("outUtcOffset").asReal();
    }
    interfaces::INode* dateTime = record.dateTime.current(nullptr);
    // The clock comes whole from one source; a connected date-time node is never mixed with the
    // context's own fields.
    const ClockTime clock = dateTime ? nodeClockTime(Node(dateTime)) : ownClockTime(record);
    const double julianDate = computeJulianDate(clock.year, clock.month, clock.day, clock.hour,
                                                clock.minute, clock.second, offset, clock.dst);
    record.angles = computeSunAngles(julianDate, latitude, longitude);
    record.xform = computeSunDirection(julianDate, latitude, longitude) * frame;
    record.utcOffset = offset;

    if (interfaces::INode* direction = record.direction.current(nullptr)) {
        math::Mat3 placed;
        // A direction node with no visible instance leaves the computed matrix in place. The
        // angles are not replaced in either case and still follow date and place.
        if (placedRotation(scene, Node(direction), placed)) record.xform = placed;
    }
    return true;
}

bool evaluate(const SolarContextInfo& record, EvalCtx&, const OutputInfo* output, void* out) {
    const double* m = record.xform.m;
    // Outputs are recognised by address, so the pointer must be to a field of this same record.
    if (output == &record.outAngles) return answer(out, record.angles);
    // The sun's direction is the third row of the stored matrix, so it follows a connected
    // direction node while the angles do not.
    if (output == &record.outDir) return answer(out, math::Vec3(m[6], m[7], m[8]));
    if (output == &record.outXform) return answer(out, record.xform);
    if (output == &record.outUtcOffset) return answer(out, record.utcOffset);
    return false;
}

}  // namespace qm::vessa_sdk::nodes

VESSA_NODE_ENTRY_POINTS(location, qm::vessa_sdk::nodes::LocationInfo)
VESSA_NODE_ENTRY_POINTS(solarContext, qm::vessa_sdk::nodes::SolarContextInfo)

void locationChanged(const qm::vessa_sdk::interfaces::IInput* changed) {
    qm::vessa_sdk::nodes::syncCityAndCoordinates(changed);
}
void solarContextChanged(const qm::vessa_sdk::interfaces::IInput* changed) {
    qm::vessa_sdk::nodes::syncCityAndCoordinates(changed);
}
// The sync looks up city, latitude and longitude by name on the node of the changed input, so the
// sky dome needs no code of its own.
void skyDomeChanged(const qm::vessa_sdk::interfaces::IInput* changed) {
    qm::vessa_sdk::nodes::syncCityAndCoordinates(changed);
}
