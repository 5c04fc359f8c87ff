// Reads the focused-context dictionary from the accessibility tree: the frontmost
// application, its focused window's title and labelled form controls, and the focused
// element with its value and ancestors. Every walk is bounded (depth and children per
// element), so a huge or slow application costs a fixed number of reads at most. A
// password field's value never enters the dictionary.
#pragma once

#include "platform/AccessibilityTree.h"

#include <QMap>
#include <QString>

namespace Velmo {

QMap<QString, QString> captureFocusedContext(AccessibilityTree &tree);

// Limits of the walks.
namespace FocusedContextLimits {
inline constexpr int formDepth = 6;          // the window and five levels below it
inline constexpr int formChildren = 30;      // children examined per element
inline constexpr int childTextDepth = 3;     // below a rich-text control
inline constexpr int childTextChildren = 20; // children examined per element there
inline constexpr int ancestors = 5;
inline constexpr qsizetype fieldCharacters = 150;
inline constexpr qsizetype existingTextCharacters = 200;
} // namespace FocusedContextLimits

} // namespace Velmo
