/*
 * A ValInt64 candidate in x86-64 assembly (AT&T syntax, System V calling convention):
 *
 *   int64_t val_int64_example(const char* s, int32_t* code);   rdi = s, rsi = code, rax = result
 *
 * One 64-bit loop per base. Hexadecimal after "$", or after "x" or "X" that may follow one "0".
 * A decimal magnitude above 2^63 (2^63 itself when negative is allowed) fails at its last
 * digit; any other failure returns the partial value with its sign at the offending position.
 * The table entry is in val_int64_table.c.
 *
 * Registers: rdx = p (the character being looked at), ecx = *p, r8d = 1 when negative,
 * r9d = 1 once a digit was taken, rax = value. No stack use, so the unwind rule is the entry's.
 */
        .text
        .p2align 4
        .globl  val_int64_example
        .hidden val_int64_example
        .type   val_int64_example, @function
val_int64_example:
        .cfi_startproc
        testq   %rdi, %rdi
        jz      .Lnull
        movq    %rdi, %rdx
.Lblanks:
        movzbl  (%rdx), %ecx
        cmpl    $' ', %ecx
        jne     .Lsign
        incq    %rdx
        jmp     .Lblanks

.Lsign:
        xorl    %r8d, %r8d
        cmpl    $'+', %ecx
        je      .Lsign_taken
        cmpl    $'-', %ecx
        jne     .Lprefix
        movl    $1, %r8d
.Lsign_taken:
        incq    %rdx
        movzbl  (%rdx), %ecx

.Lprefix:
        xorl    %r9d, %r9d
        xorl    %eax, %eax
        cmpl    $'$', %ecx
        je      .Lhex
        cmpl    $'0', %ecx
        jne     .Lx
        /* A leading zero is a digit already, unless an "x" follows. */
        movl    $1, %r9d
        incq    %rdx
        movzbl  (%rdx), %ecx
.Lx:
        movl    %ecx, %r10d
        orl     $0x20, %r10d
        cmpl    $'x', %r10d
        jne     .Ldecimal

.Lhex:
        incq    %rdx
        xorl    %r9d, %r9d
        movabsq $0x0FFFFFFFFFFFFFFF, %r11
.Lhex_loop:
        movzbl  (%rdx), %ecx
        leal    -'0'(%rcx), %r10d
        cmpl    $9, %r10d
        jbe     .Lhex_digit
        movl    %ecx, %r10d
        andl    $0xDF, %r10d            /* 'a'..'f' onto 'A'..'F' */
        subl    $'A', %r10d
        cmpl    $5, %r10d
        ja      .Lsigned
        addl    $10, %r10d
.Lhex_digit:
        /* Above the limit the next digit would push bits out of the 64. */
        cmpq    %r11, %rax
        ja      .Lsigned
        shlq    $4, %rax
        addq    %r10, %rax
        movl    $1, %r9d
        incq    %rdx
        jmp     .Lhex_loop

.Ldecimal:
        movabsq $0x0CCCCCCCCCCCCCCC, %r11
.Ldecimal_loop:
        movzbl  (%rdx), %ecx
        subl    $'0', %ecx
        cmpl    $9, %ecx
        ja      .Ldecimal_end
        /* At or below the limit, ten times the value plus a digit stays below 2^64. */
        cmpq    %r11, %rax
        ja      .Ldecimal_end
        leaq    (%rax,%rax,4), %rax
        leaq    (%rcx,%rax,2), %rax
        movl    $1, %r9d
        incq    %rdx
        jmp     .Ldecimal_loop
.Ldecimal_end:
        testq   %rax, %rax
        jns     .Lsigned
        /* At or above 2^63: only -2^63 is in range. */
        testl   %r8d, %r8d
        jz      .Lout_of_range
        movabsq $0x8000000000000000, %r11
        cmpq    %r11, %rax
        je      .Lsigned
.Lout_of_range:
        testl   %r8d, %r8d
        jz      1f
        negq    %rax
1:
        /* The position of the last digit taken: p - s, one before p's own position. */
        subq    %rdi, %rdx
        movl    %edx, (%rsi)
        ret

.Lsigned:
        testl   %r8d, %r8d
        jz      .Lcode
        negq    %rax
.Lcode:
        /* Converted when a digit was taken and p stands on the terminator; p was read. */
        testl   %r9d, %r9d
        jz      .Lfailed
        cmpb    $0, (%rdx)
        jne     .Lfailed
        movl    $0, (%rsi)
        ret
.Lfailed:
        subq    %rdi, %rdx
        incl    %edx
        movl    %edx, (%rsi)
        ret

.Lnull:
        movl    $1, (%rsi)
        xorl    %eax, %eax
        ret
        .cfi_endproc
        .size   val_int64_example, .-val_int64_example

        .section .note.GNU-stack,"",@progbits
