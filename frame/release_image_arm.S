@ The last procedure on the phone. The free routine must return straight to the firmware code that ran the queued
@ procedure: no instruction of the image may run once its memory is freed. Neither routine keeps a frame when it
@ jumps, so the return address the firmware gave stays in lr all the way into the free routine. ARM state, entered
@ from the firmware or from Thumb code by an exchange.
        .syntax unified
        .arm

@ kill_data(image start, free routine): a bare jump, the image start as the routine's only argument.
        .section .text.kill_data,"ax",%progbits
        .p2align 2
        .type kill_data, %function
kill_data:
        bx r1
        .size kill_data, .-kill_data

@ Killer(): the free routine from slot 0x15, the image's first byte as its argument.
        .section .text.Killer,"ax",%progbits
        .p2align 2
        .global Killer
        .hidden Killer
        .type Killer, %function
Killer:
        swi 0x8015
        mov r1, r0
        ldr r0, 1f
0:      add r0, pc, r0
        b kill_data
1:      .word __ehdr_start - (0b + 8)
        .size Killer, .-Killer

@ KillerAfter(work, unused): runs the image's own last work, then goes on as Killer, with lr as the firmware gave it.
        .section .text.KillerAfter,"ax",%progbits
        .p2align 2
        .global KillerAfter
        .hidden KillerAfter
        .type KillerAfter, %function
KillerAfter:
        push {r4, lr}
        blx r0
        pop {r4, lr}
        b Killer
        .size KillerAfter, .-KillerAfter
