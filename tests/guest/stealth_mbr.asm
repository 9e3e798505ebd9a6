; Demonstration: a master boot record that goes resident in the top KB of
; base memory and answers int 13h reads of the MBR with the original it
; keeps at cylinder 0, head 0, sector 7 (stealth of the MBR).
BOOT_RECORD     equ 0
HIDDEN_HEAD     equ 0
KEPT_SECTOR     equ 7
CLEAR_TRAP      equ 0
UPPER_SEGMENT   equ 0
%include "resident_demo.inc"
