#pragma once

#include "corelib/math_types.h"

// The cell patterns of the voronoi node: one feature point per cell of the integer grid, placed
// at the cell's lower corner plus `jitter` times two (three) of the cell's random fractions, and
// a distance or a colour derived from the points around the sample point. The sample point is
// already multiplied by the pattern frequency. Everything is single precision; the cost of a
// call is fixed by its neighbourhood (9, 25, 27 or 125 cells). Each allocates nothing.
namespace qm::vessa_sdk::nodes {

// The distance to the closest feature point.
float voronoiClosest2d(float x, float y, float jitter);
float voronoiClosest3d(float x, float y, float z, float jitter);

// 2D: the distance to the closest cell border (the bisector between the closest point and its
// neighbours). 3D: the second closest distance minus the closest.
float voronoiEdge2d(float x, float y, float jitter);
float voronoiEdge3d(float x, float y, float z, float jitter);

// A smooth weighted mean of the distances to the points around: smoothness 0 weighs the closest
// points almost alone, 1 blends widely.
float voronoise2d(float x, float y, float jitter, float smoothness);
float voronoise3d(float x, float y, float z, float jitter, float smoothness);

// The squared closest distance blended with those of the points almost as close (up to about
// 1 + 2 smoothness^2 (2D) or 1 + 3 smoothness^2 (3D) times as far, squared), then its root.
float voronoiWatercolor2d(float x, float y, float jitter, float smoothness);
float voronoiWatercolor3d(float x, float y, float z, float jitter, float smoothness);

// The random colour of the closest cell (of equally close cells the last visited).
math::Vec3f voronoiCellColor2d(float x, float y, float jitter);
math::Vec3f voronoiCellColor3d(float x, float y, float z, float jitter);

// The colours of the cells around, weighted as the voronoise distances are.
math::Vec3f voronoiseColor2d(float x, float y, float jitter, float smoothness);
math::Vec3f voronoiseColor3d(float x, float y, float z, float jitter, float smoothness);

// The colours of the cells blended as the watercolor distances are, with the 2D spread.
math::Vec3f voronoiWatercolorColor(float x, float y, float z, float jitter, float smoothness);

}  // namespace qm::vessa_sdk::nodes
