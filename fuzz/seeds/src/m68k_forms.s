| Program file of a fuzz_machine seed: a broad sample of the 68000's instruction forms,
| each group over the addressing modes it takes, sizes byte, word and long, every
| condition of Bcc, DBcc and Scc, and the exceptions the program asks for (TRAP,
| TRAPV, CHK, division by zero, ILLEGAL, line A and F, a privileged instruction in
| user mode), each taken and returned from. The BIOS enters it through the header's
| entry; it runs once, then stops for the frame interrupt and starts again.
|
| Registers the modes use, set before every group and a1/a2 again after every
| instruction: a0 (An), a1 (An)+, a2 -(An), a3 d16(An), a4 d8(An,Xn) with d2 = 4,
| a5 a source An; a6 and d0/d1/d3-d7 take results.
        .include "board.inc"
        .equ    BUF, WORK_RAM + 0x8000
        .equ    ABS, WORK_RAM + 0xa000
        .equ    USER_STACK, WORK_RAM + 0xe000

        .text
        .long   STACK_TOP
        .long   0xc00402
        .long   stuck, stuck                    | bus and address error
        .long   skip_word                       | illegal
        .long   resume, resume, resume          | division by zero, CHK, TRAPV
        .long   privileged
        .long   resume                          | trace
        .long   skip_word, skip_word            | line A, line F
        .rept   12
        .long   resume
        .endr
        .rept   8
        .long   resume                          | spurious, the interrupts
        .endr
        .rept   16
        .long   resume                          | TRAP #n
        .endr

        .org    0x100
        .ascii  "SYNTH-NG"
        .long   game_start                      | HEADER_ENTRY

        .org    0x200
stuck:  move.b  %d0, WATCHDOG
        bra.s   stuck
skip_word:
        addq.l  #2, 2(%sp)
resume: rte
privileged:                                     | back to supervisor, past MOVE Dn,SR
        move.w  #0x2700, (%sp)
        addq.l  #2, 2(%sp)
        rte

pc_data:
        .word   0x0102, 0x0304, 0x0506, 0x0708, 0x090a, 0x0b0c, 0x0d0e, 0x0f10

        .macro  fix
        lea     BUF + 0x100, %a1
        lea     BUF + 0x200, %a2
        .endm
        .macro  regs
        lea     BUF, %a0
        fix
        lea     BUF + 0x300, %a3
        lea     BUF + 0x400, %a4
        lea     BUF + 0x500, %a5
        moveq   #4, %d2
        moveq   #3, %d3
        .endm

| op m, dst for each mode m; op src, m for each; op m alone.
        .macro  srcs op, dst, modes:vararg
        .irp    m, \modes
        \op     \m, \dst
        fix
        .endr
        .endm
        .macro  dsts op, src, modes:vararg
        .irp    m, \modes
        \op     \src, \m
        fix
        .endr
        .endm
        .macro  ones op, modes:vararg
        .irp    m, \modes
        \op     \m
        fix
        .endr
        .endm

| The mode lists: data sources, all sources, data alterable, memory alterable, control.
        .macro  data_src op, dst
        srcs    \op, "\dst", %d1, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", "6(%a4,%a0.l)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)"
        .endm
        .macro  all_src op, dst
        data_src \op, "\dst"
        srcs    \op, "\dst", %a5
        .endm
        .macro  imm_src op, dst
        srcs    \op, "\dst", #0x35
        .endm
        .macro  alt_dst op, src
        dsts    \op, "\src", %d1, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", ABS
        .endm
        .macro  mem_one op
        ones    \op, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", ABS
        .endm
        .macro  alt_one op
        ones    \op, %d1
        mem_one \op
        .endm
        .macro  ctl_src op, dst
        srcs    \op, "\dst", (%a0), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)"
        .endm

| MOVE of each size from every source to every data alterable destination.
        .macro  move_to size, m
        alt_dst move.\size, "\m"
        .endm
        .macro  moves size, modes:vararg
        .irp    m, \modes
        move_to \size, "\m"
        .endr
        .endm

game_start:
        move.w  #0x2700, %sr
        lea     STACK_TOP, %sp
        lea     USER_STACK, %a0
        move.l  %a0, %usp
        regs
        moves   b, %d1, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)", #0x12
        moves   w, %d1, %a5, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)", #0x1234
        moves   l, %d1, %a5, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)", #0x12345678
        regs
        all_src movea.w, %a6
        all_src movea.l, %a6
        imm_src movea.w, %a6
        moveq   #-1, %d0
        moveq   #0x7f, %d1

