#pragma once
// Mouse wheels turn in notches of 120 (eighths of a degree); touchpads and smooth wheels send the
// same movement in smaller steps. The steps are added up until they make whole notches, so every
// device scrolls the same distance for the same movement.
class TWheelNotches {
public:
    // Adds one wheel event's vertical delta for the list `target` and returns the whole notches
    // to scroll now, positive meaning down (delta ÷ −120); the remainder waits for the next event.
    // A new target or a turn in the other direction starts afresh.
    int Add(const void* target, int angleDeltaY);

private:
    const void* target_ = nullptr;
    int rest_ = 0;
};
