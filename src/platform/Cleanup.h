// The program's two cleanup idioms.
// - ScopeExit: a restore that cannot fail (a page made accessible again, a flag put back) runs
//   when the scope ends, however it ends.
// - Bracketed: a close that may itself fail (a writer's EndTable, an unlock that asserts) runs
//   after the body, also when the body throws; the body's exception then passes on, unless the
//   close throws, which replaces it.
#pragma once

#include <utility>

template <class Restore>
class ScopeExit {
public:
    explicit ScopeExit(Restore restore) : FRestore(std::move(restore)) {}
    ~ScopeExit()
    {
        if (FActive)
            FRestore();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    // The restore will not run: the scope handed its duty on.
    void Dismiss() noexcept { FActive = false; }

private:
    Restore FRestore;
    bool FActive = true;
};

template <class Body, class Close>
void Bracketed(Body&& body, Close&& close)
{
    try {
        body();
    } catch (...) {
        close();
        throw;
    }
    close();
}
