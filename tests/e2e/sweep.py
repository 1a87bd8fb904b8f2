"""The sweep over the program's windows: each window and dialog opened as a
presenter opens it (keys first, the menu where there is no key), walked with
Tab until the focus comes round again, and closed; what a presenter who
cannot see the screen needs is checked on the way:

- every focus change is spoken, with a text;
- every control that takes the focus has an accessible name, and it is not
  its value (a combo box named by its item, a field by its text);
- no line is said twice for one key (also with another line between), no
  line only repeats the window's title beside one that said it, none holds
  a raw "%s", and no German line has a decimal point in a number (from the
  window's opening on);
- nothing English is said in the German interface;
- Enter on a focused button presses it (the window's close button);
- after the window closes, the window that opened it is active again, its
  focus is announced after what the close did (never before it) and its
  next key works.

Problems are collected per window and reported together, so one run names
every window that fails.
"""

import os
import re
import time

from kvdesk import KEY_MARK, HarnessError

# Words that give away an English text in the German interface.
ENGLISH = re.compile(r"\b(the|and|of|Scroll|Left|Right|Cancel|Yes|No|Close|Save|Open|Delete|empty|ticked|position|"
                     r"German|Page|Search|Apply|Browse|Settings|recording device|Entries|Entry)\b")

# Known faults that other work mends: the sweep tolerates them ONLY here,
# each with the window and the text, until that work is in; then the entry
# goes (window label -> texts that may be said).
KNOWN_ELSEWHERE = {
    # The voice list names the system's voices by their English names.
    "Einstellungen": ["German"],
}

# A number with a decimal point ("37.24"), which German speech writes with a
# comma; a date or a version (more than one point) and a German thousands
# point before a decimal comma ("1.234,5") are no such number.
DECIMAL_POINT = re.compile(r"(?<![\d.])\d+\.\d+(?![\d.]|,\d)")


def key_segments(lines):
    """The lines of the speech trace (with its marks of keys) in the groups
    that one key or click said; the marks themselves left out."""
    segs = [[]]
    for x in lines:
        if x.startswith(KEY_MARK):
            segs.append([])
        else:
            segs[-1].append(x)
    return segs


def _title_parts(title):
    """A window's title and the parts it joins with " - " ("Zeitplaner - Warte ...")."""
    title = (title or "").strip()
    if not title:
        return set()
    return {title} | {p.strip() for p in title.split(" - ") if p.strip()}


def speech_faults(lines, label, title=None):
    """What is wrong with lines of the speech trace (with its marks of keys,
    see kvdesk.speech_keys): a line said twice for one key (also with
    another line between), a line that only repeats the window's title
    (title, or a part of it joined by " - ") after a line of the same key
    that said it, a raw "%s", a decimal point in a German number."""
    out = []
    parts = _title_parts(title)
    for seg in key_segments(lines):
        said = []
        for raw in seg:
            t = _strip(raw).strip()
            if not t:
                continue
            if t in said:
                out.append(f"{label}: said twice for one key: {t!r} (after {said[said.index(t) + 1:]!r})")
            said.append(t)
            if "%s" in t:
                out.append(f"{label}: a raw %s in {t!r}")
            m = DECIMAL_POINT.search(t)
            if m:
                out.append(f"{label}: a decimal point in {m.group(0)!r} ({t!r})")
        for i, t in enumerate(said):
            before = [o for o in said[:i] if o != t and t in o]
            if t in parts and before:
                out.append(f"{label}: the window's title {t!r} said after {before!r}")
    return out


def said_after_focus(lines, focus, label):
    """Lines (of the speech trace with its marks of keys) that one key said
    after the returning focus (a line holding the text focus): what a
    window's close did is said before the focus, never after it."""
    out = []
    for seg in key_segments(lines):
        at = [i for i, x in enumerate(seg) if focus in x]
        if not at:
            continue
        later = [x for x in seg[at[-1] + 1:] if _strip(x).strip()]
        if later:
            out.append(f"{label}: said after the returning focus {seg[at[-1]]!r}: {later!r}")
    return out


