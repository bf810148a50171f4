/*
 * The table of the assembly candidate in val_int64_example.S.
 *
 *   cc -O2 -shared -fPIC -I include -o val_int64_example.so \
 *       examples/candidates/val_int64_example.S examples/candidates/val_int64_table.c
 */
#include <stdint.h>

#include "zentak/candidate.h"

int64_t val_int64_example(const char* s, int32_t* code);

static const zentak_candidate candidates[] = {
    {"ValInt64", "ValInt64_EXA_X64_1_a", "x86-64 assembly, one 64-bit loop per base", (void (*)(void))val_int64_example,
     "x86-64", "Example Author"},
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
