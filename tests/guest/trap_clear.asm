; Demonstration: the stealth MBR whose int 13h handler first clears the
; trap flag, so a tracer that single-steps into the chain loses it there
; and never sees the ROM.
BOOT_RECORD     equ 0
HIDDEN_HEAD     equ 0
KEPT_SECTOR     equ 7
CLEAR_TRAP      equ 1
UPPER_SEGMENT   equ 0
%include "resident_demo.inc"