def _value_fault(d, node, role, label):
    """A control named by its value: a combo box by one of its items or its
    field's text, a field or spin box by its text, a slider by its position."""
    name = node.name.strip()
    if not name:
        return None
    values = set()
    try:
        if role == "combo box":
            for lst in d.walk(node, lambda n: n.getRoleName() == "list", showing_only=False):
                values.update(d.rows(lst))
            for f in d.walk(node, lambda n: n.getRoleName() == "text", showing_only=False):
                values.add(f.queryText().getText(0, -1))
        elif role in ("text", "spin button"):
            values.add(node.queryText().getText(0, -1))
        elif role == "slider":
            v = node.queryValue().currentValue
            values.update({str(v), str(int(v))})
    except Exception:
        return None
    values = {v.strip() for v in values if v and v.strip()}
    if name in values:
        return f"{label}: the {role} {name!r} is named by its value ({node.description!r})"
    return None


# The roles of controls a presenter works with; a focused container (a
# panel around a box's buttons) is no control of its own.
CONTROL_ROLES = {"push button", "toggle button", "check box", "radio button", "text", "password text", "combo box",
                 "list", "tree", "table", "tree table", "slider", "spin button", "page tab", "filler",
                 "scroll bar", "document text", "document frame", "label", "menu item", "canvas", "list item"}

# How long one Tab may take to move the focus before the walk counts the
# window's cycle as done (a window with a single control).
STEP_LIMIT = 6.0


def _strip(line):
    return line[2:] if line[:2] in ("! ", "+ ") else line


def focus_in(d, win):
    """The node with the focus inside win, or None."""
    nodes = d.walk(win, lambda n: d.focused(n))
    # The chosen page tab of a page control keeps its focused state while a
    # control on the page has the focus: that control counts.
    own = [n for n in nodes if n.getRoleName() != "page tab"]
    return (own or nodes or [None])[0]


def _ident(d, node):
    try:
        e = node.queryComponent().getExtents(d._pyatspi.DESKTOP_COORDS)
        return (node.getRoleName(), e.x, e.y, e.width, e.height)
    except Exception:
        return (node.getRoleName(), node.name, node.description)


def _english(label, said):
    allowed = KNOWN_ELSEWHERE.get(label.split("/")[0], [])
    out = []
    for s in said:
        t = s
        for a in allowed:
            t = t.replace(a, "")
        m = ENGLISH.search(t)
        if m:
            out.append(f"English {m.group(0)!r} in {s!r}")
    return out


