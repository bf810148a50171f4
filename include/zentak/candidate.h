/*
 * zentak/candidate.h - the interface of a candidate library for DizEZ.
 *
 * A candidate library is a shared library that exports the two functions below. DizEZ loads it
 * with "-l file" (or File, "Load candidates..." in the window), checks its table, and registers
 * every candidate after the compiled-in routines of its challenge, in table order. Loading a
 * library runs its code: load only libraries you trust as you would trust a program.
 *
 * The three calling forms, in C terms. The text is S; the position of the first character that
 * could not be converted (1-based), or 0 when the whole text was a number, goes to *code:
 *
 *   ValLong:  int32_t     f(const char* s, int32_t* code);
 *   ValInt64: int64_t     f(const char* s, int32_t* code);
 *   ValExt:   long double f(const char* s, int32_t* code);
 *
 * These are the machine-level forms of the compiled-in candidates: their reference parameter is
 * passed as a pointer. Use the default calling convention of a C compiler for the system:
 *   - 32-bit x86 (Linux i686 and 32-bit Windows): cdecl. Both arguments are on the stack, s at
 *     4(%esp) and code at 8(%esp) on entry (the return address at 0(%esp)), and the caller
 *     removes them. A ValLong result comes back in eax, a ValInt64 result in edx:eax (the high
 *     word in edx), a ValExt result in the x87 stack register st(0), the only register then on
 *     the x87 stack. ebx, esi, edi and ebp must be as they were on return; eax, ecx and edx
 *     may be changed. On Windows a C name carries a leading underscore: the routine f is the
 *     symbol _f in assembly (on Linux it is f);
 *   - x86-64 Linux: the System V convention; the long double (the x87 80-bit extended type)
 *     comes back in the x87 stack register st(0);
 *   - x86-64 Windows: the Microsoft x64 convention (s in rcx, code in rdx); a long double
 *     result comes back through memory, at an address the caller passes first (then s is in
 *     rdx and code in r8), which a C compiler does by itself.
 * In assembly, follow that convention. On every system a routine is called with the x87
 * control word that DizEZ sets, 0x037F (every exception masked, 64-bit precision, rounding to
 * nearest), the MXCSR a program starts with, 0x1F80 (likewise), the x87 stack empty and the
 * direction flag clear; it returns them so, a ValExt result in st(0) apart.
 *
 * ValExt candidates need a compiler whose long double is the x87 80-bit type: gcc or clang on
 * Linux, MinGW-w64 gcc on Windows; not MSVC, whose long double is the 64-bit double. In memory
 * it takes 16 bytes on x86-64 and 12 on 32-bit x86, of which the first 10 hold it. A source
 * with ValExt candidates defines ZENTAK_VALEXT before including this header, which then refuses
 * to compile it with any other long double.
 *
 * The library exports the two functions: the declarations below carry ZENTAK_EXPORT
 * (__declspec(dllexport) on Windows), which the definitions take over.
 *
 * What a candidate may assume:
 *   - the text ends in a zero byte;
 *   - the empty text arrives as a null pointer (s == NULL), never as a pointer to a zero byte
 *     (though a validator checks that case too);
 *   - code is a valid pointer.
 * What a candidate must not do:
 *   - read any byte outside the text: not before its first byte, not after its zero byte
 *     (validators place texts next to inaccessible pages);
 *   - leave the x87 control word (or MXCSR) changed: it must be as it was found on return;
 *   - keep state between calls that changes its results.
 * The texts of the table are zero-terminated, at most 255 bytes, without control characters;
 * only the description may be empty (or NULL).
 * A candidate that crashes, aborts, exits or never returns fails its validator with a message;
 * it cannot take DizEZ down.
 */
#ifndef ZENTAK_CANDIDATE_H
#define ZENTAK_CANDIDATE_H

#ifdef __cplusplus
extern "C" {
#endif

#define ZENTAK_CANDIDATE_ABI 1

#if defined(_WIN32)
#define ZENTAK_EXPORT __declspec(dllexport)
#else
#define ZENTAK_EXPORT __attribute__((visibility("default")))
#endif

#ifdef ZENTAK_VALEXT
#include <float.h>
#if LDBL_MANT_DIG != 64
#error "ValExt candidates need a long double that is the x87 80-bit type (64-bit mantissa)"
#endif
#endif

typedef struct zentak_candidate {
    const char* challenge; /* "ValLong", "ValInt64" or "ValExt", as -i shows them */
    const char* name; /* unique within its challenge */
    const char* description;
    void (*address)(void); /* the routine, cast to the challenge's form when called */
    const char* category; /* e.g. "Generic", "SSE2"; a new name extends the list */
    const char* author; /* a new name extends the author list */
} zentak_candidate;

/* Returns ZENTAK_CANDIDATE_ABI. */
ZENTAK_EXPORT int zentak_candidate_abi(void);
/* Returns the library's table and stores its length in *count. */
ZENTAK_EXPORT const zentak_candidate* zentak_candidates(int* count);

#ifdef __cplusplus
}
#endif

#endif /* ZENTAK_CANDIDATE_H */
