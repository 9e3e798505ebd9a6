// 8.3 names: which host names DOS can see, how DOS cleans up the names a
// program passes, and how its wildcards match.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zv::pc::dos {

// A name as the directory entry and the SFT hold it: 8 name characters and
// 3 extension characters, blank-padded, no dot. In a pattern '?' matches any
// character there, the padding included.
using FcbName = std::array<char, 11>;

// The DOS name of a host file, upper case ("NAME.EXT" or "NAME"), or nullopt
// when the host name is not a valid 8.3 name and so is invisible to DOS.
std::optional<std::string> DosNameOfHost(std::string_view host_name);

// One path component as a program wrote it, the way DOS takes it: letters
// upper-cased, trailing blanks and dots dropped, the name cut to 8 and the
// extension to 3 characters. nullopt for a component DOS refuses (an empty
// name, a second dot, a forbidden or non-ASCII character, or a wildcard
// where none is allowed).
std::optional<std::string> CleanComponent(std::string_view text, bool allow_wildcards);
// The same into `out`, whose room is used again; false (and `out` left in
// no particular state) where CleanComponent gives nullopt.
bool CleanComponentInto(std::string_view text, bool allow_wildcards, std::string& out);

bool HasWildcards(std::string_view name);

// "NAME.EXT" into the blank-padded form; a '*' fills the rest of its part
// with '?', so "*" alone matches only names without an extension.
FcbName ToFcb(std::string_view name);
bool FcbMatches(const FcbName& pattern, const FcbName& name);

}  // namespace zv::pc::dos