def walk_window(d, win, label, limit_steps=60, tick=False, met=None, since=None):
    """Tab through win until the focus comes back to a control seen before.
    With tick, Space ticks each check box met that is not ticked yet, so
    that the controls it switches on are walked too (the window is then
    closed without keeping anything). met, a list, gets (role, name, hint)
    of each control walked. since: the line of the speech trace where the
    window's opening began (its speech is checked from there; else from the
    walk's start). Returns the problems found (texts) and the number of
    controls walked."""
    problems = []
    since = len(d.speech()) if since is None else since
    seen = []
    start = d.until(lambda: focus_in(d, win), f"{label}: a control with the focus")
    node = start
    for _ in range(limit_steps):
        ident = _ident(d, node)
        if ident in seen:
            break
        seen.append(ident)
        role = node.getRoleName()
        if os.environ.get("KV_E2E_TRACE"):
            print(f"sweep: {label}: at the {role} {node.name!r} {ident}", flush=True)
        if met is not None:
            met.append((role, node.name, node.description))
        if not node.name.strip() and role in CONTROL_ROLES:
            problems.append(f"{label}: a {role} without an accessible name ({node.description!r})")
        elif role in ("combo box", "text", "spin button", "slider"):
            fault = _value_fault(d, node, role, label)
            if fault:
                problems.append(fault)
        if tick and role == "check box" and not node.getState().contains(d._pyatspi.STATE_CHECKED):
            d.key("space")
            try:
                d.until(lambda: node.getState().contains(d._pyatspi.STATE_CHECKED), f"{label}: Space ticks {node.name!r}")
            except HarnessError as e:
                problems.append(str(e))
        mark = len(d.speech())
        d.key("Tab")
        deadline = time.monotonic() + STEP_LIMIT
        nxt = None
        while time.monotonic() < deadline:
            try:
                f = focus_in(d, win)
                if f is not None and _ident(d, f) != ident:
                    nxt = f
                    break
            except Exception:
                pass
            d._check_alive()
            time.sleep(0.05)
        if nxt is None:
            # A window of one control; past a second one, Tab must go on
            # (a field that keeps it, moving through its own parts unheard,
            # holds the presenter there).
            if len(seen) > 1:
                problems.append(f"{label}: Tab stays on the {role} {node.name!r}")
            break
        try:
            said = d.until(lambda: [s for s in d.speech()[mark:] if _strip(s).strip()], "speech", limit=STEP_LIMIT)
        except HarnessError:
            problems.append(f"{label}: Tab to the {nxt.getRoleName()} {nxt.name!r} said nothing")
            said = []
        problems += _english(label, said)
        node = nxt
    else:
        problems.append(f"{label}: Tab never came round in {limit_steps} steps")
    problems += speech_faults(d.speech_keys(since), label, title=win.name)
    return problems, len(seen)


def press_close(d, win, names, label):
    """Tab to the first button named in names and press it with Enter; Esc
    when the window has none of them. Gives the way it was closed."""
    if names:
        btns = d.walk(win, lambda n: n.getRoleName() == "push button" and n.name.replace("&", "") in names)
        if btns:
            btn = btns[0]
            for _ in range(60):
                if d.focused(btn):
                    break
                was = _ident(d, focus_in(d, win) or win)
                d.key("Tab")
                d.until(lambda: (lambda f: f is not None and _ident(d, f) != was)(focus_in(d, win)),
                        f"{label}: the focus moved on towards {btn.name}")
            if not d.focused(btn):
                raise HarnessError(f"{label}: Tab never reached {btn.name}")
            d.key("Return")
            return f"Enter on {btn.name.replace('&', '')}"
    d.key("Escape")
    return "Escape"


def chosen_page(d, win):
    """The caption of the page win shows: its tab keeps the selected state
    (or the focused one while a control of its page has the focus)."""
    tabs = d.walk(win, lambda n: n.getRoleName() == "page tab"
                  and (n.getState().contains(d._pyatspi.STATE_SELECTED) or d.focused(n)))
    return tabs[0].name if tabs else None


def walk_pages(d, win, label, tick=False, since=None):
    """A window with pages (a page control): each page in turn by Ctrl+Tab
    from the control that has the focus, each walked (tick: as walk_window).
    Returns the problems and the number of controls met."""
    def chosen():
        return chosen_page(d, win)

    names = [n.name for n in d.walk(win, lambda n: n.getRoleName() == "page tab")]
    first = chosen()
    problems, total = walk_window(d, win, f"{label}/{first}", tick=tick, since=since)
    print(f"sweep: {label}/{first}: {total} controls")
    for _ in range(max(0, len(names) - 1)):
        was = chosen()
        mark = len(d.speech())
        d.key("ctrl+Tab")
        try:
            now = d.until(lambda: (lambda c: c if c and c != was else None)(chosen()), f"{label}: the page after {was}")
        except HarnessError as e:
            problems.append(str(e))
            break
        p, count = walk_window(d, win, f"{label}/{now}", tick=tick, since=mark)
        print(f"sweep: {label}/{now}: {count} controls")
        problems += p
        total += count
    return problems, total
