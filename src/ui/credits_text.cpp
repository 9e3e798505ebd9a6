/*
 * Holds the credits as a constant table of text lines and checks their lengths while compiling.
 * The header's extern declaration, included first, gives the table external linkage, which a
 * constexpr array would otherwise lack. The numbers beside the groups are the 1-based positions of
 * their first lines, and the last line is 77, equal to CreditsLineCount. Adding or removing a line
 * therefore means changing that constant and the numbers after it.
 */
#include "ui/credits_text.h"

#include <algorithm>

namespace zv::ui {

// A group ends in a line of one blank, so that the scroller leaves an empty
// row between the groups. The hosting line is a full 46 characters on
// purpose: it is the one line that fills the scroller's field.
constexpr std::array<std::string_view, CreditsLineCount> CreditsText = {
    // 1
    "PROGRAMMING AND DESIGN:",
    "Ada Example",
    "Boris Placeholder",
    " ",
    // 5
    "DOCUMENTATION AND VIRUSES LIST:",
    "Clara Sample",
    "Dmitri Fictitious",
    " ",
    // 9
    "INTERFACE MODULE:",
    "Edith Madeup",
    " ",
    // 12
    "FONT MODULE, FONT DESIGN:",
    "Felix Imaginary",
    " ",
    // 15
    "--- ZELVANIC SUPPORT WEB SITE ---",
    "CREATION AND DESIGN:",
    "Greta Notreal",
    " ",
    // 19
    "SUPPORT SITE (HOSTED):",
    "Example Hosting Co. (a fictional hosting firm)",
    "Hugo Pretend",
    " ",
    // 23
    "BUSINES DIVISION:",
    "Irina Invented",
    " ",
    // 26
    "MUSIC:",
    " ",
    "The Imaginary Quartet",
    "Placeholder Brass Ensemble",
    "The Sample Rate Trio",
    "Example Street Choir",
    "No Such Orchestra",
    "The Fictitious Five",
    "Lorem Ipsum Big Band",
    "The Made-Up Minstrels",
    "Nonexistent Noise Unit",
    " ",
    // 38
    "DRIVER:",
    "Jonas Specimen",
    " ",
    // 41
    "BETA TESTING:",
    "Karl Mockup",
    "Lena Dummy",
    "Marco Standin",
    "Nina Nobody",
    "Oscar Unreal",
    "Paula Example",
    "Quentin Sample",
    "Rosa Placeholder",
    "Sven Fictitious",
    "Tanja Imaginary",
    "Ulrich Madeup",
    "Vera Notreal",
    "Walter Pretend",
    "Xenia Invented",
    "Yuri Specimen",
    "Zoe Mockup",
    "Anton Dummy",
    "Berta Nobody",
    "Cyril Unreal",
    "Dora Example",
    "Emil Sample",
    " ",
    // 64
    "SPECIAL THANKS:",
    " ",
    "Fiona Placeholder",
    "contact: nobody@example.invalid",
    " ",
    "Gustav Imaginary",
    "contact: noreply@example.invalid",
    " ",
    // 72
    "ANY ANIMALS HAVE NOT SUFFERED FOR WANT OF",
    "TO DEVELOPMENT of THIS PROGRAM!",
    " ",
    " ",
    " ",
    "THANKS TO ALL!",
};

// Too many lines already fail to compile against the array size, but too few would leave empty
// views at the end, which the test for empty lines catches. A line of 46 characters passes and one
// of 47 stops the build.
static_assert(std::all_of(CreditsText.begin(), CreditsText.end(),
                          [](std::string_view line) { return !line.empty() && line.size() <= CreditsLineMax; }),
              "every credits line fits the scroller's field and is at least one blank");

}  // namespace zv::ui
