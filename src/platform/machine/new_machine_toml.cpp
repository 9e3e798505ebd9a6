// machine.toml of a new machine. Every key is written out with its default
// so a user sees what can be changed; the resident hooks and memory blocks a
// clean PC does not have are shown commented out.
#include "platform/machine/new_machine_parts.h"

namespace zv::machine {

// Supplies the complete text of machine.toml for a new machine as one constant. Build writes it
// unchanged when no user disk is given, while UserDiskMachineToml takes a copy and swaps single
// lines for a user's disk. Those swaps look for fixed beginnings such as program = , C = "c",
// image = "disks/hdd.img" and heads = 16, and take the first match anywhere in the text, comments
// included. Changing such a beginning here makes the search throw, and repeating it higher up
// makes the swap hit the wrong line.
std::string NewMachineToml() {
  // The values have to agree with what Build creates: c, disks/hdd.img and disks/floppy.img are
  // its names, and 16 heads and 63 sectors come from NewHardDiskGeometry, whose 20 cylinders make
  // 20 x 16 x 63 = 20160 sectors. DOS paths stand in single quotes because TOML takes backslashes
  // literally there. With psp-segment 0A00 the data segment starts at 1A00h and ends at 2A00h,
  // which is 168 KiB and below the 640 KiB of base memory. The raw literal ends at the first
  // closing parenthesis followed by a double quote, so the text must not contain that pair.
  return R"(# Zelvanic machine: the PC the program runs on. Every key is optional;
# the values below are the defaults. Paths are relative to this folder.

[dos]
version = "6.22"              # answered by int 21h AH=30h
environment = "dos"           # dos | windows | os2 | desqview | desqview-check
windows-version = "4.10"      # int 2Fh AX=160Ah answer when environment = windows
# recorded-int13 = "F000:EC59"  # int 2Fh AX=1300h answer; unset: the int 13h handler
                              # DOS finds as it starts, after the boot; 0000:0000 is what NT gives
program = 'C:\ZV\ZV.EXE'      # the program's own path; HomeDir is its folder
current-directory = 'C:\'     # where the changed-file list is written
psp-segment = "0A00"          # the program's PSP; its 64 KiB data segment, 1000h
                              # paragraphs above, must end in base memory

[drives]
C = "c"                       # host folder, relative to the machine folder

# Before DOS the machine boots as a BIOS does. The disks of a new machine
# hold our own boot code: the MBR starts the active partition's boot record,
# which finds no IO.SYS and MSDOS.SYS (DOS comes from the virtual PC), shows
# "Non-System disk or disk error" and waits for a key; then DOS starts.
[boot]
enabled = true                # false: DOS starts at once, as if nothing were on the disks
order = "C, A"                # "C, A" | "A, C" | "C" | "A": drives tried, the first with a boot sector boots
budget = 2000000              # instructions the boot may run before it counts as stuck

[bios]
entry = "F000:EC59"           # the ROM disk service: where the int 13h chain ends
rom = ""                      # 65536-byte file for F000:0000-FFFF; empty = built-in
base-memory-kb = 640          # int 12h and 0040:0013
stealth-mbr = ""              # a sector that even the ROM entry returns for the MBR
                              # (only the IDE ports see the disk): models Stealth II

[[disk]]                      # one per BIOS drive: 0x80, 0x81, ... and 0x00 for A:
drive = 0x80
image = "disks/hdd.img"
heads = 16
sectors-per-track = 63        # cylinders follow from the image size
ide = "primary-master"        # primary-master | primary-slave | none
ide-busy = false              # true: the status port shows BSY for ever
model = "VIRTUAL HARD DISK"   # IDENTIFY DEVICE strings, padded with blanks
serial = "ZV0000000001"
firmware = "1.0"
write-protected = false

[[disk]]                      # drive A:; no image file = an empty drive
drive = 0x00
image = "disks/floppy.img"
# heads = 2                   # a diskette's geometry follows from the image
# sectors-per-track = 18      # size (360K to 2.88M); set both to override
ide = "none"                  # diskettes are not on the IDE bus, so ide-busy,
                              # model, serial and firmware mean nothing here
write-protected = false       # true: writes (the cure of a boot virus) fail

# [[int13-hook]]              # resident code on the int 13h vector, outermost first,
#                             # put there after DOS has started (over what the boot left)
# address = "9F00:0100"       # the vector points at the first hook; its code goes there
# steps = 3                   # instructions it executes in its own segment before it hands on
# trap = "follow"             # follow | clear (it clears the trap flag) | int
#                             # (it calls the next handler with INT: not traced)
# stealth-mbr = ""            # what this hook returns for reads of the MBR
# stealth-boot = ""           # ... and of cylinder 0, head 1, sector 1

# [[memory]]                  # bytes placed in the 1 MiB address space at start
# address = "C800:0000"
# file = "umb.bin"

[clock]
start = ""                    # e.g. "1999-12-07T23:59:58"; empty = host time
)";
}

}  // namespace zv::machine