| Arithmetic and logic to a data register, then from one to memory.
        .irp    op, add, sub, cmp
        regs
        data_src \op\().b, %d0
        all_src \op\().w, %d0
        all_src \op\().l, %d0
        .endr
        .irp    op, and, or
        regs
        data_src \op\().b, %d0
        data_src \op\().w, %d0
        data_src \op\().l, %d0
        .endr
        .irp    op, add, sub, and, or, eor
        .irp    size, b, w, l
        regs
        alt_dst \op\().\size, %d0
        .endr
        .endr
        .irp    op, adda, suba, cmpa
        regs
        all_src \op\().w, %a6
        all_src \op\().l, %a6
        imm_src \op\().w, %a6
        imm_src \op\().l, %a6
        .endr
        .irp    op, addi, subi, andi, ori, eori, cmpi
        .irp    size, b, w, l
        regs
        alt_dst \op\().\size, #0x21
        .endr
        .endr
        .irp    op, addq, subq
        .irp    size, b, w, l
        regs
        alt_dst \op\().\size, #3
        .endr
        addq.w  #1, %a6
        subq.l  #8, %a6
        .endr
        .irp    op, clr, neg, negx, not, tst
        .irp    size, b, w, l
        regs
        alt_one \op\().\size
        .endr
        .endr
        .irp    op, mulu, muls, divu, divs
        regs
        moveq   #7, %d0
        data_src \op, %d0
        imm_src \op, %d0
        moveq   #0, %d1
        \op     %d1, %d0                        | by zero
        .endr
        .irp    op, addx, subx
        .irp    size, b, w, l
        regs
        \op\().\size %d1, %d0
        \op\().\size -(%a2), -(%a1)
        .endr
        .endr
        regs
        abcd    %d1, %d0
        abcd    -(%a2), -(%a1)
        sbcd    %d1, %d0
        sbcd    -(%a2), -(%a1)
        alt_one nbcd
        alt_one tas
        .irp    size, b, w, l
        cmpm.\size (%a1)+, (%a2)+
        .endr

| Shifts and rotates: by a count, by a register, and a word in memory by one.
        .irp    op, asl, asr, lsl, lsr, rol, ror, roxl, roxr
        regs
        .irp    size, b, w, l
        \op\().\size #5, %d0
        \op\().\size %d3, %d0
        .endr
        mem_one \op\().w
        .endr

| Bit operations, by a register's number and by an immediate one.
        .irp    op, bchg, bclr, bset
        regs
        alt_dst \op, %d3
        alt_dst \op, #5
        .endr
        regs
        dsts    btst, %d3, %d1, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)", #0x35
        dsts    btst, #5, %d1, (%a0), (%a1)+, -(%a2), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)"

| Conditions: Scc to every data alterable destination, DBcc, Bcc short and long.
        .irp    cc, t, f, hi, ls, cc, cs, ne, eq, vc, vs, pl, mi, ge, lt, gt, le
        regs
        alt_one s\cc
        moveq   #1, %d4
1:      db\cc   %d4, 1b
        .endr
        .irp    cc, ra, hi, ls, cc, cs, ne, eq, vc, vs, pl, mi, ge, lt, gt, le
        .irp    ccr, 0x00, 0x0f
        move.w  #\ccr, %ccr
        b\cc\().s 2f
        nop
2:      b\cc\().w 3f
        nop
3:
        .endr
        .endr

| Addresses, the stack, jumps and returns.
        regs
        ctl_src lea, %a6
        .irp    m, (%a0), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)"
        pea     \m
        addq.l  #4, %sp
        .endr
        link    %a6, #-16
        unlk    %a6
        bsr.s   near
        bsr.w   subroutine
        jsr     subroutine
        jsr     (subroutine).w
        jsr     subroutine(%pc)
        lea     subroutine, %a6
        jsr     (%a6)
        jsr     -4(%a6, %d2.w)
        bra.s   1f
near:   rts
1:      lea     1f, %a6
        jmp     (%a6)
1:      jmp     2f(%pc)
2:      jmp     3f
3:      pea     4f
        move.w  #0, -(%sp)
        rtr
4:      pea     5f
        move.w  #0x2700, -(%sp)
        rte
5:
        exg     %d0, %d1
        exg     %a5, %a6
        exg     %d0, %a6
        ext.w   %d0
        ext.l   %d0
        swap    %d0
        regs
        movem.w %d0-%d1/%d3-%d7/%a5-%a6, -(%a2)
        movem.l %d0-%d1/%d3-%d7/%a5-%a6, -(%a2)
        .irp    m, (%a0), 8(%a3), "4(%a4,%d2.w)", ABS
        movem.w %d0-%d1/%d3, \m
        movem.l %d0-%d1/%d3, \m
        .endr
        .irp    m, (%a1)+, (%a0), 8(%a3), "4(%a4,%d2.w)", (0x400).w, ABS, pc_data(%pc), ".(%pc,%d2.w)"
        movem.w \m, %d0-%d1/%d3
        movem.l \m, %d0-%d1/%d3
        fix
        .endr
        movep.w %d0, 4(%a3)
        movep.l %d0, 4(%a3)
        movep.w 4(%a3), %d0
        movep.l 4(%a3), %d0

| The status register and the condition codes.
        regs
        alt_dst move.w, %sr
        data_src move.w, %ccr
        imm_src move.w, %ccr
        move.w  #0x2700, %d0
        move.w  %d0, %sr
        move.w  #0x2700, %sr
        andi.b  #0x1f, %ccr
        ori.b   #0x01, %ccr
        eori.b  #0x01, %ccr
        andi.w  #0x271f, %sr
        ori.w   #0x0700, %sr
        eori.w  #0x0001, %sr
        move.l  %usp, %a6
        move.l  %a6, %usp

| Exceptions asked for, each returned from.
        regs
        moveq   #5, %d0
        data_src chk, %d0
        moveq   #-1, %d0
        chk     #0x35, %d0
        .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
        trap    #\n
        .endr
        move.w  #0x02, %ccr
        trapv
        move.w  #0x00, %ccr
        trapv
        illegal
        .word   0xa123                          | line A
        .word   0xf123                          | line F
        move.w  #0x0700, %sr                    | user mode
        move.w  %d0, %sr                        | privileged: back to supervisor
        nop

        move.b  %d0, WATCHDOG
        move.w  #0x2000, %sr
        stop    #0x2000
        bra     game_start

subroutine:
        nop
        rts
