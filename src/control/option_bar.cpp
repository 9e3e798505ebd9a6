#include "control/option_bar.h"

#include <array>
#include <string_view>

#include "platform/toolkit/pull_down_menu.h"

namespace zv::control {
namespace {

struct BarItem {
  std::string_view caption;
  int position;  // column inside the bar's frame
  int letter;    // the selection character's place in the caption
  ReviewOption option;
  std::string_view help;
};

constexpr std::array<BarItem, 4> BarItems{{
    {" Analyzer ", 1, 2, ReviewOption::Analyzer, " Receive the detailed information on changes"},
    {" Continue ", 14, 3, ReviewOption::Continue, " Continue and to update data if it is necessary "},
    {" Restore ", 27, 2, ReviewOption::Restore, " Restore standard sector"},
    {" Scaner  ", 42, 3, ReviewOption::Scaner, " Start anti-virus scaner (Dr. Web, AVP or other)"},
}};

bool BuildBar(toolkit::PullDownMenu& bar) {
  toolkit::MenuListSpec list;
  list.column = OptionBarColumn;
  list.row = OptionBarFrameRow;
  list.help_row = OptionBarHelpRow;
  list.orientation = toolkit::MenuOrientation::Horizontal;
  list.frame = OptionBarFrame;
  list.colours = OptionBarColours;
  bar.AddList(list);
  for (const BarItem& item : BarItems) {
    toolkit::MenuItemSpec spec;
    spec.caption = std::string(item.caption);
    spec.position = item.position;
    spec.select_position = item.letter;
    spec.id = static_cast<uint32_t>(item.option);
    spec.help = std::string(item.help);
    bar.AddItem(spec);
  }
  bar.EndList();
  return bar.FinishBuild();
}

}  // namespace

ReviewOption ChooseReviewOption(ControlPart& program) {
  toolkit::Toolkit& kit = program.kit;
  toolkit::PullDownMenu bar(kit);
  if (!BuildBar(bar)) return ReviewOption::Continue;
  bar.SetMouse(kit.mouse().Present());

  toolkit::MenuChoice choice;
  do {
    choice = bar.Choose();
    // Esc (and the right button) ends the kit's choice at the top list;
    // here it is not a way out, so the bar simply goes on.
  } while (choice.key == toolkit::MenuKeyEsc);
  bar.Close();

  // A bar that cannot be shown would leave the user with nothing to press:
  // the review then ends as "Continue" does, which still asks before it
  // stores anything.
  if (choice.key != toolkit::MenuKeyEnter) return ReviewOption::Continue;
  switch (choice.id) {
    case static_cast<uint32_t>(ReviewOption::Analyzer): return ReviewOption::Analyzer;
    case static_cast<uint32_t>(ReviewOption::Restore): return ReviewOption::Restore;
    case static_cast<uint32_t>(ReviewOption::Scaner): return ReviewOption::Scaner;
    default: return ReviewOption::Continue;
  }
}

}  // namespace zv::control
