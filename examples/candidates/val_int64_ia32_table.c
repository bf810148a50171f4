/*
 * The table of the 32-bit assembly candidate in val_int64_ia32_example.S, for Linux i686
 *
 *   cc -m32 -O2 -shared -fPIC -I include -o val_int64_ia32_example.so \
 *       examples/candidates/val_int64_ia32_example.S examples/candidates/val_int64_ia32_table.c
 *
 * and for 32-bit Windows
 *
 *   i686-w64-mingw32-gcc -O2 -shared -I include -o val_int64_ia32_example.dll \
 *       examples/candidates/val_int64_ia32_example.S examples/candidates/val_int64_ia32_table.c
 */
#include <stdint.h>

#include "zentak/candidate.h"

int64_t val_int64_ia32(const char* s, int32_t* code);

static const zentak_candidate candidates[] = {
    {"ValInt64", "ValInt64_EXA_IA32_1_a", "32-bit x86 assembly, one loop per base over two 32-bit words",
     (void (*)(void))val_int64_ia32, "IA32", "Example Author"},
};

int zentak_candidate_abi(void)
{
    return ZENTAK_CANDIDATE_ABI;
}

const zentak_candidate* zentak_candidates(int* count)
{
    *count = (int)(sizeof candidates / sizeof candidates[0]);
    return candidates;
}
