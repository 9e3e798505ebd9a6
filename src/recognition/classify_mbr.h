// The verdict on a master boot record, or on a diskette boot sector, which
// is judged the same way: infected, a known loader, or not recognised.
//
// The names of the last virus and the last loader found outlive the call
// (the MBR review shows the virus name after its own classification); a
// look that finds nothing leaves them as they were. The caller keeps them
// and hands them in.
#pragma once

#include <string>
#include <string_view>

#include "recognition/classification.h"
#include "recognition/sector_bytes.h"

namespace zv::recognition {

inline constexpr std::string_view InfectedPrefix = " infected - ";
// The program's spelling, as its logs have always carried it.
inline constexpr std::string_view MbrNotStandardText = " MBR non standart!";

// The virus base is searched first and the loader base after it, so a
// loader match wins over a virus match: kind Known and the loader's name,
// while `virus_name` still records the virus that matched as well.
Classification ClassifyMbr(SectorBytes sector, std::string& virus_name, std::string& loader_name);

}  // namespace zv::recognition
