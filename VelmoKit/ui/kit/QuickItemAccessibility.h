// What Qt Quick 6.4 tells a screen reader about an item, mended where it misleads: it
// reports every item as enabled, so a button drawn greyed out still reads as one to press,
// and it reports a control with the control's own role (a button) whatever role the view
// declared (a radio button, a check box). Once installed, items answer the accessibility
// bus through an interface that reports a disabled item as disabled and not focusable
// (a busy button as disabled and busy, still focusable), tells the reader when an item is
// turned on or off, reads the declared role, and keeps a button's drawn texts out of the
// tree (the button's name says them).
#pragma once

class QObject;

namespace Velmo {

// Idempotent. Items that a reader had already asked about keep their old interface.
void installQuickItemAccessibility();

// The Accessible attached object of `item` (made if need be), for a view to name and
// describe an item it does not declare itself: a popup's own item, the dialog on the bus.
QObject *accessibleAttachedOf(QObject *item);

} // namespace Velmo
