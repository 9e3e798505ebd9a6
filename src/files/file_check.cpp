#include "files/file_check.h"

#include "files/changed_files.h"
#include "files/file_crc.h"
#include "files/file_table.h"
#include "lowlevel/dos_runtime.h"
#include "platform/toolkit/text_strings.h"
#include "run/data_file.h"
#include "run/exit_routines.h"
#include "run/log_file.h"
#include "ui/message_dialog.h"

namespace zv::files {
namespace {

using lowlevel::AttrHidden;
using lowlevel::AttrSystem;
using toolkit::PadRight;

constexpr const char* CheckHeader = " Check Files ";

constexpr uint8_t ProgressColour = 0x1F;
constexpr uint8_t WaitColour = 0x9F;  // blinking white on blue
constexpr uint8_t DoneColour = 0x9B;  // blinking light cyan on blue
constexpr int MessageWidth = 75;
constexpr int CheckPathWidth = 75;
constexpr int BuildPathWidth = 70;
constexpr int DoneWidth = 76;

// The check looks for a file as the table's searches found it: a normal
// file. Only when that fails does it look at hidden and system files too.
constexpr uint8_t NormalFiles = 0x00;
constexpr uint8_t HiddenAndSystemToo = AttrHidden | AttrSystem;

constexpr uint8_t EscCharacter = 0x1B;

// The interrupt question stands higher than the default dialog, over the
// control pass's windows, so that the check window's last line stays seen.
constexpr uint8_t InterruptDialogTop = 8;
constexpr uint8_t InterruptDialogBottom = 10;

void WriteProgressLine(FilesPart& program, std::string_view text, uint8_t attribute) {
  program.kit.FastWrite(text.substr(0, ProgressWidth), ProgressRow, ProgressColumn, attribute);
}

void WriteCrcField(FilesPart& program, uint16_t crc) {
  program.kit.FastWrite(CrcFieldText(crc), CrcFieldRow, CrcFieldColumn, CrcFieldColour);
}

void ClearInterruptHint(FilesPart& program) {
  program.kit.FastWrite(std::string(toolkit::ScreenColumns, ' '), InterruptHintRow, 1, InterruptHintColour);
}

// 80 columns: the answers' keys, then 26 blanks.
std::string InterruptHint() {
  return std::string(" \"Yes\" - break, \"No\" - continue, \"Cancel\" - exit to OS") + std::string(26, ' ');
}

class FileCheck {
 public:
  explicit FileCheck(FilesPart& program)
      : program_(program), pc_(program.platform), table_path_(FileTablePath(program)), table_(pc_, table_path_),
        list_(pc_) {}

  void Run() {
    program_.FilesChecked = false;
    OpenWindow();
    if (TableUsable()) {
      CheckAgainstTable();
    } else {
      OfferToBuild();
    }
    RemoveWindow();
  }

 private:
  // The window keeps nothing of what it covers: its last word ("Table
  // created!", "Check Done!", " Check interrupt! ") stays on the screen
  // until something is drawn over it.
  void OpenWindow() {
    toolkit::WindowSpec spec;
    spec.rect = CheckWindowRect;
    spec.framed = true;
    spec.clear = true;
    spec.colours = {CheckWindowColour, CheckWindowColour, CheckHeaderColour};
    spec.header = CheckHeader;
    spec.shadow = false;
    spec.save_under = false;
    window_ = program_.kit.windows().OpenWindow(spec).id;
  }

  void RemoveWindow() {
    if (window_ != 0) program_.kit.windows().DisposeWindow(window_);
    window_ = 0;
  }

  // A table that cannot be opened, or is too short to hold a record, is no
  // table. The look leaves the file hidden.
  bool TableUsable() {
    run::DataFile probe(pc_, table_path_);
    const bool opened = probe.TryReset(FileTableRecordSize, true) == 0;
    if (opened) probe.Close();
    lowlevel::DirectorySearch search(pc_);
    lowlevel::SearchRecord found;
    // Hidden too: the close has hidden it again, and a disk that refused
    // the archive attribute never took it off.
    const bool listed = search.FindFirst(table_path_, HiddenAndSystemToo, found) == 0;
    const bool usable = opened && listed && found.size >= FileTableMinBytes;
    if (!opened && listed) probe.Hide();
    return usable;
  }

  // No list of changed files either way: with no table nothing was checked.
  void OfferToBuild() {
    const uint8_t answer = ui::MessageDialog(program_, "Table of files is absent!", "Create table ?", " Warning! ",
                                             ui::ButtonsYesNo, ui::ButtonYes, program_.DefaultDialogFrame);
    if (answer != ui::ButtonYes) return;
    BuildFileTable(program_, [this](FilesPart&, const std::string& path, uint16_t crc) {
      ShowFile(path, BuildPathWidth, crc);
    });
    program_.FilesChecked = true;
    WriteProgressLine(program_, PadRight("Table created!", MessageWidth), ProgressColour);
    run::WriteLog(program_, "# The file table is created!");
  }

