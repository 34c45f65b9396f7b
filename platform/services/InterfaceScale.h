// The interface scale: how much larger the whole interface is drawn, 1 to 3. `dipdesk --scale F`
// gives it for one run; the one chosen in the window is kept in the user's settings and used
// from the next start. Qt takes it only before the application object exists.
#pragma once

#include <array>
#include <optional>

#include <QString>

inline constexpr double SmallestScale = 1, LargestScale = 3;
// The choices the window offers.
inline constexpr std::array<double, 4> OfferedScales = {1, 1.25, 1.5, 2};

// The scale a text gives ("1.5"); none for anything else or outside 1..3.
std::optional<double> ParseScale(const QString& text);

// The kept scale, 1 when none was chosen.
double KeptScale();
void KeepScale(double scale);

// Before the application object: the scale of `--scale F` (or `--scale=F`) among the arguments,
// else the kept one, for Qt to draw with. False, with nothing done, for a value of --scale that
// is not a scale (the command line's parser then says so).
bool UseInterfaceScale(int argc, char* argv[]);
