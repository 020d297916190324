// Placement helpers of a match map: spawn areas (flat rectangles) and simple shapes that give
// random points (cube, line, sphere).
#pragma once

#include "platform/engine/world.h"

namespace arena {

// A rectangle centred on the object's position, in the horizontal plane.
class SpawnArea : public Behaviour {
public:
    float areaSizeX = 0;
    float areaSizeZ = 0;

    // A uniform point of the rectangle at the object's own height.
    Vector3 GetSpawnPosition() const;
};

// A shape whose random points may have axes pinned to fixed offsets.
class BaseSimplePrimitiveData : public Behaviour {
public:
    bool isFixRandomX = false;
    float fixRandomX = 0;
    bool isFixRandomY = false;
    float fixRandomY = 0;
    bool isFixRandomZ = false;
    float fixRandomZ = 0;
    Color gizmosColor{1, 0, 1, 1};

    virtual Vector3 GetRandomPosition() const = 0;

protected:
    // Position + offset, with each pinned axis of the offset replaced by its fixed value.
    Vector3 Place(Vector3 offset) const;
};

class SimpleCubeData : public BaseSimplePrimitiveData {
public:
    Vector3 size{1};
    Vector3 GetRandomPosition() const override;
};

class SimpleLineData : public BaseSimplePrimitiveData {
public:
    Vector3 fromPoint{0};
    Vector3 toPoint{0};
    Vector3 GetRandomPosition() const override;
    Vector3 GetFromPosition() const;
    Vector3 GetToPosition() const;
};

// Random points of the cube enclosing the sphere, as authored maps expect.
class SimpleSphereData : public BaseSimplePrimitiveData {
public:
    float radius = 1;
    Vector3 GetRandomPosition() const override;
};

void RegisterSpawnTypes(ComponentRegistry& registry);

}  // namespace arena
