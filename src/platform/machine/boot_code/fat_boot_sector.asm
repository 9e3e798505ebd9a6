; Our FAT boot program: the code and text between the parameter block
; (which ends at 3Eh) and the names of the two system files at 1E0h. The
; jump at the start, the parameter block, the names and the signature are
; written by the machine library, field by field.
;
; The BIOS (or our master boot record) loads the sector to 0000:7C00 with
; DL = the drive. The program finds the root directory from the parameter
; block, reads its first sector and starts DOS only when the two system
; files are its first two entries, as DOS's own loader requires: it loads
; the first three sectors of the first file to 0070:0000 and jumps there
; with DL = the drive, CH = the media byte and AX:BX = the first data
; sector. Without them it says so, waits for a key and boots again through
; int 19h.

        cpu     8086
        org     0x7C3E

LOADED_AT       equ 0x7C00
DIRECTORY_AT    equ 0x0500          ; the root directory's first sector
SYSTEM_AT       equ 0x0700          ; the system file, as 0070:0000
SYSTEM_SECTORS  equ 3
NAME_SIZE       equ 11
DIR_ENTRY_SIZE  equ 32
DIR_FIRST_CLUSTER equ 26

; Parameter block fields, from BP = 7C00h.
BYTES_PER_SECTOR    equ 11
SECTORS_PER_CLUSTER equ 13
RESERVED_SECTORS    equ 14
FAT_COUNT           equ 16
ROOT_ENTRIES        equ 17
MEDIA               equ 21
SECTORS_PER_FAT     equ 22
SECTORS_PER_TRACK   equ 24
HEADS               equ 26
HIDDEN_SECTORS      equ 28
DRIVE_NUMBER        equ 36
SYSTEM_FILES        equ LOADED_AT + 0x1E0   ; both names, one after the other

; Below BP, counted from the start of the disk (32 bits each).
ROOT_SECTOR         equ -4
DATA_SECTOR         equ -8

start:
        cli
        xor     ax, ax
        mov     ss, ax
        mov     sp, LOADED_AT
        mov     ds, ax
        mov     es, ax
        sti
        cld
        mov     bp, sp
        mov     [bp+DRIVE_NUMBER], dl           ; the drive we came from

        ; root directory = hidden + reserved + FATs x sectors per FAT
        mov     al, [bp+FAT_COUNT]
        cbw
        mul     word [bp+SECTORS_PER_FAT]
        add     ax, [bp+HIDDEN_SECTORS]
        adc     dx, [bp+HIDDEN_SECTORS+2]
        add     ax, [bp+RESERVED_SECTORS]
        adc     dx, 0
        push    dx                              ; [bp+ROOT_SECTOR]
        push    ax

        ; data area = root directory + its sectors, rounded up
        mov     cx, [bp+BYTES_PER_SECTOR]
        mov     ax, DIR_ENTRY_SIZE
        mul     word [bp+ROOT_ENTRIES]
        add     ax, cx
        dec     ax
        div     cx
        add     ax, [bp+ROOT_SECTOR]
        mov     dx, [bp+ROOT_SECTOR+2]
        adc     dx, 0
        push    dx                              ; [bp+DATA_SECTOR]
        push    ax

        mov     ax, [bp+ROOT_SECTOR]
        mov     dx, [bp+ROOT_SECTOR+2]
        mov     bx, DIRECTORY_AT
        call    read_sector
        jc      no_system
        mov     di, bx
        mov     si, SYSTEM_FILES
        mov     cx, NAME_SIZE
        repe    cmpsb
        jne     no_system
        mov     di, DIRECTORY_AT + DIR_ENTRY_SIZE
        mov     cl, NAME_SIZE
        repe    cmpsb
        jne     no_system

        ; first sector = data area + (cluster - 2) x sectors per cluster
        mov     ax, [DIRECTORY_AT + DIR_FIRST_CLUSTER]
        dec     ax
        dec     ax
        mov     bl, [bp+SECTORS_PER_CLUSTER]
        xor     bh, bh
        mul     bx
        add     ax, [bp+DATA_SECTOR]
        adc     dx, [bp+DATA_SECTOR+2]
        mov     bx, SYSTEM_AT
        mov     si, SYSTEM_SECTORS
.next:  push    dx
        push    ax
        call    read_sector
        pop     ax
        pop     dx
        jc      no_system
        add     bx, [bp+BYTES_PER_SECTOR]
        add     ax, 1
        adc     dx, 0
        dec     si
        jnz     .next

        mov     ch, [bp+MEDIA]
        mov     dl, [bp+DRIVE_NUMBER]
        mov     bx, [bp+DATA_SECTOR]
        mov     ax, [bp+DATA_SECTOR+2]
        jmp     (SYSTEM_AT >> 4):0

no_system:
        mov     si, no_system_text
.show:  lodsb
        test    al, al
        jz      .wait
        mov     ah, 0x0E
        mov     bx, 7
        int     0x10
        jmp     .show
.wait:  xor     ax, ax
        int     0x16
        int     0x19

; Reads the sector DX:AX of the disk to ES:BX; carry on failure.
read_sector:
        div     word [bp+SECTORS_PER_TRACK]
        inc     dx
        mov     cl, dl                          ; sector
        xor     dx, dx
        div     word [bp+HEADS]
        mov     dh, dl                          ; head
        mov     ch, al                          ; cylinder bits 0-7
        ror     ah, 1
        ror     ah, 1
        or      cl, ah                          ; cylinder bits 8-9
        mov     dl, [bp+DRIVE_NUMBER]
        mov     ax, 0x0201
        int     0x13
        ret

no_system_text:
        db      "Non-System disk or disk error", 13, 10
        db      "Replace and press any key when ready", 13, 10, 0

%if $ - $$ > 0x1E0 - 0x3E
%error "the code runs into the system file names"
%endif
