# A PowerPC program whose counts are known, for the instruction-counting plugin's test: a loop
# of two instructions run ITERATIONS times, 39 instructions around it, eight system calls
# (getpid twice, pipe, write, read, nanosleep twice, exit) of which two sleep: the read on the
# pipe, which blocks, and the first nanosleep; the second is refused at once (EINVAL).
    .text
    .globl _start
_start:
    lis     3, ITERATIONS@h
    ori     3, 3, ITERATIONS@l
    mtctr   3
1:  addi    4, 4, 1
    bdnz    1b

    li      0, 20           # getpid
    sc
    li      0, 20           # getpid
    sc

    addi    3, 1, -16       # pipe(r1 - 16)
    li      0, 42
    sc

    lwz     3, -12(1)       # write(write end, r1 - 16, 1)
    addi    4, 1, -16
    li      5, 1
    li      0, 4
    sc

    lwz     3, -16(1)       # read(read end, r1 - 8, 1)
    addi    4, 1, -8
    li      5, 1
    li      0, 3
    sc

    li      5, 0            # nanosleep({0, 0}, NULL)
    stw     5, -32(1)
    stw     5, -28(1)
    addi    3, 1, -32
    li      4, 0
    li      0, 162
    sc

    li      5, 0            # nanosleep({0, 1000000000}, NULL): EINVAL
    stw     5, -32(1)
    lis     5, 1000000000@h
    ori     5, 5, 1000000000@l
    stw     5, -28(1)
    addi    3, 1, -32
    li      4, 0
    li      0, 162
    sc

    li      0, 1            # exit(0)
    li      3, 0
    sc
