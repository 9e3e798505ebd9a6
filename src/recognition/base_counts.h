// The sizes of the built-in bases as the exit box and the results screen
// show them. They are fixed texts of the program, the same on every screen
// it has ever drawn, not counts of the tables (VirusBase holds 31 records,
// LoaderBase 14): a table that grows does not change them.
#pragma once

namespace zv::recognition {

inline constexpr int ShownVirusCount = 41;
inline constexpr int ShownSectorCount = 19;

}  // namespace zv::recognition
