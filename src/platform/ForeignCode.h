// Calls into code the program did not build, a candidate library's routines above all.
//
// A fault is thrown as an exception at the faulting instruction, which takes unwind information
// the program can read for every frame from there to its handler. On 32-bit Windows the program
// reads only its own DWARF tables: a DLL registers its frames with a runtime of its own, or has
// none at all. There a call runs under a guard: a fault outside the program's code resumes in the
// guard's frame and is thrown from there, abandoning the frames above it, a guarded body's own
// included. A body therefore holds nothing that needs destroying while foreign code runs.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(_WIN32) && !defined(_WIN64)
#define ZENTAK_GUARDS_FOREIGN_CODE 1

// One routine of the fault handler's assembly: function(first, second) under a guard, its result
// passed back in the registers it came in.
extern "C" int32_t zentak_guarded_call_int32(int32_t (*)(const char*, int32_t&), const char*,
                                             int32_t&) __asm__("zentak_guarded_call");
extern "C" int64_t zentak_guarded_call_int64(int64_t (*)(const char*, int32_t&), const char*,
                                             int32_t&) __asm__("zentak_guarded_call");
extern "C" long double zentak_guarded_call_extended(long double (*)(const char*, int32_t&), const char*,
                                                    int32_t&) __asm__("zentak_guarded_call");
extern "C" void zentak_guarded_call_body(void (*)(void*), void*, void*) __asm__("zentak_guarded_call");

// The head of the thread's chain of exception registrations, where the guards link themselves.
uintptr_t ForeignGuardChain();
void RestoreForeignGuardChain(uintptr_t head);

inline int32_t GuardedCall(int32_t (*function)(const char*, int32_t&), const char* text, int32_t& code)
{
    return zentak_guarded_call_int32(function, text, code);
}

inline int64_t GuardedCall(int64_t (*function)(const char*, int32_t&), const char* text, int32_t& code)
{
    return zentak_guarded_call_int64(function, text, code);
}

inline long double GuardedCall(long double (*function)(const char*, int32_t&), const char* text, int32_t& code)
{
    return zentak_guarded_call_extended(function, text, code);
}
#else
#define ZENTAK_GUARDS_FOREIGN_CODE 0
#endif

// Runs body() under one guard: calls into foreign code within it run bare, as timing needs.
template <class TBody>
inline void GuardForeignCode(TBody&& body)
{
#if ZENTAK_GUARDS_FOREIGN_CODE
    using TPlain = std::remove_reference_t<TBody>;
    // An exception of the body's own passes through the guard without unlinking it.
    struct TChain {
        uintptr_t Head = ForeignGuardChain();
        ~TChain() { RestoreForeignGuardChain(Head); }
    } chain;
    zentak_guarded_call_body([](void* context) { (*static_cast<TPlain*>(context))(); }, &body, nullptr);
#else
    body();
#endif
}

// A candidate's call, guarded where it has to be.
template <class TResult>
inline TResult CallCandidate(TResult (*candidate)(const char*, int32_t&), const char* text, int32_t& code)
{
#if ZENTAK_GUARDS_FOREIGN_CODE
    return GuardedCall(candidate, text, code);
#else
    return candidate(text, code);
#endif
}
