"""Drives a running Qt program from outside, the way a screen reader sees it.

Controls are found by role and accessible name only. Every lookup polls: the
accessibility tree fills in after a window is shown, and a screen's content
arrives after its state holder answers.
"""

import subprocess
import time

import pyatspi


class JourneyFailure(Exception):
    """A step of the journey did not see what an operator should see."""


def _walk(node, depth=0, limit=60, showing_only=False):
    """Every descendant of node, depth first; dead or vanished nodes are skipped.
    With showing_only, only showing controls are yielded and a hidden control's
    subtree is left out: nothing in it shows, and a screen with hundreds of hidden
    rows would otherwise cost seconds per look. The node walked from is always
    looked into: the application node never reads as showing; its windows do."""
    if node is None or depth > limit:
        return
    shown = not showing_only or _showing(node)
    if not shown and depth > 0:
        return
    if shown:
        yield node
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from _walk(child, depth + 1, limit, showing_only)


def _showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def _name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def _role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def _description(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def text_of(node):
    """The text an operator reads on a control: its text content, else its name."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return _name(node)


def poll(what, probe, timeout=20.0, interval=0.2):
    """probe() until it returns something truthy; a JourneyFailure naming `what` otherwise."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            found = probe()
            if found:
                return found
        except Exception as error:  # the tree changes under our feet
            last_error = error
        time.sleep(interval)
    detail = f" (last error: {last_error})" if last_error else ""
    raise JourneyFailure(f"Timed out waiting for {what}{detail}")


class Application:
    """One running program on the accessibility bus."""

    def __init__(self, name, timeout=60.0):
        self.name = name
        self.node = poll(f"the application '{name}' on the accessibility bus",
                         self._find_application, timeout)

    def _find_application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and _name(app) == self.name:
                return app
        return None

    def refresh(self):
        """Forgets cached children: Qt does not announce every screen swap."""
        try:
            self.node.clear_cache()
        except Exception:
            pass

    def nodes(self, role=None, name=None, showing=True):
        self.refresh()
        found = []
        for node in _walk(self.node, showing_only=showing):
            if role is not None and _role(node) != role:
                continue
            if name is not None and _name(node) != name:
                continue
            found.append(node)
        return found

    def find(self, role, name, timeout=20.0, within=None):
        """The one showing control with this role and accessible name (inside `within`, if given)."""
        def probe():
            if within is None:
                return next(iter(self.nodes(role, name)), None)
            return next((node for node in _walk(within, showing_only=True)
                         if _role(node) == role and _name(node) == name), None)
        return poll(f"{role} '{name}'", probe, timeout)

    def absent(self, role, name, timeout=20.0):
        poll(f"{role} '{name}' to go away", lambda: not self.nodes(role, name), timeout)

    def nodes_with_text(self, text, role=None):
        """The showing controls whose text, name or description contains text."""
        self.refresh()
        found = []
        for node in _walk(self.node, showing_only=True):
            if role is not None and _role(node) != role:
                continue
            # A named label (a notice, say) carries its text as its description.
            if text in text_of(node) or text in _description(node):
                found.append(node)
        return found

    def wait_for_text(self, text, timeout=20.0, role=None):
        """A showing control whose text or name contains text."""
        return poll(f"the text '{text}'", lambda: next(iter(self.nodes_with_text(text, role)), None), timeout)

    def wait_for_match(self, pattern, timeout=20.0):
        """The match of a compiled pattern in the text, name or description of a showing control."""
        def probe():
            self.refresh()
            for node in _walk(self.node, showing_only=True):
                found = pattern.search(text_of(node)) or pattern.search(_description(node))
                if found:
                    return found
            return None
        return poll(f"a text matching '{pattern.pattern}'", probe, timeout)

    def texts(self):
        self.refresh()
        return [text_of(node) for node in _walk(self.node, showing_only=True)]

    def press(self, role, name, timeout=20.0, within=None):
        """Presses a button (or any control with a press action) by its accessible name."""
        node = self.find(role, name, timeout, within)
        poll(f"{role} '{name}' to be enabled",
             lambda: node.getState().contains(pyatspi.STATE_ENABLED), timeout)
        action = node.queryAction()
        for index in range(action.nActions):
            if action.getName(index) in ("Press", "press", "click", "Toggle"):
                action.doAction(index)
                return node
        action.doAction(0)
        return node

    def click_text(self, text, timeout=20.0):
        """Clicks the middle of the showing control whose text contains text, with the mouse."""
        node = poll(f"the text '{text}'", lambda: next(iter(self.nodes_with_text(text)), None), timeout)
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        x, y = extents.x + extents.width // 2, extents.y + extents.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)

    def set_text(self, name, value, timeout=20.0, within=None, role="text"):
        """Types value into the text field with this accessible name, as the keyboard would.
        A "password text" field does not tell what it holds: what the typing led to is checked instead."""
        node = self.find(role, name, timeout, within)
        node.queryComponent().grabFocus()
        poll(f"focus on '{name}'",
             lambda: node.getState().contains(pyatspi.STATE_FOCUSED), timeout)
        if role != "password text" and not value.isascii():
            self._set_non_ascii_text(node, name, value, timeout)
            return node
        keys("ctrl+a", "BackSpace")
        if value:
            # xdotool types a character no key carries by mapping a spare key to
            # it first; on a busy machine the program may read the key before the
            # new mapping and drop the character. Such text goes slowly.
            delay = "5" if value.isascii() else "80"
            subprocess.run(["xdotool", "type", "--delay", delay, value], check=True)
        if role == "password text":
            time.sleep(0.3)
        else:
            poll(f"'{name}' to read '{value}'", lambda: text_of(node) == value, timeout)
        return node

    @staticmethod
    def _set_non_ascii_text(node, name, value, timeout):
        """Puts all but the last character in through the accessibility interface
        (typing them may drop letters, see above), then types the last one, so
        the program sees the operator's edit as it would from the keyboard."""
        head, last = value[:-1], value[-1]
        for _attempt in range(3):
            node.queryEditableText().setTextContents(head)
            poll(f"'{name}' to read '{head}'", lambda: text_of(node) == head, timeout)
            keys("End")
            subprocess.run(["xdotool", "type", "--delay", "80", last], check=True)
            try:
                poll(f"'{name}' to read '{value}'", lambda: text_of(node) == value, 5)
                return
            except JourneyFailure:
                continue
        poll(f"'{name}' to read '{value}'", lambda: text_of(node) == value, 1)

    def dump(self, budget=60.0):
        """The showing tree, one line per node, for a failure report; cut short
        after budget seconds, so a huge tree still leaves time for the rest."""
        self.refresh()
        lines = []
        deadline = time.monotonic() + budget
        for node in _walk(self.node, showing_only=True):
            if time.monotonic() > deadline:
                lines.append("… (cut short)")
                break
            lines.append(f"{_role(node)} | {_name(node)!r} | {text_of(node)[:80]!r}")
        return "\n".join(lines)


def keys(*names):
    """Key presses to the focused window, as the keyboard sends them."""
    subprocess.run(["xdotool", "key", "--clearmodifiers", *names], check=True)


def window_id(title, timeout=30.0):
    def probe():
        result = subprocess.run(["xdotool", "search", "--name", f"^{title}$"],
                                capture_output=True, text=True)
        ids = result.stdout.split()
        return ids[0] if ids else None
    return poll(f"the window '{title}'", probe, timeout)


def focus_window(window):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False,
                   capture_output=True)
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=False,
                   capture_output=True)


def screenshot(window, path):
    subprocess.run(["import", "-window", window, str(path)], check=True,
                   capture_output=True)
