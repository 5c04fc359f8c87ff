#!/usr/bin/python3
# A GTK 3 application the user types into, for the tests on the real desktop: a note with a
# multi-line body. GTK's accessibility bridge offers every assistive technology a private
# connection and reports far more events than Qt's. It tells the test on standard output
# what happens, one line each:
#   ready                   its window is active and the body has the focus
#   text body <base64>      the body's text changed (UTF-8)
# "quit" on standard input closes the window and ends the program.
# Options: --churn (keeps changing a label, a button and a check box every few
# milliseconds, so that the accessibility bus carries a steady stream of events).
import base64
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    GLib.set_prgname("velmo-gtk-target")
    churn = "--churn" in sys.argv[1:]

    window = Gtk.Window(title="Notes \u2014 GTK")
    window.set_default_size(480, 320)
    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
    window.add(box)
    status = Gtk.Label(label="status 0")
    box.pack_start(status, False, False, 0)
    check = Gtk.CheckButton(label="Busy")
    box.pack_start(check, False, False, 0)
    body = Gtk.TextView()
    body.get_accessible().set_name("Body")
    body.get_buffer().set_text("The quick brown fox")
    box.pack_start(body, True, True, 0)
    window.connect("destroy", Gtk.main_quit)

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
