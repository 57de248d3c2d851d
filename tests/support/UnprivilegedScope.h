#pragma once
// Runs a piece of code without the rights that override file permissions (tests may run as root):
// the effective user and group become nobody (65534) for the scope's life.
#include <unistd.h>

class UnprivilegedScope {
public:
    UnprivilegedScope()
    {
        if (::geteuid() == 0)
            dropped_ = ::setegid(65534) == 0 && ::seteuid(65534) == 0;
    }
    ~UnprivilegedScope()
    {
        if (dropped_) {
            (void)::seteuid(0);
            (void)::setegid(0);
        }
    }
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

private:
    bool dropped_ = false;
};
