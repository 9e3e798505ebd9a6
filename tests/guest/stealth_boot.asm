; Demonstration: a partition boot record that goes resident in the top KB
; of base memory and answers int 13h reads of cylinder 0, head 1, sector 1
; with the original it keeps at cylinder 0, head 0, sector 8 (stealth of
; the boot record).
BOOT_RECORD     equ 1
HIDDEN_HEAD     equ 1
KEPT_SECTOR     equ 8
CLEAR_TRAP      equ 0
UPPER_SEGMENT   equ 0
%include "resident_demo.inc"
