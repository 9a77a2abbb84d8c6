// Who made the show: the handles the credits pictures spell and the three
// lines printed after the closing line at the normal end.
#pragma once

// The addresses live under .invalid, a name no one can ever own.
inline constexpr const char* codeAuthorHandle = "Zelkor";
inline constexpr const char* musicianHandle = "Aumbra";

// Printed one after the other, each followed by a line end.
inline constexpr const char* creditsLines[3] = {
    "kkode: Zelkor <http://zelkor.vexor.invalid/>",
    "sound: Aumbra <http://aumbra.vexor.invalid/>",
    "faces: http://faces.vexor.invalid/",
};
