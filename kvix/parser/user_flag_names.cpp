// kvix/parser/user_flag_names.cpp
#include "kvix/parser/user_flag_names.h"

namespace kvix::parser {

const std::array<UserFlagName, common::kUserFlagCount> kUserFlagNames = {{
    {"Anv\x84ndarnummer (efter namn)", "anv\x84ndarnummer"},  // bit 0
    {"M\x94tesnummer (efter m\x94te)", "m\x94tesnummer"},  // bit 1
    {"(Anv\x84nd) fullsk\x84rmseditor", "fullsk\x84rmseditor"},  // bit 2
    {"Korta (texthuvuden)", "korta"},  // bit 3
    {"(Visa) fidonetinformation", "fidonetinformation"},  // bit 4
    {"(Visa) SEEN-BY (rader)", "seen-by"},  // bit 5
    {"(Jag \x84r) expert (p\x86 KOMsystem)", "expert"},  // bit 6
    {"(Jag \x84r) seri\x94s (anv\x84ndare)", "seri\x94s"},  // bit 7
    {"(Lista) nyheter (vid inloggning)", "nyheter"},  // bit 8
    {"(Lista) senaste (vid inloggning)", "senaste"},  // bit 9
    {"(Visa datum i) ISO(-format)", "iso"},  // bit 10
    {"Skyddad (status)", "skyddad"},  // bit 11
    {"Streckrad (under \x84rende)", "streckrad"},  // bit 12
    {"(Visa) bulletin (vid inloggning)", "bulletin"},  // bit 13
    {"Rensa (sk\x84rmen f\x94re inl\x84gg)", "rensa"},  // bit 14
    {"Nollst\x84ll l\x84sta (texter vid utloggning)", "nollst\x84ll l\x84sta"},  // bit 15
    {"(Visa) ol\x84sta (texter vid prompten)", "ol\x84sta"},  // bit 16
    {"(Lista m\x94ten i) nummerordning", "nummerordning"},  // bit 17
    {"(Anv\x84nd) radeditor (i lokala m\x94ten)", "radeditor"},  // bit 18
    {"(Visa) lapp (vid brev)", "lapp"},  // bit 19
    {"(Visa) nyskapade (m\x94ten vid inloggning)", "nyskapade"},  // bit 20
    {"(Citera med) initialer", "initialer"},  // bit 21
}};

const std::array<unsigned, common::kUserFlagCount> kUserFlagOrder = {
    0, 2, 18, 21, 6, 7, 3, 17, 8, 9, 1, 15, 14, 11, 12, 13, 10, 4, 19, 20, 16, 5};

}  // namespace kvix::parser
