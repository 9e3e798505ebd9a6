/*
 * Turns the DOS command tail into switch flags and combines them with the configuration's toggles
 * into skip flags. ReadCommandLine splits the tail, normalises each word and compares it with the
 * known switches; unknown words are ignored. The configuration must be loaded first, as
 * ComputeSkipFlags reads its toggles.
 */
#include "run/switches.h"

#include "lowlevel/dos_runtime.h"
#include "run/configuration.h"

namespace zv::run {

std::vector<std::string> CommandLineWords(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (char c : tail) {
    if (c == '\r') break;
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is cleared before it collects the
      // next word.
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string SwitchWord(std::string_view word) {
  std::string result(word);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // One mark only: "/np" becomes "NP", but "--a" becomes "-A" and matches no switch.
  if (!result.empty() && (result.front() == '-' || result.front() == '/')) result.erase(0, 1);
  return result;
}

void ComputeSkipFlags(RunPart& program) {
  program.SkipIdeRead = program.SwitchNP || IdeToggle(program) == 0;
  program.SkipDriveA = program.SwitchNF || DriveAToggle(program) == 0;
  program.LogOff = program.SwitchNL || LogToggle(program) == 0;
}

void ReadCommandLine(RunPart& program) {
  for (const std::string& raw : CommandLineWords(lowlevel::CommandTail(program.platform))) {
    const std::string word = SwitchWord(raw);
    if (word == "A") program.AutoMode = true;
    if (word == "DB") program.DebugReport = true;
    if (word == "NP") program.SwitchNP = true;
    if (word == "NF") program.SwitchNF = true;
    if (word == "NL") program.SwitchNL = true;
  }
  ComputeSkipFlags(program);
}

}  // namespace zv::run
