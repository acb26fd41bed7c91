// kvix/parser/user_flag_names.cpp: the long and typed names of the user flags in
// bit order, and the fixed alphabetical order of their long names in which
// users see and number them.
#include "kvix/parser/user_flag_names.h"

#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

const std::array<UserFlagName, common::kUserFlagCount> kUserFlagNames = {{
    {"Användarnummer (efter namn)"_cp437, "användarnummer"_cp437},  // bit 0
    {"Mötesnummer (efter möte)"_cp437, "mötesnummer"_cp437},  // bit 1
    {"(Använd) fullskärmseditor"_cp437, "fullskärmseditor"_cp437},  // bit 2
    {"Korta (texthuvuden)", "korta"},  // bit 3
    {"(Visa) fidonetinformation", "fidonetinformation"},  // bit 4
    {"(Visa) SEEN-BY (rader)", "seen-by"},  // bit 5
    {"(Jag är) expert (på KOMsystem)"_cp437, "expert"},  // bit 6
    {"(Jag är) seriös (användare)"_cp437, "seriös"_cp437},  // bit 7
    {"(Lista) nyheter (vid inloggning)", "nyheter"},  // bit 8
    {"(Lista) senaste (vid inloggning)", "senaste"},  // bit 9
    {"(Visa datum i) ISO(-format)", "iso"},  // bit 10
    {"Skyddad (status)", "skyddad"},  // bit 11
    {"Streckrad (under ärende)"_cp437, "streckrad"},  // bit 12
    {"(Visa) bulletin (vid inloggning)", "bulletin"},  // bit 13
    {"Rensa (skärmen före inlägg)"_cp437, "rensa"},  // bit 14
    {"Nollställ lästa (texter vid utloggning)"_cp437, "nollställ lästa"_cp437},  // bit 15
    {"(Visa) olästa (texter vid prompten)"_cp437, "olästa"_cp437},  // bit 16
    {"(Lista möten i) nummerordning"_cp437, "nummerordning"},  // bit 17
    {"(Använd) radeditor (i lokala möten)"_cp437, "radeditor"},  // bit 18
    {"(Visa) lapp (vid brev)", "lapp"},  // bit 19
    {"(Visa) nyskapade (möten vid inloggning)"_cp437, "nyskapade"},  // bit 20
    {"(Citera med) initialer", "initialer"},  // bit 21
}};

const std::array<unsigned, common::kUserFlagCount> kUserFlagOrder = {
    0, 2, 18, 21, 6, 7, 3, 17, 8, 9, 1, 15, 14, 11, 12, 13, 10, 4, 19, 20, 16, 5};

}  // namespace kvix::parser
