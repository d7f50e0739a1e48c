/*
 * Turns a unit random value into a draw; 0.5 gives floor(4) + 1 = 5.
 */
#include "answertable.h"

#include <cmath>

namespace fortune {

float drawFromUnit(float r)
{
    return std::floor(8.0f * r) + 1.0f;
}

} // namespace fortune