  void CheckAgainstTable() {
    list_.Create();
    WriteProgressLine(program_, PadRight(" Wait... ", MessageWidth), WaitColour);
    run::WriteLog(program_, "# The check of files is begin");
    if (table_.TryReset(FileTableRecordSize, true) != 0) {
      // Gone since the look: nothing was checked, so no list is left.
      list_.Close();
      list_.Erase();
      table_.Hide();
      return;
    }
    FileTableEntry entry;
    FileTableReader records(table_.file());
    while (records.Next(entry)) {
      if (!CheckOne(entry)) return;
    }
    list_.Close();
    program_.FilesChecked = true;
    WriteProgressLine(program_, toolkit::Center("Check Done!", DoneWidth), DoneColour);
    run::WriteLog(program_, "# The check of files is finished!");
    table_.Close();
  }

  // False when the user broke the check off.
  bool CheckOne(const FileTableEntry& entry) {
    const std::string& path = entry.Path;
    uint16_t new_crc = 0;  // stays 0 for a file that cannot be opened or read
    uint16_t status = CrcDone;
    FileCrc(program_, path, new_crc, status);
    lowlevel::DirectorySearch search(pc_);
    lowlevel::SearchRecord found;
    const bool listed = search.FindFirst(path, NormalFiles, found) == 0;
    const int32_t new_size = listed ? static_cast<int32_t>(found.size) : 0;

    ShowFile(path, CheckPathWidth, new_crc);
    if (!WatchKeyboard()) return false;

    if (listed && entry.Size == new_size && entry.Crc == new_crc) return true;
    ChangedFileEntry changed;
    changed.Path = path;
    changed.OldSize = entry.Size;
    changed.NewSize = new_size;
    changed.OldCrc = entry.Crc;
    changed.NewCrc = new_crc;
    uint16_t attributes = 0;
    changed.Deleted = lowlevel::GetFileAttributes(pc_, path, attributes) != 0;
    if (!listed && !changed.Deleted) changed.NewSize = SizeOfHiddenFile(path);
    list_.Append(changed);
    return true;
  }

  // The file in hand, as the build and the check show it: the path after a
  // blank, padded to `width`, in a line kept from file to file; then its
  // fingerprint.
  void ShowFile(std::string_view path, int width, uint16_t crc) {
    path_line_.assign(1, ' ');
    toolkit::AppendPadRight(path_line_, path, width);
    WriteProgressLine(program_, path_line_, ProgressColour);
    WriteCrcField(program_, crc);
  }

  // A file that is still there but has become hidden or a system file.
  int32_t SizeOfHiddenFile(const std::string& path) {
    lowlevel::DirectorySearch search(pc_);
    lowlevel::SearchRecord found;
    if (search.FindFirst(path, HiddenAndSystemToo, found) != 0) return 0;
    return static_cast<int32_t>(found.size);
  }

  // Every key is remembered for the review; only Esc does anything here.
  bool WatchKeyboard() {
    if (!program_.kit.KeyPressed()) return true;
    program_.LastKey = program_.kit.ReadKey();
    if ((program_.LastKey & 0xFF) != EscCharacter) return true;
    switch (AskToInterrupt()) {
      case ui::ButtonYes:
        Interrupted();
        return false;
      case ui::ButtonCancel:
        Cancelled();
      default:
        // No, or no dialog at all: on with the file in hand.
        ClearInterruptHint(program_);
        return true;
    }
  }

  uint8_t AskToInterrupt() {
    program_.kit.FastWrite(InterruptHint(), InterruptHintRow, 1, InterruptHintColour);
    return ui::MessageDialog(program_, "You want to interrupt check of files?", "", " To interrupt check? ",
                             ui::ButtonsYesNoCancel, ui::ButtonYes,
                             program_.DefaultDialogFrame.WithRows(InterruptDialogTop, InterruptDialogBottom));
  }

  // The list of a check not finished would tell the review of changes that
  // were never looked for: it goes.
  void AbandonFiles() {
    table_.Close();
    list_.Close();
    list_.Erase();
    RemoveWindow();
    ClearInterruptHint(program_);
  }

  void Interrupted() {
    WriteProgressLine(program_, PadRight(" Check interrupt! ", MessageWidth), ProgressColour);
    run::WriteLog(program_, "# The check of files is interrupted!");
    AbandonFiles();
  }

  [[noreturn]] void Cancelled() {
    AbandonFiles();
    run::ExitProgram(program_, CheckCancelledExit);
  }

  FilesPart& program_;
  Platform& pc_;
  std::string table_path_;
  std::string path_line_;  // the progress line of the file in hand
  run::DataFile table_;
  ChangedFileList list_;
  toolkit::WindowId window_ = 0;
};

}  // namespace

std::string CrcFieldText(uint16_t crc) { return " [CRC16: " + toolkit::HexWord(crc) + "] "; }

void CheckFiles(FilesPart& program) { FileCheck(program).Run(); }

}  // namespace zv::files
