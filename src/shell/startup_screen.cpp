/*
 * Paints the start-up screen in layers: DrawStartupScreen fills the desk first, then writes the
 * bars, the logo and the texts over it. The status bar goes down as one string in one colour,
 * after which the two int 13h addresses are written again in colours of their own at fixed
 * columns. Int13BeforeOs and BiosEntry must be set before the drawing, while the free memory and
 * the DOS version are asked for during it.
 */
#include "shell/startup_screen.h"

#include "lowlevel/dos_runtime.h"
#include "lowlevel/int13_trace.h"
#include "platform/toolkit/text_strings.h"

namespace zv::shell {
namespace {

constexpr uint8_t LightShade = 0xB0;
constexpr uint8_t VerticalBar = 0xB3;  // the single-line vertical of the status bar
constexpr uint8_t FullBlock = 0xDB;

constexpr uint8_t DeskColour = 0x71;
constexpr uint8_t BarColour = 0x70;
constexpr uint8_t VersionColour = 0x71;
constexpr uint8_t HintColour = 0x1F;
constexpr uint8_t InBiosColour = 0x72;     // green on grey: the entry is in the ROM
constexpr uint8_t NotInBiosColour = 0x74;  // red on grey: something else holds int 13h
constexpr uint8_t LoadedColour = 0x72;

constexpr int TitleRow = 1;
constexpr int DosLineRow = 3;
constexpr int HintRow = 24;
constexpr int StatusRow = 25;
constexpr int VersionColumn = 71;
// Must match the status string: 7 blanks and a bar fill columns 1 to 8, the 19-character caption
// runs to 27, and the address starts at 28.
constexpr int ActiveColumn = 28;
// Counts on an active address of 9 characters: it ends at column 36, the bar is at 37 and the
// second 19-character caption ends at 56.
constexpr int LoadedColumn = 57;
// One past the third bar, which stands at 66 when the loaded address is 9 characters too.
constexpr int FreeMemoryColumn = 67;

constexpr uint8_t Int12Vector = 0x12;
constexpr uint8_t DosVector = 0x21;
constexpr uint8_t GetPspFunction = 0x62;

std::string Bar() { return std::string(1, static_cast<char>(VerticalBar)); }

// Drawn on a grid where '#' is a full block; the rows are exactly
// LogoWidth wide, so the logo sits on a light-grey panel of its own.
std::array<std::string, 6> BuildLogo() {
  static constexpr std::array<std::string_view, 6> Grid = {
      "  ######## ######## ##       ##    ##   ####   ###   ##   ####    ######   ",
      "        ## ##       ##       ##    ##  ##  ##  ####  ##    ##    ##    ##  ",
      "      ##   ######   ##       ##    ## ##    ## ## ## ##    ##    ##        ",
      "    ##     ##       ##        ##  ##  ######## ##  ####    ##    ##        ",
      "  ##       ##       ##         ####   ##    ## ##   ###    ##    ##    ##  ",
      "  ######## ######## ########    ##    ##    ## ##    ##   ####    ######   ",
  };
  std::array<std::string, 6> rows;
  for (size_t r = 0; r < Grid.size(); ++r) {
    for (char c : Grid[r]) rows[r].push_back(c == '#' ? static_cast<char>(FullBlock) : ' ');
  }
  return rows;
}

}  // namespace

const std::array<std::string, 6>& LogoRows() {
  // Built on the first call and kept, so the reference stays good and the drawing loop can call
  // this for each row at no cost.
  static const std::array<std::string, 6> rows = BuildLogo();
  return rows;
}

std::string FreeMemoryText(Program& program) {
  Registers memory;
  program.platform.Interrupt(Int12Vector, memory);
  Registers psp;
  psp.set_ah(GetPspFunction);
  program.platform.Interrupt(DosVector, psp);
  // Int 12h gives KiB in AX and function 62h the prefix segment in BX, in units of 16 bytes. With
  // 640 KiB and segment 1000h that is 655360 - 65536 = 589824.
  const int32_t bytes = static_cast<int32_t>(int64_t{memory.ax} * 1024 - int64_t{psp.bx} * 16);
  return toolkit::LongToText(bytes);
}

// Version 6.22 gives " OS: DOS 6.22 "; for major 7 the minor number is ignored and the text is
// fixed. An empty result makes the caller leave the desk showing on that row.
std::string DosLine(uint8_t major, uint8_t minor) {
  switch (major) {
    case 7:
      return " OS: MS Windows '9x \xA8\xAB\xA8 DOS 7.0 ";  // "или", code page 866
    case 6:
    case 5:
      return " OS: DOS " + std::to_string(major) + "." + std::to_string(minor) + " ";
    default:
      return {};
  }
}

void DrawStartupScreen(Program& program) {
  toolkit::Toolkit& kit = program.kit;
  toolkit::Screen& screen = kit.screen();
  const std::string active = lowlevel::FarAddressText(program.Int13BeforeOs);
  const std::string loaded = lowlevel::FarAddressText(program.BiosEntry);

  screen.Fill(toolkit::FullScreen, LightShade, DeskColour);

  // Padded to column 70, so the bar meets the version text, whose 10 characters take columns 71 to
  // 80.
  kit.FastWrite(toolkit::PadRight(" Zelvanic '98", VersionColumn - 1), TitleRow, 1, BarColour);
  kit.FastWrite(VersionText, TitleRow, VersionColumn, VersionColour);

  const std::string status = std::string(7, ' ') + Bar() + "   Active  Int13h: " + active + Bar() +
                             "    Loaded Int13h: " + loaded + Bar();
  kit.FastWrite(toolkit::PadRight(status, toolkit::ScreenColumns), StatusRow, 1, BarColour);

  for (size_t r = 0; r < LogoRows().size(); ++r) {
    kit.FastWrite(LogoRows()[r], LogoTop + static_cast<int>(r), LogoLeft, LogoColour);
  }

  kit.FastWrite(toolkit::PadRight(" Esc - exit", toolkit::ScreenColumns), HintRow, 1, HintColour);

  // Only the segment is compared; the offset of the handler does not affect the colour.
  const bool in_bios = program.Int13BeforeOs.segment == lowlevel::BiosRomSegment;
  kit.FastWrite(active, StatusRow, ActiveColumn, in_bios ? InBiosColour : NotInBiosColour);
  kit.FastWrite(loaded, StatusRow, LoadedColumn, LoadedColour);

  kit.FastWrite("DOS: " + FreeMemoryText(program), StatusRow, FreeMemoryColumn, BarColour);

  const lowlevel::DosVersionNumber version = lowlevel::DosVersion(program.platform);
  const std::string dos_line = DosLine(version.major, version.minor);
  if (!dos_line.empty()) kit.FastWrite(dos_line, DosLineRow, 2, BarColour);
}

}  // namespace zv::shell
