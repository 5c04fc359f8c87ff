#!/usr/bin/python3
# A GTK 3 application the user types into, for the tests on the real desktop: a note with a
# multi-line body. GTK's accessibility bridge offers every assistive technology a private
# connection and reports far more events than Qt's. It tells the test on standard output
# what happens, one line each:
#   ready                   its window is active and the body has the focus
#   text body <base64>      the body's text changed (UTF-8)
#   at <place> <x> <y>      under --edit-bar, where on the screen the user finds the toolbar's
#                           Paste button (paste-button), the menu bar's Edit (edit-menu), and,
#                           each time that menu opens, its Paste (paste-item); and a point in
#                           the body past its text's end (body-end)
#   focus-read <base64>     under --reads-on-focus, the clipboard's text its window read as it
#                           got the focus (UTF-8)
# "quit" on standard input closes the window and ends the program.
# Options: --churn (keeps changing a label, a button and a check box every few
# milliseconds, so that the accessibility bus carries a steady stream of events), --edit-bar
# (a menu bar whose Edit menu (Alt+E) holds Paste, and a toolbar with a Paste button, both
# pasting into the body, as an editor's do), --reads-on-focus (reads the clipboard's text
# each time its window gets the focus, as programs do to show whether Paste can be chosen).
import base64
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


# `inset`: that far from the widget's bottom right corner, instead of at its centre.
def say_where(place, widget, inset=None):
    top = widget.get_toplevel()
    width, height = widget.get_allocated_width(), widget.get_allocated_height()
    x, y = (width // 2, height // 2) if inset is None else (width - inset, height - inset)
    x, y = widget.translate_coordinates(top, x, y)
    _, left, upper = top.get_window().get_origin()
    say("at %s %d %d" % (place, left + x, upper + y))


# Where `widget` is, once it shows (a menu's item is placed as its menu shows).
def say_where_once_shown(place, widget):
    def poll():
        if not widget.get_mapped() or widget.get_allocated_width() <= 1:
            return GLib.SOURCE_CONTINUE
        say_where(place, widget)
        return GLib.SOURCE_REMOVE

    GLib.timeout_add(20, poll)


# The body's context menu tells where its Paste is (context-paste).
def on_popup(_, menu):
    for item in menu.get_children():
        if isinstance(item, Gtk.MenuItem) and item.get_label() == "_Paste":
            say_where_once_shown("context-paste", item)


def edit_bar(box, body):
    menu_bar = Gtk.MenuBar()
    edit = Gtk.MenuItem.new_with_mnemonic("_Edit")
    menu = Gtk.Menu()
    item = Gtk.MenuItem.new_with_mnemonic("_Paste")
    item.connect("activate", lambda _: body.emit("paste-clipboard"))
    menu.append(item)
    edit.set_submenu(menu)
    menu_bar.append(edit)
    menu.connect("show", lambda _: say_where_once_shown("paste-item", item))
    body.connect("populate-popup", on_popup)
    toolbar = Gtk.Toolbar()
    button = Gtk.ToolButton(label="Paste")
    button.connect("clicked", lambda _: body.emit("paste-clipboard"))
    toolbar.insert(button, 0)
    box.pack_start(menu_bar, False, False, 0)
    box.pack_start(toolbar, False, False, 0)
    return lambda: (say_where("paste-button", button), say_where("edit-menu", edit),
                    say_where("body-end", body, 8))


def main():
    GLib.set_prgname("velmo-gtk-target")
    churn = "--churn" in sys.argv[1:]

    window = Gtk.Window(title="Notes \u2014 GTK")
    window.set_default_size(480, 320)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
    window.add(box)
    body = Gtk.TextView()
    say_places = edit_bar(box, body) if "--edit-bar" in sys.argv[1:] else None
    status = Gtk.Label(label="status 0")
    box.pack_start(status, False, False, 0)
    check = Gtk.CheckButton(label="Busy")
    box.pack_start(check, False, False, 0)
    body.get_accessible().set_name("Body")
    body.get_buffer().set_text("The quick brown fox")
    box.pack_start(body, True, True, 0)
    window.connect("destroy", Gtk.main_quit)

    def read_on_focus(*_):
        def told(_, text):
            say("focus-read " + base64.b64encode((text or "").encode("utf-8")).decode("ascii"))

        Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).request_text(told)
        return False

    if "--reads-on-focus" in sys.argv[1:]:
        window.connect("focus-in-event", read_on_focus)

    def report(buffer):
        start, end = buffer.get_bounds()
        text = buffer.get_text(start, end, True)
        say("text body " + base64.b64encode(text.encode("utf-8")).decode("ascii"))

    body.get_buffer().connect("changed", report)

    ticks = [0]
    extra = [None]

    def tick():
        ticks[0] += 1
        status.set_text("status %d" % ticks[0])
        check.set_active(not check.get_active())
        if extra[0] is None:
            extra[0] = Gtk.Button(label="Extra %d" % ticks[0])
            box.pack_start(extra[0], False, False, 0)
            extra[0].show()
        else:
            extra[0].destroy()
            extra[0] = None
        return GLib.SOURCE_CONTINUE

    if churn:
        GLib.timeout_add(3, tick)

    def read_command(channel, condition):
        line = sys.stdin.readline()
        if not line or line.strip() == "quit":
            window.destroy()
            return GLib.SOURCE_REMOVE
        return GLib.SOURCE_CONTINUE

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read_command)

    def until_ready():
        if window.is_active() and body.has_focus():
            if say_places:
                say_places()
            say("ready")
            return GLib.SOURCE_REMOVE
        window.present()
        body.grab_focus()
        return GLib.SOURCE_CONTINUE

    window.show_all()
    GLib.timeout_add(20, until_ready)
    Gtk.main()


if __name__ == "__main__":
    main()
