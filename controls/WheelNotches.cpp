/*
 * Sums vertical wheel deltas into whole 120-unit notches, keeping the remainder per target; deltas
 * −180 then −60 return 1 each, leaving 0.
 */
#include "controls/WheelNotches.h"

int TWheelNotches::Add(const void* target, int angleDeltaY)
{
    if (target != target_ || (rest_ < 0 && angleDeltaY > 0) || (rest_ > 0 && angleDeltaY < 0))
        rest_ = 0;
    target_ = target;
    const long long total = static_cast<long long>(rest_) + angleDeltaY;
    const long long notches = total / 120;  // whole notches, towards zero
    rest_ = static_cast<int>(total - notches * 120);
    return static_cast<int>(-notches);
}
