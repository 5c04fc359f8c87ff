#!/usr/bin/python3
# A GTK 3 application for the terminal and window-title tests: a window with a text entry, or a
# VTE terminal running an interactive bash. Says "ready" on standard output once its window
# is shown and focused.
import argparse

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

parser = argparse.ArgumentParser()
parser.add_argument("--title", default="Velmo GTK target")
parser.add_argument("--text", default="", help="the entry's text")
parser.add_argument("--terminal", action="store_true", help="a VTE terminal instead of an entry")
args = parser.parse_args()

window = Gtk.Window(title=args.title)
window.set_default_size(480, 200)
if args.terminal:
    gi.require_version("Vte", "2.91")
    from gi.repository import Vte  # noqa: E402

    field = Vte.Terminal()

    # The widget leaves copy and paste keys to its application: Ctrl+Shift+C and
    # Ctrl+Shift+V, as GNOME Terminal, Tilix and xfce4-terminal bind them.
    def on_key(terminal, event):
        modifiers = event.state & Gtk.accelerator_get_default_mod_mask()
        shortcut = Gdk.ModifierType.CONTROL_MASK | Gdk.ModifierType.SHIFT_MASK
        if modifiers == shortcut and event.keyval in (Gdk.KEY_V, Gdk.KEY_v):
            terminal.paste_clipboard()
            return True
        if modifiers == shortcut and event.keyval in (Gdk.KEY_C, Gdk.KEY_c):
            terminal.copy_clipboard_format(Vte.Format.TEXT)
            return True
        return False

    field.connect("key-press-event", on_key)
    field.spawn_async(Vte.PtyFlags.DEFAULT, None, ["/bin/bash", "--norc", "--noprofile", "-i"], None,
                      GLib.SpawnFlags.DEFAULT, None, None, -1, None, None, None)
else:
    field = Gtk.Entry()
    field.set_text(args.text)
window.add(field)
window.connect("destroy", Gtk.main_quit)
window.show_all()
field.grab_focus()
window.present()


def announce_when_focused():
    if not window.is_active():
        return True
    print("ready", flush=True)
    return False


GLib.timeout_add(20, announce_when_focused)
Gtk.main()
