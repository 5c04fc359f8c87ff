// Reads the focused-context dictionary from the accessibility tree: the frontmost
// application, its focused window's title and labelled form controls, and the focused
// element with its value and ancestors. Every walk is bounded (depth and children per
// element), so a huge or slow application costs a fixed number of reads at most. A
// password field's value never enters the dictionary, nor do the placeholders of embedded
// objects or the names of a field's icons.
//
// What the window system says of the focused window fills in what the tree does not give:
// most programs build no tree, and a busy one does not answer for it in time.
#pragma once

#include "platform/AccessibilityTree.h"
#include "platform/FocusedWindowFacts.h"

#include <QMap>
#include <QString>

namespace Velmo {

QMap<QString, QString> captureFocusedContext(AccessibilityTree &tree);

// `context` (what the tree gave, maybe nothing) with the focused window's application name,
// identifier and title where the tree gave none (or an "Unknown" name): the tree's are the
// better informed. "Unknown" stays only where the window tells nothing either; without a
// focused window `context` is returned as it is. Local paths become their base names here,
// as the tree's texts do.
QMap<QString, QString> withWindowFacts(QMap<QString, QString> context, const std::optional<WindowFacts> &window);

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
