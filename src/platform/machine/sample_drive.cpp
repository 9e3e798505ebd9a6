// Drive C: of a new machine: DOS's start files, a few programs to protect,
// and the program's own folder with its mask list.
#include <array>
#include <string>

#include "platform/machine/new_machine_parts.h"

namespace zv::machine {
namespace {

// A character device that accepts every request: something for the *.SYS
// mask and a DEVICE= line in CONFIG.SYS.
constexpr std::array<uint8_t, 0x3E> NullDeviceDriver{
    0xFF, 0xFF, 0xFF, 0xFF,        // 0000 next driver: none
    0x00, 0x80,                    // 0004 attributes: character device
    0x16, 0x00,                    // 0006 strategy entry
    0x21, 0x00,                    // 0008 interrupt entry
    'Z', 'V', 'N', 'U', 'L', 'L', ' ', ' ',  // 000A device name
    0x00, 0x00, 0x00, 0x00,        // 0012 request header address
    0x2E, 0x89, 0x1E, 0x12, 0x00,  // 0016 mov cs:[0012],bx
    0x2E, 0x8C, 0x06, 0x14, 0x00,  // 001B mov cs:[0014],es
    0xCB,                          // 0020 retf
    0x1E,                          // 0021 push ds
    0x53,                          // 0022 push bx
    0x2E, 0xC5, 0x1E, 0x12, 0x00,  // 0023 lds bx,cs:[0012]
    0x80, 0x7F, 0x02, 0x00,        // 0028 cmp byte [bx+2],0   ; INIT?
    0x75, 0x08,                    // 002C jne 0036
    0xC7, 0x47, 0x0E, 0x3E, 0x00,  // 002E mov word [bx+0Eh],003Eh ; end of driver
    0x8C, 0x4F, 0x10,              // 0033 mov [bx+10h],cs
    0xC7, 0x47, 0x03, 0x00, 0x01,  // 0036 mov word [bx+3],0100h ; done
    0x5B,                          // 003B pop bx
    0x1F,                          // 003C pop ds
    0xCB,                          // 003D retf
};

constexpr const char* AutoexecBat =
    "@ECHO OFF\r\n"
    "PROMPT $P$G\r\n"
    "PATH C:\\DOS;C:\\ZV\r\n"
    "C:\\ZV\\ZV.EXE A\r\n";

constexpr const char* ConfigSys =
    "FILES=30\r\n"
    "BUFFERS=20\r\n"
    "DEVICE=C:\\DOS\\NULLDEV.SYS\r\n";

// Every executable of the drive, by folder. Root directory files are
// protected whatever their extension, so CONFIG.SYS and AUTOEXEC.BAT count.
constexpr const char* FilesDat =
    "C:\\*.COM\r\n"
    "C:\\*.BAT\r\n"
    "C:\\*.SYS\r\n"
    "C:\\DOS\\*.COM\r\n"
    "C:\\DOS\\*.EXE\r\n"
    "C:\\DOS\\*.SYS\r\n"
    "C:\\ZV\\*.EXE\r\n";

constexpr const char* ReadmeTxt =
    "Sample programs of the Zelvanic virtual PC. They print one line and end.\r\n";

}  // namespace

void WriteSampleDriveC(const std::filesystem::path& folder) {
  const std::filesystem::path dos = folder / "DOS";
  const std::filesystem::path zv = folder / "ZV";
  MakeHostFolder(dos);
  MakeHostFolder(zv);

  WriteHostFile(folder / "COMMAND.COM", SampleCom("Zelvanic sample command interpreter"));
  WriteHostFile(folder / "AUTOEXEC.BAT", AutoexecBat);
  WriteHostFile(folder / "CONFIG.SYS", ConfigSys);

  WriteHostFile(dos / "SHOWDATE.COM", SampleCom("SHOWDATE: the date is kept by the clock"));
  WriteHostFile(dos / "BEEP.COM", SampleCom("BEEP: the speaker is quiet today"));
  WriteHostFile(dos / "LISTDIR.EXE", SampleExe("LISTDIR: nothing to list"));
  WriteHostFile(dos / "TYPEHEX.EXE", SampleExe("TYPEHEX: give a file name"));
  WriteHostFile(dos / "NULLDEV.SYS", NullDeviceDriver);
  WriteHostFile(dos / "README.TXT", ReadmeTxt);

  // The real program runs on the host; this stands where DOS expects it.
  WriteHostFile(zv / "ZV.EXE", SampleExe("ZV.EXE runs on the host: start it with zelvanic"));
  WriteHostFile(zv / "FILES.DAT", FilesDat);
}

}  // namespace zv::machine
