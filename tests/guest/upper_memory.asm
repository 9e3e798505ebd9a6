; Demonstration: the stealth MBR living in upper memory at D800:0000 (RAM
; that nothing uses on the virtual PC, as shadow RAM left free by a chip
; set was on many PCs), so the base memory size at 0040:0013 stays 640 KB.
BOOT_RECORD     equ 0
HIDDEN_HEAD     equ 0
KEPT_SECTOR     equ 7
CLEAR_TRAP      equ 0
UPPER_SEGMENT   equ 0xD800
%include "resident_demo.inc"
