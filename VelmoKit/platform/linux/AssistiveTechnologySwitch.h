// Turns on the desktop's support for assistive technologies: the switch that makes other
// programs publish their accessibility trees, which is what this program's "Accessibility"
// access means here. Two places hold it: the accessibility bus's org.a11y.Status
// IsEnabled property (read by running programs) and, where GNOME's interface schema is
// installed, its toolkit-accessibility key (read by programs as they start). Used only on
// the user's click. Main thread; the D-Bus calls wait at most half a second each.
#pragma once

#include <QString>

#include <optional>

namespace Velmo::AssistiveTechnologySwitch {

// Whether the accessibility bus reports assistive technologies on (false when it does not
// answer).
bool isOn();

// Nothing when the accessibility bus reports assistive technologies on afterwards;
// otherwise why they could not be turned on, for the user.
std::optional<QString> turnOn();

} // namespace Velmo::AssistiveTechnologySwitch
