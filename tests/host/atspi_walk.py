#!/usr/bin/python3
"""Walks qx-admin through its accessibility tree (AT-SPI), as a screen reader sees it.

    atspi_walk.py [--check] [--box]

Finds the running qx-admin on the session's accessibility bus, then, with --box, selects
CD-ROM (the suite has no CD: an "Invalid CD" box opens) and presses the box's OK; selects
"User preferred server", presses Browse..., and in the browse dialog the help button, each
through the control's own action, as a screen reader's user does. Each step waits for the
window it opens. With --check, the main window, the browse dialog and the help pop-up are
checked as they stand: every control that shows has a role a screen reader speaks and a
name (a drop-down list: a label tied to it), names hold no indent, and nothing inside a
hidden list reports itself showing. Prints one line per finding; exits 1 on any.
The windows are left open: the caller ends the program.
"""
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

TIMEOUT = 30

# Roles that hold controls and say nothing themselves: no name needed.
CONTAINERS = {"filler", "panel", "layered pane", "page tab list", "scroll pane", "viewport", "unknown container"}
# Roles whose name is a value the user chose (a folder, a drive, a file): any text at all.
VALUE_NAMED = {"list item", "combo box"}
# The roles a control may have at all; anything else is a wrong role.
KNOWN = CONTAINERS | VALUE_NAMED | {
    "frame", "dialog", "alert", "label", "push button", "radio button", "page tab", "list",
    "progress bar", "scroll bar", "text", "static", "icon", "separator",
}

findings = []


def fail(message):
    findings.append(message)
    print("FAIL: " + message)


def wait_for(what, find):
    end = time.time() + TIMEOUT
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    print("FAIL: not found within %d s: %s" % (TIMEOUT, what))
    sys.exit(1)


def children(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield child


def walk(node):
    yield node
    for child in children(node):
        yield from walk(child)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app.name == "qx-admin":
            return app
    return None


def top_level(app, role, name=None, exclude=()):
    for window in children(app):
        if window.getRoleName() == role and showing(window) and window not in exclude:
            if name is None or window.name == name:
                return window
    return None


def control(root, role, name=None, description=None):
    for node in walk(root):
        if node.getRoleName() != role or not showing(node):
            continue
        if (name is None or node.name == name) and (description is None or node.description == description):
            return node
    return None


def act(node, *names):
    """Runs the first of the named actions the control offers. An action whose handler opens
    a modal box (an option's Toggle) answers only once the box has closed: the call is not
    waited for beyond a moment, and the box is looked for instead."""
    action = node.queryAction()
    offered = [action.getName(i) for i in range(action.nActions)]
    for wanted in names:
        for i, name in enumerate(offered):
            if name.lower() == wanted.lower():
                Atspi.set_timeout(2000, -1)
                try:
                    action.doAction(i)
                except GLib.Error as e:
                    if "reply" not in str(e):
                        raise
                finally:
                    Atspi.set_timeout(25000, -1)
                return
    print("FAIL: %s %r offers none of %s (it offers %s)" % (node.getRoleName(), node.name, names, offered))
    sys.exit(1)


def labelled_by(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return [n for n in names if n and n.strip()]


def speakable(text):
    return any(c.isalnum() for c in text)


def check(window, expected_role, expected_name):
    """One window and every control it shows."""
    where = expected_name or window.name
    if window.getRoleName() != expected_role:
        fail("%s: the window's role is %r, not %r" % (where, window.getRoleName(), expected_role))
    if window.name != expected_name:
        fail("%s: the window is named %r" % (where, window.name))
    for node in walk(window):
        role = node.getRoleName()
        parent = node.parent
        if showing(node) and parent is not None and not showing(parent) and parent.getRoleName() == "list" \
                and parent.parent is not None and parent.parent.getRoleName() != "combo box":
            fail("%s: %s %r of a hidden list reports itself showing" % (where, role, node.name))
        if not showing(node):
            continue
        label = "%s %r" % (role, node.name)
        if role not in KNOWN:
            fail("%s: %s has a role a screen reader does not speak as a control" % (where, label))
        if node.name != node.name.strip():
            fail("%s: %s: the name holds spaces around it" % (where, label))
        if role in CONTAINERS:
            continue
        if role == "combo box":
            if not labelled_by(node):
                fail("%s: %s is named by its value alone, tied to no label" % (where, label))
        elif role == "list item":
            if not node.name.strip():
                fail("%s: a list item without a name" % where)
        elif role == "label" and not node.name:
            pass  # an empty label says nothing and is skipped
        elif not speakable(node.name):
            fail("%s: %s has no name a screen reader can speak" % (where, label))


def main(argv):
    check_names = "--check" in argv
    app = wait_for("qx-admin on the accessibility bus", application)
    window = wait_for("the main window", lambda: top_level(app, "frame", "QX Administration")
                      or top_level(app, "filler", "QX Administration"))
    # The page follows once the window is on the screen.
    wait_for("the Client tab's options", lambda: control(window, "radio button", "CD-ROM"))
    if check_names:
        check(window, "frame", "QX Administration")

    if "--box" in argv:
        act(control(window, "radio button", "CD-ROM"), "Toggle", "Press")
        box = wait_for("the Invalid CD box", lambda: top_level(app, "alert") or top_level(app, "dialog"))
        print("ok: box shown: %s" % " ".join(n.name for n in walk(box) if n.getRoleName() == "label"))
        act(wait_for("the box's OK", lambda: control(box, "push button", "OK")), "Press")
        wait_for("the box to close", lambda: None if showing(box) and box in list(children(app)) else True)
        print("ok: box closed")

    act(control(window, "radio button", "User preferred server"), "Toggle", "Press")
    act(wait_for("Browse...", lambda: control(window, "push button", "Browse...")), "Press")
    dialog = wait_for("the browse dialog", lambda: top_level(app, "dialog", "User Preferred Server:"))
    wait_for("the folder list's entries", lambda: control(dialog, "list item"))
    print("ok: browse dialog shown")
    if check_names:
        check(dialog, "dialog", "User Preferred Server:")

    more = wait_for("the help button", lambda: control(dialog, "push button", description="More help text on server location"))
    act(more, "Press")
    help_popup = wait_for("the help pop-up", lambda: top_level(app, "dialog", exclude=(dialog,)))
    print("ok: help pop-up shown")
    if check_names:
        check(help_popup, "dialog", "Selecting user preferred server")

    if findings:
        print("%d finding(s)" % len(findings))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
