/*
 * A ValInt64 candidate in 32-bit x86 assembly (AT&T syntax, cdecl), for Linux and Windows alike:
 *
 *   int64_t val_int64_ia32(const char* s, int32_t* code);   s at 4(%esp), code at 8(%esp) on
 *                                                           entry; the result in edx:eax
 *
 * The decisions of the x86-64 example (val_int64_example.S), with the 64-bit value in two 32-bit
 * words. Hexadecimal after "$", or after "x" or "X" that may follow one "0". A decimal magnitude
 * above 2^63 (2^63 itself when negative is allowed) fails at its last digit; any other failure
 * returns the partial value with its sign at the offending position. The table entry is in
 * val_int64_ia32_table.c.
 *
 * Registers: esi = p (the character being looked at), ecx = *p, edx:eax = value, ebx and edi
 * for a digit and a copy of the value, ebp = flags (bit 0: negative, bit 1: a digit was taken).
 * ebx, esi, edi and ebp belong to the caller: saved on entry, restored before the return.
 */

/* Windows gives C names a leading underscore; ELF names are as written and need their type. */
#if defined(_WIN32)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

/* Where the arguments are once the four registers are saved. */
#define TEXT 20(%esp)
#define CODE 24(%esp)

        .text
        .p2align 4
        .globl  SYMBOL(val_int64_ia32)
#if !defined(_WIN32)
        .hidden val_int64_ia32
        .type   val_int64_ia32, @function
#endif
SYMBOL(val_int64_ia32):
        .cfi_startproc
        pushl   %ebx
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %ebx, 0
        pushl   %esi
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %esi, 0
        pushl   %edi
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %edi, 0
        pushl   %ebp
        .cfi_adjust_cfa_offset 4
        .cfi_rel_offset %ebp, 0

        movl    TEXT, %esi
        testl   %esi, %esi
        jz      .Lnull
.Lblanks:
        movzbl  (%esi), %ecx
        cmpl    $' ', %ecx
        jne     .Lsign
        incl    %esi
        jmp     .Lblanks

.Lsign:
        xorl    %ebp, %ebp
        cmpl    $'+', %ecx
        je      .Lsign_taken
        cmpl    $'-', %ecx
        jne     .Lprefix
        movl    $1, %ebp
.Lsign_taken:
        incl    %esi
        movzbl  (%esi), %ecx

.Lprefix:
        xorl    %eax, %eax
        xorl    %edx, %edx
        cmpl    $'$', %ecx
        je      .Lhex
        cmpl    $'0', %ecx
        jne     .Lx
        /* A leading zero is a digit already, unless an "x" follows. */
        orl     $2, %ebp
        incl    %esi
        movzbl  (%esi), %ecx
.Lx:
        movl    %ecx, %ebx
        orl     $0x20, %ebx
        cmpl    $'x', %ebx
        jne     .Ldecimal_loop

.Lhex:
        incl    %esi
        andl    $1, %ebp
.Lhex_loop:
        movzbl  (%esi), %ecx
        leal    -'0'(%ecx), %ebx
        cmpl    $9, %ebx
        jbe     .Lhex_digit
        movl    %ecx, %ebx
        andl    $0xDF, %ebx             /* 'a'..'f' onto 'A'..'F' */
        subl    $'A', %ebx
        cmpl    $5, %ebx
        ja      .Lsigned
        addl    $10, %ebx
.Lhex_digit:
        /* Above 2^60 - 1 the next digit would push bits out of the 64: the high word tells. */
        cmpl    $0x0FFFFFFF, %edx
        ja      .Lsigned
        shldl   $4, %eax, %edx
        shll    $4, %eax
        orl     %ebx, %eax
        orl     $2, %ebp
        incl    %esi
        jmp     .Lhex_loop

.Ldecimal_loop:
        movzbl  (%esi), %ecx
        subl    $'0', %ecx
        cmpl    $9, %ecx
        ja      .Ldecimal_end
        /* At or below 0x0CCCCCCCCCCCCCCC, ten times the value plus a digit stays below 2^64. */
        cmpl    $0x0CCCCCCC, %edx
        ja      .Ldecimal_end
        jb      .Ldecimal_digit
        cmpl    $0xCCCCCCCC, %eax
        ja      .Ldecimal_end
.Ldecimal_digit:
        /* value * 10 + digit, as (value * 4 + value) * 2 + digit. */
        movl    %eax, %ebx
        movl    %edx, %edi
        shldl   $2, %eax, %edx
        shll    $2, %eax
        addl    %ebx, %eax
        adcl    %edi, %edx
        shldl   $1, %eax, %edx
        addl    %eax, %eax
        addl    %ecx, %eax
        adcl    $0, %edx
        orl     $2, %ebp
        incl    %esi
        jmp     .Ldecimal_loop
.Ldecimal_end:
        testl   %edx, %edx
        jns     .Lsigned
        /* At or above 2^63: only -2^63 is in range. */
        testl   $1, %ebp
        jz      .Lout_of_range
        cmpl    $0x80000000, %edx
        jne     .Lout_of_range
        testl   %eax, %eax
        jz      .Lsigned
.Lout_of_range:
        testl   $1, %ebp
        jz      1f
        negl    %eax
        adcl    $0, %edx
        negl    %edx
1:
        /* The position of the last digit taken: p - s, one before p's own position. */
        subl    TEXT, %esi
        movl    CODE, %ecx
        movl    %esi, (%ecx)
        jmp     .Lreturn

.Lsigned:
        /* The 64-bit negation: the high word takes the borrow of the low one. */
        testl   $1, %ebp
        jz      .Lcode
        negl    %eax
        adcl    $0, %edx
        negl    %edx
.Lcode:
        /* Converted when a digit was taken and p stands on the terminator; p was read. */
        movl    CODE, %ecx
        testl   $2, %ebp
        jz      .Lfailed
        cmpb    $0, (%esi)
        jne     .Lfailed
        movl    $0, (%ecx)
        jmp     .Lreturn
.Lfailed:
        subl    TEXT, %esi
        incl    %esi
        movl    %esi, (%ecx)
        jmp     .Lreturn

.Lnull:
        movl    CODE, %ecx
        movl    $1, (%ecx)
        xorl    %eax, %eax
        xorl    %edx, %edx

.Lreturn:
        popl    %ebp
        .cfi_adjust_cfa_offset -4
        .cfi_restore %ebp
        popl    %edi
        .cfi_adjust_cfa_offset -4
        .cfi_restore %edi
        popl    %esi
        .cfi_adjust_cfa_offset -4
        .cfi_restore %esi
        popl    %ebx
        .cfi_adjust_cfa_offset -4
        .cfi_restore %ebx
        ret
        .cfi_endproc
#if !defined(_WIN32)
        .size   val_int64_ia32, .-val_int64_ia32

        .section .note.GNU-stack,"",@progbits
#endif
