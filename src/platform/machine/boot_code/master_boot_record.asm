; Our master boot record: the code and texts in front of the partition table.
; The table (1BEh) and the signature (1FEh) are written by the machine
; library, field by field.
;
; The BIOS loads the sector to 0000:7C00 and starts it with DL = the boot
; drive. It moves itself to 0000:0600 so that the active partition's boot
; record can be read to 7C00, checks that exactly one entry is active, and
; reads that entry's first sector: through the disk address packet of the
; int 13h extensions when the BIOS has them, through the entry's cylinder,
; head and sector otherwise, five tries with a reset between. A sector
; that ends in 55AAh is started at 0000:7C00 with DL = the drive and DS:SI
; at its table entry, as every DOS boot record expects.
;
; The first eleven bytes are those of the MBR that DOS 5 to 7 write, so the
; program names the sector after its system; nasm prefers other encodings
; for two of those instructions, so they are spelled out.

        cpu     8086
        org     0x0600

LOADED_AT       equ 0x7C00
RELOCATED_AT    equ 0x0600
TABLE           equ RELOCATED_AT + 0x1BE
ENTRY_SIZE      equ 16
ENTRY_COUNT     equ 4
SIGNATURE       equ LOADED_AT + 0x1FE
TRIES           equ 5

; Partition entry fields.
ENTRY_FLAG      equ 0       ; 80h active, 00h not
ENTRY_HEAD      equ 1
ENTRY_SECTOR    equ 2       ; sector and cylinder bits 8-9, then cylinder 0-7
ENTRY_FIRST_LBA equ 8

start:
        cli
        db      0x33, 0xC0              ; xor ax,ax
        mov     ss, ax
        mov     sp, LOADED_AT
        db      0x8B, 0xF4              ; mov si,sp
        push    ax
        pop     es
        push    ax
        pop     ds
        sti
        cld
        mov     di, RELOCATED_AT
        mov     cx, 0x100
        rep     movsw
        jmp     0:relocated

relocated:
        mov     [drive], dl
        mov     si, TABLE
        mov     bl, ENTRY_COUNT
.find:  cmp     byte [si+ENTRY_FLAG], 0x80
        je      .found
        cmp     byte [si+ENTRY_FLAG], 0
        jne     bad_table
        add     si, ENTRY_SIZE
        dec     bl
        jnz     .find
        int     0x18                    ; nothing to start on this disk
        mov     si, no_system_text      ; a BIOS that comes back from it
        jmp     show
.found: mov     bp, si
.rest:  add     si, ENTRY_SIZE          ; the entries after it must be inactive
        dec     bl
        jz      check_extensions
        cmp     byte [si+ENTRY_FLAG], 0
        je      .rest
bad_table:
        mov     si, bad_table_text
        jmp     show

; Int 13h AH=41h answers BX = AA55h and CX bit 0 when packet reads work.
check_extensions:
        mov     ah, 0x41
        mov     bx, 0x55AA
        mov     dl, [drive]
        int     0x13
        jc      .none
        cmp     bx, 0xAA55
        jne     .none
        test    cl, 1
        jz      .none
        inc     byte [use_packet]
.none:  mov     ax, [bp+ENTRY_FIRST_LBA]
        mov     [packet_lba], ax
        mov     ax, [bp+ENTRY_FIRST_LBA+2]
        mov     [packet_lba+2], ax
        mov     di, TRIES

read:   mov     dl, [drive]
        cmp     byte [use_packet], 0
        je      .chs
        mov     si, packet
        mov     ah, 0x42
        int     0x13
        jmp     .done
.chs:   mov     dh, [bp+ENTRY_HEAD]
        mov     cx, [bp+ENTRY_SECTOR]
        mov     bx, LOADED_AT
        mov     ax, 0x0201
        int     0x13
.done:  jnc     loaded
        xor     ax, ax                  ; reset the drive, try again
        mov     dl, [drive]
        int     0x13
        dec     di
        jnz     read
        mov     si, read_error_text
        jmp     show

loaded: mov     si, no_system_text
        cmp     word [SIGNATURE], 0xAA55
        jne     show
        mov     si, bp
        mov     dl, [drive]
        jmp     0:LOADED_AT

; Shows the text at SI and stops for good.
show:   lodsb
        test    al, al
        jz      .stop
        mov     ah, 0x0E
        mov     bx, 7
        int     0x10
        jmp     show
.stop:  hlt
        jmp     .stop

drive:          db 0
use_packet:     db 0
; The int 13h extensions' disk address packet: one sector to 0000:7C00.
packet:         db 16, 0
                dw 1
                dw LOADED_AT, 0
packet_lba:     dd 0, 0

bad_table_text:  db "Partition table damaged", 0
read_error_text: db "Cannot read the operating system", 0
no_system_text:  db "No operating system found", 0

%if $ - $$ > 0x1BE
%error "the code runs into the partition table"
%endif
