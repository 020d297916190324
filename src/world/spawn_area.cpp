/*
 * Produces random world positions from configured sizes. Each shape draws an offset from its
 * object's position, and the primitive shapes send theirs through Place, which pins axes before
 * adding that position. Rotation and scale are not applied. RegisterSpawnTypes connects the
 * configured field names to the members.
 */
#include "world/spawn_area.h"

namespace arena {

Vector3 SpawnArea::GetSpawnPosition() const {
    // Half the size lies on each side: an areaSizeX of 10 at x = 3 gives -2 to 8. A size of zero
    // gives the object's own coordinate.
    float x = Random::Range(-areaSizeX / 2, areaSizeX / 2);
    float z = Random::Range(-areaSizeZ / 2, areaSizeZ / 2);
    return transform().position() + Vector3(x, 0, z);
}

Vector3 BaseSimplePrimitiveData::Place(Vector3 offset) const {
    // The pinned value is still an offset, not a world coordinate: fixRandomY 2 on an object at
    // height 5 gives 7.
    if (isFixRandomX) offset.x = fixRandomX;
    if (isFixRandomY) offset.y = fixRandomY;
    if (isFixRandomZ) offset.z = fixRandomZ;
    return transform().position() + offset;
}

Vector3 SimpleCubeData::GetRandomPosition() const {
    return Place(Vector3(Random::Range(-size.x / 2, size.x / 2),
                         Random::Range(-size.y / 2, size.y / 2),
                         Random::Range(-size.z / 2, size.z / 2)));
}

Vector3 SimpleLineData::GetRandomPosition() const {
    // One t serves all three axes, which keeps the drawn point on the segment. From (0, 0, 0) to
    // (10, 0, 4), a t of 0.25 gives (2.5, 0, 1).
    float t = Random::Range(0.0f, 1.0f);
    return Place(fromPoint + (toPoint - fromPoint) * t);
}

Vector3 SimpleLineData::GetFromPosition() const {
    // Endpoints bypass Place, so pinned axes do not affect them.
    return transform().position() + fromPoint;
}
Vector3 SimpleLineData::GetToPosition() const {
    return transform().position() + toPoint;
}

Vector3 SimpleSphereData::GetRandomPosition() const {
    // The axes are drawn independently, so a corner point can lie about 1.73 times the radius from
    // the centre.
    return Place(Vector3(Random::Range(-radius, radius), Random::Range(-radius, radius),
                         Random::Range(-radius, radius)));
}

namespace {
// Shared by the three shape loaders below, so a new base field needs reading only here.
void ReadPrimitive(FieldReader& r, BaseSimplePrimitiveData& p) {
    r("isFixRandomX", p.isFixRandomX)("fixRandomX", p.fixRandomX)("isFixRandomY", p.isFixRandomY)(
        "fixRandomY", p.fixRandomY)("isFixRandomZ", p.isFixRandomZ)("fixRandomZ", p.fixRandomZ)(
        "gizmosColor", p.gizmosColor);
}
}  // namespace

void RegisterSpawnTypes(ComponentRegistry& registry) {
    registry.Register<SpawnArea>("SpawnArea", [](FieldReader& r, SpawnArea& a) {
        r("areaSizeX", a.areaSizeX)("areaSizeZ", a.areaSizeZ);
    });
    registry.Register<SimpleCubeData>("SimpleCubeData", [](FieldReader& r, SimpleCubeData& c) {
        ReadPrimitive(r, c);
        r("size", c.size);
    });
    registry.Register<SimpleLineData>("SimpleLineData", [](FieldReader& r, SimpleLineData& l) {
        ReadPrimitive(r, l);
        r("fromPoint", l.fromPoint)("toPoint", l.toPoint);
    });
    registry.Register<SimpleSphereData>("SimpleSphereData",
                                        [](FieldReader& r, SimpleSphereData& s) {
                                            ReadPrimitive(r, s);
                                            r("radius", s.radius);
                                        });
}

}  // namespace arena
