"""RadioBOSS holding every answer: each key that sends it a request says the
waiting within a second (measured on the program's own moments in the speech
trace), and arrows pressed while a list loads say it too. The simulator
answers what it held once the rule is checked, so no step waits out a
request's time limit.

The steps are collected, not stopped at: one run names every window and key
that stayed silent.
"""

import glob
import os
import urllib.parse
import urllib.request

from kvdesk import Desktop, HarnessError

import cases

# How long a step waits for its line at all (the rule itself is a second).
SAID_LIMIT = 6.0


def _waits(text):
    """A line that says the waiting: the wording given, any case."""
    low = text.lower()
    return lambda x: low in x.lower()


class _Rule:
    """The rule's verdicts over the steps of one run."""

    def __init__(self, d):
        self.d = d
        self.problems = []
        self.report = []

    def said(self, label, keys, text, within=1.0):
        """keys say text within `within` seconds; a miss is noted."""
        try:
            took = self.d.said_within(keys, _waits(text), f"{label}: {text!r}", within=within, limit=SAID_LIMIT)
            self.report.append(f"{label}: {took:.2f} s")
            return True
        except HarnessError as e:
            self.problems.append(str(e))
            return False

    def said_after_action(self, label, action, text, within=1.0):
        """As said, for a mouse action (its click is marked in the trace as
        a key is)."""
        try:
            start = self.d.trace_mark()
            action()
            took = self.d.said_after(start, _waits(text), f"{label}: {text!r}", within=within, limit=SAID_LIMIT)
            self.report.append(f"{label}: {took:.2f} s")
            return start
        except HarnessError as e:
            self.problems.append(str(e))
            return None

    def once(self, label, mark, text):
        """text said once since the speech trace's line mark."""
        n = sum(1 for x in self.d.speech()[mark:] if text.lower() in x.lower())
        if n != 1:
            self.problems.append(f"{label}: {text!r} said {n} times: {self.d.speech()[mark:]!r}")

    def verdict(self):
        print("stalled: " + "; ".join(self.report))
        assert not self.problems, "\n".join(self.problems)


def _stall(d):
    d.sim("stall=100000")


def _unstall(d):
    d.sim("unstall")


def _request_list(d, rule):
    """Ctrl+W: the request list's load, Down, Return and "Aktualisieren"
    while it loads."""
    _stall(d)
    rule.said("Strg+W", ["ctrl+w"], "Warte auf RadioBOSS")
    win = cases._window_named(d, "Hörerwünsche", "the request list")
    lst = d.find("the request list's rows", lambda n: n.getRoleName() == "tree"
                 and n.description.startswith("Hörerwünsche"), root=win)
    d.until(lambda: d.focused(lst), "the request list focused")
    rule.said("Hörerwünsche: Down while loading", ["Down"], "Warte auf RadioBOSS")
    rule.said("Hörerwünsche: Return while loading", ["Return"], "Warte auf RadioBOSS")
    refresh = d.by_role("push button", "Aktualisieren", root=win)
    cases._tab_to(d, refresh, "Aktualisieren", win)
    rule.said("Hörerwünsche: Aktualisieren while loading", ["space"], "Warte auf RadioBOSS")
    _unstall(d)
    d.wait_rows(lst, lambda r: len(r) == 2, "the simulator's two requests")
    mark = len(d.speech())
    _stall(d)
    rule.said("Hörerwünsche: Aktualisieren", ["space"], "Warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "2 Hörerwünsche", "the requests read again")
    d.key("Escape")
    d.until(lambda: not d.showing(win), "the request list closed")


def _scheduler(d, rule):
    """F9: the scheduler's load and Down while it loads; with the list in,
    "Neu laden" and "Aktiv oder inaktiv"; the week view's load and Down
    while it loads."""
    _stall(d)
    rule.said("F9", ["F9"], "Warte auf RadioBOSS")
    win = cases._window_named(d, "Zeitplaner", "the scheduler window")
    events = d.find("the event list", lambda n: n.getRoleName() == "tree"
                    and n.description == "Ereignisse des Zeitplaners", root=win)
    d.until(lambda: d.focused(events), "the event list focused")
    rule.said("Zeitplaner: Down while loading", ["Down"], "Warte auf RadioBOSS")
    _unstall(d)
    d.wait_rows(events, lambda r: len(r) == 3, "the simulator's three events")

    refresh = d.by_role("push button", "Neu laden", root=win)
    cases._tab_to(d, refresh, "Neu laden", win)
    mark = len(d.speech())
    _stall(d)
    rule.said("Zeitplaner: Neu laden", ["space"], "Warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "3 Ereignisse", "the events read again")

    toggle = d.by_role("push button", "Aktiv oder inaktiv", root=win)
    cases._tab_to(d, toggle, "Aktiv oder inaktiv", win)
    _stall(d)
    rule.said("Zeitplaner: Aktiv oder inaktiv", ["space"], "Warte auf RadioBOSS")
    _unstall(d)
    box = cases._alert(d, "the toggle's outcome")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the outcome's box closed")

    _restore(d, rule, win)
    _scheduler_run(d, rule, win, events)
    _scheduler_delete(d, rule, win, events)
    _event_editor_save(d, rule, win, events)

    week_btn = d.by_role("push button", "Wochenansicht", root=win)
    cases._tab_to(d, week_btn, "Wochenansicht", win)
    _stall(d)
    rule.said("Zeitplaner: Wochenansicht", ["space"], "Warte auf RadioBOSS")
    week = cases._window_named(d, "Wochenansicht", "the week view")
    starts = d.find("the week's list", lambda n: n.getRoleName() == "tree"
                    and n.description == "Alle Starts der Woche", root=week)
    d.until(lambda: d.focused(starts), "the week's list focused")
    mark = len(d.speech())
    rule.said("Wochenansicht: Down while loading", ["Down"], "Warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "Starts in dieser Woche", "the week's starts")
    d.key("Escape")
    d.until(lambda: not d.showing(week), "the week view closed")
    d.key("Escape")
    d.until(lambda: not d.showing(win), "the scheduler closed")


def _restore(d, rule, win):
    """The restore window on the backup the toggle wrote: its opening reads
    the live list, Down while it is read, and "Alle wiederherstellen"."""
    backup = os.path.basename(d.until(lambda: glob.glob(os.path.join(d.demo, "Backups", "SchedBackup_*.xml")),
                                      "a backup written")[0])
    cases._type_backup_name(d, win, backup)
    _stall(d)
    rule.said("Zeitplaner: Aus Sicherung", ["Return"], "Warte auf RadioBOSS")
    rw = cases._top_window(d, "Wiederherstellen - " + backup, "the restore window")
    lst = d.find("the backup's list", lambda n: n.getRoleName() == "tree", root=rw)
    d.until(lambda: d.focused(lst), "the backup's list focused")
    rule.said("Wiederherstellen: Down while reading", ["Down"], "wird gelesen")
    mark = len(d.speech())
    _unstall(d)
    cases._said_since(d, mark, "Ereignisse in der Sicherung", "the restore window's counts")
    btn = d.by_role("push button", "Alle wiederherstellen", root=rw)
    cases._tab_to(d, btn, "Alle wiederherstellen", rw)
    d.key("Return")
    box = cases._alert(d, "the question before restoring all")
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    mark = len(d.speech())
    _stall(d)
    rule.said("Wiederherstellen: Alle wiederherstellen", ["Return"], "Warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "Wiederhergestellt", "the restore done")
    box = cases._alert(d, "the restore's outcome")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the restore's outcome closed")
    d.key("Escape")
    d.until(lambda: not d.showing(rw), "the restore window closed")


def _scheduler_run(d, rule, win, events):
    """The first event started now ("Jetzt starten"), the question answered Ja."""
    d.click_row(events, 0)
    run = d.by_role("push button", "Jetzt starten", root=win)
    cases._tab_to(d, run, "Jetzt starten", win)
    d.key("Return")
    box = cases._alert(d, "the start question")
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    _stall(d)
    rule.said("Zeitplaner: Jetzt starten", ["Return"], "Warte auf RadioBOSS")
    _unstall(d)
    box = cases._alert(d, "the start's outcome")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the outcome's box closed")


def _scheduler_delete(d, rule, win, events):
    """The scheduler's last event deleted, the question answered Ja."""
    d.click_row(events, 2)
    delete = d.by_role("push button", "Löschen", root=win)
    cases._tab_to(d, delete, "Löschen", win)
    d.key("Return")
    box = cases._alert(d, "the delete question")
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    _stall(d)
    rule.said("Zeitplaner: Löschen", ["Return"], "Warte auf RadioBOSS")
    _unstall(d)
    box = cases._alert(d, "the delete's outcome")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the outcome's box closed")


def _event_editor_save(d, rule, win, events):
    """The first event edited ("Bearbeiten"), its new name saved by OK."""
    d.click_row(events, 0)
    edit = d.by_role("push button", "Bearbeiten", root=win)
    cases._tab_to(d, edit, "Bearbeiten", win)
    d.key("Return")
    ed = cases._top_window(d, "Ereignis bearbeiten", "the event editor")
    name = d.find("the name field", lambda n: n.getRoleName() == "text"
                  and n.description == "Name des Ereignisses", root=ed)
    cases._tab_to(d, name, "the name field", ed)
    d.key("ctrl+a")
    d.type("News neu")
    d.until(lambda: name.queryText().getText(0, -1) == "News neu", "the new name typed")
    ok = d.by_role("push button", "OK", root=ed)
    cases._tab_to(d, ok, "OK", ed)
    _stall(d)
    rule.said("Ereignis bearbeiten: OK", ["Return"], "Warte auf RadioBOSS")
    _unstall(d)
    box = cases._alert(d, "the save's outcome")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the save's outcome closed")


def _generator(d, rule):
    """The generator wizard (command wizard of a playlist row, "Generator")
    reads RadioBOSS's presets as it opens."""
    ftp, ed = cases._open_demo_playlist(d)
    cw = cases._open_command_wizard(d, ed)
    cases._focus_generator_button(d, cw)
    mark = len(d.speech())
    _stall(d)
    rule.said("Kommando-Assistent: Generator", ["space"], "Warte auf RadioBOSS")
    gw = cases._top_window(d, "Playlist-Generator", "the generator wizard")
    _unstall(d)
    cases._said_since(d, mark, "Presets gelesen", "the presets read")
    d.key("Escape")
    d.until(lambda: not d.showing(gw), "the generator wizard closed")
    d.key("Escape")
    d.until(lambda: not d.showing(cw), "the command wizard closed")


def _onair_delete(d, rule, onair, rows):
    """Delete on an on-air row, the question answered Ja."""
    d.key("End")
    d.until(lambda: rows[-1] in d.status(), "the last on-air row chosen")
    d.key("Delete")
    box = d.dialog()
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    _stall(d)
    rule.said("Sendeliste: Entf", ["Return"], "warte auf RadioBOSS")
    _unstall(d)
    d.wait_rows(onair, lambda r: rows[-1] not in r, "the entry gone from the on-air list")


def _menu_to(d, hint, what, limit_steps=20):
    """In the open pop-up menu, Down until the item's hint names hint (the
    way a presenter who hears the menu finds an item); Return not pressed."""
    for _ in range(limit_steps):
        before = len(d.speech())
        d.key("Down")
        said = d.until(lambda: d.speech()[before:], f"{what}: the hint of the next menu item")
        if hint in said[-1]:
            return
    raise HarnessError(f"{what}: no menu item says {hint!r}")


def _onair_row_menu(d, onair, row, name):
    """The on-air row chosen by keys from the first row, its menu opened by the menu key."""
    d.key("Home")
    for _ in range(row):
        d.key("Down")
    d.until(lambda: name in d.status(), f"{name} chosen in the on-air list")
    d.key("Menu")
    d.until(lambda: cases._popup_child(d, d.main), f"the menu of {name}")


def _onair_move(d, rule, onair, rows):
    """An on-air row moved up by its menu."""
    name = rows[4]
    _onair_row_menu(d, onair, 4, name)
    _menu_to(d, "eine Zeile nach oben schieben", "move up")
    mark = len(d.speech())
    _stall(d)
    rule.said("Sendeliste: Nach oben", ["Return"], "warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "verschoben", "the move done")


def _onair_start(d, rule, onair, rows):
    """An on-air row started by its menu ("jetzt starten"), the question answered Ja."""
    now = d.rows(onair)
    name = now[5]
    _onair_row_menu(d, onair, 5, name)
    _menu_to(d, "jetzt starten", "start")
    d.key("Return")
    box = d.dialog()
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    mark = len(d.speech())
    _stall(d)
    rule.said("Sendeliste: Jetzt starten", ["Return"], "warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "gestartet", "the start done")


def _onair_marked(d, rule, onair, rows):
    """The marked title started by Ctrl+Alt+Return, after Ctrl+Alt+Down marked one."""
    d.key("Home")
    mark = len(d.speech())
    d.key("ctrl+alt+Down")
    d.until(lambda: d.speech()[mark:], "the mark said")
    mark = len(d.speech())
    _stall(d)
    rule.said("Sendeliste: Strg+Alt+Eingabe", ["ctrl+alt+Return"], "warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "gestartet", "the marked title started")


def _onair_reload(d, rule, onair, rows):
    """F5 on the on-air list reads it again."""
    d.key("Home")
    mark = len(d.speech())
    _stall(d)
    rule.said("Sendeliste: F5", ["F5"], "warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "Sendeliste gelesen", "the on-air list read again")


def _onair_insert(d, rule):
    """A music row inserted after the playing title by its menu."""
    cases._music_row_menu(d, "Noon.mp3")
    _menu_to(d, "Noon.mp3 nach dem laufenden Titel einfügen", "insert")
    mark = len(d.speech())
    _stall(d)
    rule.said("Musik: Einfügen", ["Return"], "warte auf RadioBOSS")
    _unstall(d)
    cases._said_since(d, mark, "Noon.mp3 nach dem laufenden Titel eingefügt", "the insert done")


def _tags_panel(d, rule):
    """The tags panel (Ctrl+T) of a song in the player: its load, an arrow
    in the cue rows while it loads (not silent, no cue said unset before it
    is known), and its save (Ctrl+S)."""
    q = urllib.parse.urlencode({"user": "demo", "pass": "demo", "action": "writetag", "fn": "E:\\Music\\Evening.mp3",
                                "data": '<File Artist="Demo" Title="Evening" Level="0" ' + " ".join(
                                    f'{a}="-1"' for a in ("MixStart", "FadeIn", "Start", "Intro", "HookIn", "HookOut",
                                                          "Mix", "Outro", "FadeOut", "End")) + " />"})
    with urllib.request.urlopen(f"http://127.0.0.1:{d.sim_port}/?{q}", timeout=10) as r:
        assert r.read().decode().strip() == "OK"
    music = d.list_by_name("Musik")
    rows = d.wait_rows(music, lambda r: "Evening.mp3" in r, "Evening.mp3 in the music list")
    d.click_row(music, rows.index("Evening.mp3"))
    d.until(lambda: "Evening.mp3" in d.status(), "Evening.mp3 chosen")
    mark = len(d.speech())
    d.key("ctrl+p")
    cases._said_since(d, mark, "Evening", "the song in the player")
    _stall(d)
    rule.said("Strg+T", ["ctrl+t"], "werden gelesen")
    mark = len(d.speech())
    # The cue rows are no list that loads: Down says the row it reaches, and
    # nothing of its value before the value is read.
    rule.said("Tag-Editor: Down while loading", ["Down"], "Cue-In")
    unset = [x for x in d.speech()[mark:] if "nicht gesetzt" in x]
    if unset:
        rule.problems.append(f"Tag-Editor: a cue said unset before the load came: {unset!r}")
    cases._key_says(d, "ctrl+t", "Tag-Editor geschlossen.")
    _unstall(d)
    cases._key_says(d, "ctrl+t", "Cue-Punkte und Tags vom Playout-System geladen")
    d.find("the cue-in row", lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In")
    cases._key_says(d, "F2", "Cue-In")
    d.key("End")
    cases._key_says(d, "shift+Return", "Cue-In")
    mark = len(d.speech())
    _stall(d)
    rule.said("Tag-Editor: Strg+S", ["ctrl+s"], "werden gespeichert")
    _unstall(d)
    cases._said_since(d, mark, "Cue-Punkte gespeichert.", "the save done")
    cases._key_says(d, "ctrl+t", "Tag-Editor geschlossen.")


def stalled_requests_said():
    """The rule over the windows that talk to RadioBOSS while it holds every
    answer: the request list (Ctrl+W); the scheduler (F9) with its refresh,
    toggle, restore window, start, delete, event editor's save and week
    view; the on-air list's delete, move, start, marked start, F5 and an
    insert from the music list; the tags panel's load and save; the
    generator wizard's presets."""
    with Desktop("stallsaid") as d:
        onair, rows = cases._onair_first_row(d)
        rule = _Rule(d)
        for step in (_request_list, _scheduler):
            try:
                step(d, rule)
            except HarnessError as e:
                rule.problems.append(f"{step.__name__}: {e}")
                _unstall(d)
                cases._recover_main(d, onair)
        for step in (_onair_delete, _onair_move, _onair_start, _onair_marked, _onair_reload):
            try:
                step(d, rule, onair, d.rows(onair))
            except HarnessError as e:
                rule.problems.append(f"{step.__name__}: {e}")
                _unstall(d)
                cases._recover_main(d, onair)
        # The tags panel last: its song plays on and its end is said.
        for step in (_onair_insert, _generator, _tags_panel):
            try:
                step(d, rule)
            except HarnessError as e:
                rule.problems.append(f"{step.__name__}: {e}")
                _unstall(d)
        rule.verdict()


# A request RadioBOSS never answers ends with the transport's limit (20 s);
# its words must come soon after, not behind a second request's limit.
NO_ANSWER_LIMIT = 30.0


def _no_answer(*parts):
    """A line that says RadioBOSS did not answer, naming each of parts."""
    return lambda x: "antwortet nicht" in x and all(p in x for p in parts)


def _read_failure(x):
    return "nicht gelesen" in x or "nicht geladen" in x or "konnte nicht" in x


def _sim_request(d, fn, message=""):
    """A listener's request entered in RadioBOSS, as its web form does."""
    q = urllib.parse.urlencode({"user": "demo", "pass": "demo", "action": "songrequest", "filename": fn,
                                "message": message})
    with urllib.request.urlopen(f"http://127.0.0.1:{d.sim_port}/?{q}", timeout=10) as r:
        assert r.read().decode().strip() == "OK"


def _close_alert(d, what):
    box = cases._alert(d, what)
    text = cases._box_text(d, box)
    d.key("Return")
    d.until(lambda: not d.showing(box), f"{what} closed")
    return text


def _timeout_request_list(d, rule):
    """Ctrl+W with RadioBOSS silent for good: the waiting at once, then its
    silence in its own words (no answer, not a failed read)."""
    _stall(d)
    start = d.trace_mark()
    rule.said("Strg+W", ["ctrl+w"], "Warte auf RadioBOSS")
    win = cases._window_named(d, "Hörerwünsche", "the request list")
    took = d.said_after(start, _no_answer("Wunschliste"), "Strg+W: 'RadioBOSS antwortet nicht' for the list",
                        within=NO_ANSWER_LIMIT, limit=NO_ANSWER_LIMIT + 10)
    rule.report.append(f"Strg+W: no answer said after {took:.1f} s")
    text = _close_alert(d, "the list's no-answer box")
    if "antwortet nicht" not in text:
        rule.problems.append(f"Strg+W: the box after the time-out says {text!r}")
    _unstall(d)
    return win


def _timeout_request_insert(d, rule, win):
    """A listener's request (a file on the server) inserted after the
    playing title from the request list, RadioBOSS silent: the waiting at
    once, then that the insert got no answer, naming the request, within
    the request's own limit; no failed read of the request list before it."""
    lst = d.find("the request list's rows", lambda n: n.getRoleName() == "tree"
                 and n.description.startswith("Hörerwünsche"), root=win)
    refresh = d.by_role("push button", "Aktualisieren", root=win)
    cases._tab_to(d, refresh, "Aktualisieren", win)
    d.key("space")
    d.wait_rows(lst, lambda r: len(r) == 3 and "Noon" in r[-1], "the request for Noon.mp3 listed last")
    cases._tab_to(d, lst, "the request list", win)
    mark = len(d.speech())
    d.key("End")
    cases._said_since(d, mark, "Noon", "the request for Noon.mp3 chosen")
    d.key("Return")
    d.until(lambda: cases._popup_child(d, win), "the request list's insert menu")
    for _ in range(6):
        m = len(d.speech())
        d.key("Down")
        said = d.until(lambda: [x for x in d.speech()[m:] if x[2:].strip()], "the next menu item said")
        if "nach dem laufenden Titel einfügen" in said[-1]:
            break
    else:
        raise HarnessError("the insert menu never reached 'nach dem laufenden Titel einfügen'")
    mark = len(d.speech())
    _stall(d)
    start = d.trace_mark()
    rule.said("Hörerwünsche: Als nächstes einfügen", ["Return"], "Warte auf RadioBOSS")
    took = d.said_after(start, _no_answer("Noon.mp3"), "Hörerwünsche: the insert's 'RadioBOSS antwortet nicht'",
                        within=NO_ANSWER_LIMIT, limit=NO_ANSWER_LIMIT + 10)
    rule.report.append(f"Hörerwünsche: the insert's no answer said after {took:.1f} s")
    lines = d.speech()[mark:]
    outcome = next(i for i, x in enumerate(lines) if _no_answer("Noon.mp3")(x[2:] if x[:2] in ("! ", "+ ") else x))
    before = [x for x in lines[:outcome] if _read_failure(x)]
    if before:
        rule.problems.append(f"Hörerwünsche: a failed read said before the insert's outcome: {before!r}")
    _close_alert(d, "the insert's outcome box")
    _unstall(d)
    d.wait_rows(lst, lambda r: len(r) == 3, "the request list read again")
    d.key("Escape")
    d.until(lambda: not d.showing(win), "the request list closed")


def _timeout_onair_delete(d, rule, onair, rows):
    """An on-air delete RadioBOSS never answers (the list read just before
    it, to find the entry where it stands now, is the request that waits):
    the waiting at once, then RadioBOSS's silence, not a failed read; the
    entry was not touched."""
    d.key("End")
    d.until(lambda: rows[-1] in d.status(), "the last on-air row chosen")
    d.key("Delete")
    box = d.dialog()
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    _stall(d)
    start = d.trace_mark()
    mark = len(d.speech())
    rule.said("Sendeliste: Entf", ["Return"], "warte auf RadioBOSS")
    try:
        took = d.said_after(start, lambda x: "Sendeliste" in x and ("antwortet nicht" in x or _read_failure(x)),
                            "Sendeliste: the delete's outcome", within=NO_ANSWER_LIMIT, limit=NO_ANSWER_LIMIT + 10)
        rule.report.append(f"Sendeliste: the delete's outcome said after {took:.1f} s")
        said = [x for x in d.speech()[mark:] if "Sendeliste" in x and ("antwortet nicht" in x or _read_failure(x))]
        if "antwortet nicht" not in said[0]:
            rule.problems.append(f"Sendeliste: the delete's time-out said as {said[0]!r}, not that RadioBOSS does not answer")
    finally:
        _unstall(d)
    try:
        d.wait_rows(onair, lambda r: rows[-1] in r, f"{rows[-1]} still in the on-air list")
    except HarnessError as e:
        rule.problems.append(f"Sendeliste: nothing was to change: {e}")


def stalled_timeouts_said():
    """Requests RadioBOSS never answers, each left to its time limit: the
    request list's load (Ctrl+W), a listener's request inserted from it
    into the on-air list, and an on-air delete say the waiting within a
    second and then that RadioBOSS does not answer, each soon after its
    own request's limit and in its own words."""
    with Desktop("stalltimeout") as d:
        _sim_request(d, "E:\\Music\\Noon.mp3")
        onair, rows = cases._onair_first_row(d)
        rule = _Rule(d)
        try:
            win = _timeout_request_list(d, rule)
            _timeout_request_insert(d, rule, win)
        except HarnessError as e:
            rule.problems.append(f"the request list: {e}")
            _unstall(d)
            cases._recover_main(d, onair)
        try:
            _timeout_onair_delete(d, rule, onair, d.rows(onair))
        except HarnessError as e:
            rule.problems.append(f"the on-air list: {e}")
            _unstall(d)
        rule.verdict()


CASES = {f.__name__: f for f in (stalled_requests_said, stalled_timeouts_said)}


# ---- one table: a stalled peer by each key that waits on it -----------------

class _SilentStream:
    """A stream server that takes the connection and never answers."""

    def __init__(self):
        import socket
        import threading

        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.socks = []
        self.stopped = threading.Event()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        import socket

        while not self.stopped.is_set():
            try:
                c, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.socks.append(c)

    def close(self):
        self.stopped.set()
        for s in [self.listener, *self.socks]:
            try:
                s.close()
            except OSError:
                pass


def _request_window(d):
    """Ctrl+W: the request dialog with the simulator's requests listed."""
    d.key("ctrl+w")
    win = cases._window_named(d, "Hörerwünsche", "the request list")
    lst = d.find("the request list's rows", lambda n: n.getRoleName() == "tree"
                 and n.description.startswith("Hörerwünsche"), root=win)
    d.wait_rows(lst, lambda r: len(r) >= 1, "the simulator's requests")
    return win, lst


def _close_request_window(d, win):
    d.key("Escape")
    d.until(lambda: not d.showing(win), "the request list closed")


def _answer_yes_stalled(d, rule, label, waits, stall, what):
    """The question now open answered Ja while the peer holds (stall()):
    the waiting within a second; a mark for the outcome after it."""
    box = cases._alert(d, what)
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    stall()
    start = d.trace_mark()
    rule.said(label, ["Return"], waits)
    return start


def _key_request_delete(d, rule):
    """RadioBOSS × Entf on a request: the waiting, then the delete said."""
    win, lst = _request_window(d)
    cases._tab_to(d, lst, "the request list", win)
    d.key("Home")
    d.key("Delete")
    start = _answer_yes_stalled(d, rule, "RadioBOSS × Hörerwünsche: Entf", "die Wünsche werden gelöscht",
                                lambda: _stall(d), "the delete question")
    _unstall(d)
    d.said_after(start, lambda x: "gelöscht." in x, "the delete's outcome", within=SAID_LIMIT, limit=SAID_LIMIT)
    _close_alert(d, "the delete's outcome")
    _close_request_window(d, win)


def _key_request_new(d, rule):
    """RadioBOSS × "Neuer Wunsch": a file chosen on the server, the message
    left empty; the waiting, then the new request said."""
    win, lst = _request_window(d)
    btn = d.by_role("push button", "Neuer Wunsch", root=win)
    cases._tab_to(d, btn, "Neuer Wunsch", win)
    d.key("Return")
    picker = cases._top_window(d, "Datei auf dem Server", "the server picker")
    files = d.find("the picker's list", lambda n: n.getRoleName() == "tree", root=picker)
    rows = d.wait_rows(files, lambda r: "Music" in r, "the picker's folders")
    d.click_row(files, rows.index("Music"), double=True)
    rows = d.wait_rows(files, lambda r: "Noon.mp3" in r, "Noon.mp3 in the picker")
    d.click_row(files, rows.index("Noon.mp3"))
    d.key("Return")
    d.until(lambda: not d.showing(picker), "the picker closed")
    box = cases._top_window(d, "Neuer Hörerwunsch", "the box for the listener's message")
    _stall(d)
    start = d.trace_mark()
    rule.said("RadioBOSS × Hörerwünsche: Neuer Wunsch", ["Return"], "der Wunsch wird angelegt")
    _unstall(d)
    d.said_after(start, lambda x: "Noon.mp3 angelegt" in x, "the new request's outcome", within=SAID_LIMIT,
                 limit=SAID_LIMIT)
    d.until(lambda: not d.showing(box), "the message box closed")
    _close_alert(d, "the new request's outcome")
    _close_request_window(d, win)


def _key_request_clear_no_answer(d, rule):
    """RadioBOSS × "Alle leeren", left to the transport's limit: the
    waiting, then that RadioBOSS does not answer (not a refusal)."""
    win, lst = _request_window(d)
    btn = d.by_role("push button", "Alle leeren", root=win)
    cases._tab_to(d, btn, "Alle leeren", win)
    d.key("Return")
    start = _answer_yes_stalled(d, rule, "RadioBOSS × Hörerwünsche: Alle leeren", "die Wunschliste wird geleert",
                                lambda: _stall(d), "the clear question")
    try:
        d.said_after(start, _no_answer("Wunschliste"), "the clear's 'RadioBOSS antwortet nicht'",
                     within=NO_ANSWER_LIMIT, limit=NO_ANSWER_LIMIT + 10)
        text = _close_alert(d, "the clear's no-answer box")
        if "antwortet nicht" not in text:
            rule.problems.append(f"Alle leeren: the box after the time-out says {text!r}")
    finally:
        _unstall(d)
    _close_request_window(d, win)


def _key_file_tab_f5(d, rule):
    """File server × F5 in the file tab: the waiting, then the folder."""
    ftp, rows = cases._file_tab(d)
    d.click_row(ftp, 0)
    d.ftp_relay.hold()
    start = d.trace_mark()
    try:
        rule.said("Dateiserver × Dateien: F5", ["F5"], "Warte auf den Dateiserver: der Ordner wird gelesen")
    finally:
        d.ftp_relay.release()
    d.said_after(start, lambda x: x.startswith("Dateiliste, ") and "Einträge" in x, "the folder read after F5",
                 within=SAID_LIMIT * 5, limit=SAID_LIMIT * 5)
    d.click(d.by_role("page tab", "Sendeliste"))


def _key_file_tab_folder(d, rule):
    """File server × a folder opened in the file tab (a double-click on
    "Music", then Backspace up): the waiting once, then the folder."""
    waits = "Warte auf den Dateiserver: der Ordner wird gelesen"
    ftp, rows = cases._file_tab(d)
    mark = len(d.speech())
    d.ftp_relay.hold()
    try:
        start = rule.said_after_action("Dateiserver × Dateien: Ordner öffnen",
                                       lambda: d.click_row(ftp, rows.index("Music"), double=True), waits)
    finally:
        d.ftp_relay.release()
    d.wait_rows(ftp, lambda r: "Evening.mp3" in r, "the folder Music opened")
    if start:
        d.said_after(start, lambda x: x.startswith("Ordner ") and x.split(",")[0].endswith("/Music"),
                     "the folder Music said", within=SAID_LIMIT * 5, limit=SAID_LIMIT * 5)
    rule.once("Dateien: Ordner öffnen", mark, waits)
    mark = len(d.speech())
    d.ftp_relay.hold()
    try:
        rule.said("Dateiserver × Dateien: Rücktaste", ["BackSpace"], waits)
    finally:
        d.ftp_relay.release()
    d.wait_rows(ftp, lambda r: "Music" in r and "Playlists" in r, "the file tab's top folder again")
    rule.once("Dateien: Rücktaste", mark, waits)
    d.click(d.by_role("page tab", "Sendeliste"))


def _key_source_list_folder(d, rule):
    """File server × a folder of the song list ("..", then back into
    "Music"): the waiting once, then the song folder."""
    waits = "Warte auf den Dateiserver: der Ordner wird gelesen"
    # The file tab's "Music" made the song folder, by its row's menu.
    ftp, rows = cases._file_tab(d)
    d.click_row(ftp, rows.index("Music"))
    d.until(lambda: "Music" in d.status(), "Music chosen in the file tab")
    d.key("Menu")
    d.until(lambda: cases._popup_child(d, d.main), "the row's menu")
    mark = len(d.speech())
    d.choose_in_menu("als Musikordner nehmen")
    cases._said_since(d, mark, "Musikordner ist jetzt", "the song folder set")
    d.key("shift+F5")
    songs = d.until(lambda: cases._focused_list(d), "the music list focused by Shift+F5")
    rows = d.wait_rows(songs, lambda r: ".." in r and "Evening.mp3" in r, "the song list's folder Music")
    d.key("Home")
    d.until(lambda: ".." in d.status() or "Ordner" in d.status(), "the up row chosen")
    mark = len(d.speech())
    d.ftp_relay.hold()
    try:
        rule.said("Dateiserver × Musikordner: Rücktaste", ["BackSpace"], waits)
    finally:
        d.ftp_relay.release()
    rows = d.wait_rows(songs, lambda r: "Music" in r, "the song list one folder up")
    d.until(lambda: any(x[2:].startswith("Musikordner ") for x in d.speech()[mark:]), "the song folder said")
    rule.once("Musikordner: Rücktaste", mark, waits)
    d.key("Home", *(["Down"] * rows.index("Music")))
    d.until(lambda: "Music" in d.status(), "Music chosen in the song list")
    mark = len(d.speech())
    d.ftp_relay.hold()
    try:
        rule.said("Dateiserver × Musikordner: Enter auf einem Ordner", ["Return"], waits)
    finally:
        d.ftp_relay.release()
    d.wait_rows(songs, lambda r: "Evening.mp3" in r, "the song list's folder Music again")
    rule.once("Musikordner: Ordner öffnen", mark, waits)
    d.click(d.by_role("page tab", "Sendeliste"))


def _key_message_trash(d, rule):
    """File server × a listener message moved into the trash: after the
    question's Ja the waiting once, then the outcome once, no count of the
    list beside it."""
    waits = "Warte auf den Dateiserver: die Nachrichten werden in den Papierkorb verschoben"
    d.key("ctrl+n")
    win = cases._window_named(d, "Hörernachrichten", "the message dialog")
    lst = d.find("the message list", lambda n: n.getRoleName() == "tree", root=win)
    d.wait_rows(lst, lambda r: len(r) == 2, "the two messages listed")
    cases._tab_to(d, lst, "the message list", win)
    d.key("Home")
    mark = len(d.speech())
    d.key("Delete")
    box = cases._alert(d, "the trash question")
    yes = cases._yes_button(d, box)
    cases._tab_to(d, yes, "Ja", box)
    d.ftp_relay.hold()
    start = d.trace_mark()
    try:
        rule.said("Dateiserver × Hörernachrichten: Papierkorb", ["Return"], waits)
    finally:
        d.ftp_relay.release()
    d.said_after(start, lambda x: "in den Papierkorb verschoben." in x, "the trash's outcome",
                 within=SAID_LIMIT * 5, limit=SAID_LIMIT * 5)
    d.wait_rows(lst, lambda r: len(r) == 1, "one message left")
    rule.once("Hörernachrichten: Papierkorb", mark, waits)
    counts = [x for x in d.speech()[mark:] if "Hörernachricht" in x]
    if counts:
        rule.problems.append(f"Hörernachrichten: a count said with the trash: {counts!r}")
    d.key("Escape")
    d.until(lambda: not d.showing(win), "the message dialog closed")


def _key_live_stream(d, rule):
    """Stream × Ctrl+L on a server that never answers: that it connects."""
    rule.said("Stream × Strg+L", ["ctrl+l"], "Verbindung wird aufgebaut")
    box = cases._alert(d, "the stream's failure")
    text = cases._box_text(d, box)
    if "Stream" not in text:
        rule.problems.append(f"Strg+L: the failure says {text!r}")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the stream's failure closed")


def _key_tags_save_while_read(d, rule):
    """Database × Ctrl+S in the tags panel while its values are read: that
    they are read; once the database answers, the panel closes."""
    ftp, rows = cases._file_tab(d)
    d.click_row(ftp, rows.index("Music"), double=True)
    rows = d.wait_rows(ftp, lambda r: "Evening.mp3" in r, "the folder Music opened")
    mark = len(d.speech())
    d.click_row(ftp, rows.index("Evening.mp3"), double=True)
    cases._said_since(d, mark, "Im Player: Demo - Evening", "the song in the player")
    d.db_relay.hold()
    try:
        rule.said("Datenbank × Strg+T", ["ctrl+t"], "werden gelesen")
        rule.said("Datenbank × Tag-Editor: Strg+S", ["ctrl+s"], "werden gelesen")
    finally:
        d.db_relay.release()
    cases._key_says(d, "ctrl+t", "Tag-Editor geschlossen.")


def _key_admin_escape(d, rule):
    """Database × Escape on a running admin tool: said at once; once the
    database answers, the tool ends."""
    d.db_relay.hold()
    try:
        mark = len(d.speech())
        d.key("ctrl+alt+shift+a")
        d.choose_in_menu("deren Datei auf dem Dateiserver fehlt")
        cases._said_since(d, mark, "Suche nach verwaisten Titeln läuft", "the search's start said")
        mark = len(d.speech())
        rule.said("Datenbank × Verwaltung: Escape", ["Escape"], "Wird abgebrochen")
        # What the stop waits for, and how long at most.
        stop = [x for x in d.speech()[mark:] if "Wird abgebrochen" in x]
        if stop and not ("Titeldatenbank" in stop[0] and "höchstens" in stop[0]):
            rule.problems.append(f"Verwaltung: Escape said {stop[0]!r}, not what it waits for and how long")
        # Another tool meanwhile: refused, with the time the stopped one may still take.
        mark = len(d.speech())
        d.key("ctrl+alt+shift+a")
        d.choose_in_menu("deren Datei auf dem Dateiserver fehlt")
        d.until(lambda: any("Verwaltungswerkzeug läuft noch" in x for x in d.speech()[mark:]), "the refusal")
        refusal = [x for x in d.speech()[mark:] if "Verwaltungswerkzeug läuft noch" in x][0]
        if "Sekunden" not in refusal:
            rule.problems.append(f"Verwaltung: the refusal {refusal!r} says no time")
    finally:
        d.db_relay.release()


def stalled_keys_said():
    """One table, a stalled peer by each key that waits on it: RadioBOSS
    (request delete, new, clear), the file server (F5 in the file tab, a
    folder opened in the file tab and in the song list, a listener message
    moved into the trash), the track database (Ctrl+S in the tags panel
    while it reads, Escape on a running admin tool and another tool asked
    for meanwhile) and a live stream (Ctrl+L). Each says its waiting within
    a second and once, then its outcome, or that the peer does not answer."""
    stream = _SilentStream()
    tracks = [(1, "E:\\Music\\Evening.mp3", "1")]
    try:
        with Desktop("stallkeys", ftp=True, tracks=tracks, db_relay=True,
                     messages=["A_2026-12-18__10-00-00.mp3", "B_2026-12-18__11-00-00.mp3"],
                     profile={"StationLive": f"http://127.0.0.1:{stream.port}/live"}) as d:
            onair = d.list_by_hint("Sendeliste von RadioBOSS")
            d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
            d.click_row(onair, 0)
            rule = _Rule(d)
            table = [_key_request_delete, _key_request_new, _key_file_tab_f5, _key_file_tab_folder,
                     _key_source_list_folder, _key_message_trash, _key_live_stream,
                     _key_tags_save_while_read, _key_admin_escape, _key_request_clear_no_answer]
            for step in table:
                try:
                    step(d, rule)
                except HarnessError as e:
                    rule.problems.append(f"{step.__name__}: {e}")
                    _unstall(d)
                    d.ftp_relay.release()
                    d.db_relay.release()
                    cases._recover_main(d, onair)
            rule.verdict()
    finally:
        stream.close()


stalled_keys_said.needs_ftp = True
stalled_keys_said.needs_track_db = True

CASES[stalled_keys_said.__name__] = stalled_keys_said


# ---- the admin tools on a track database that takes the connection and
# never answers ---------------------------------------------------------------

def stalled_admin_tools_said():
    """The track database accepts and never answers, from before the start
    (the main connection's connect still runs): an admin tool says at once
    that it checks the connection to the server the profile names (never
    that no server is set); Escape gives the check up at once; left to its
    time limit, it says that the database does not answer."""
    tracks = [(1, "E:\\Music\\Evening.mp3", "1")]
    with Desktop("stalladmin", tracks=tracks, db_held=True) as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        rule = _Rule(d)
        waits = "Warte auf die Titeldatenbank"
        orphans = "deren Datei auf dem Dateiserver fehlt"
        d.key("ctrl+alt+shift+a")
        _menu_to(d, orphans, "the admin menu")
        mark = len(d.speech())
        rule.said("Datenbank × Verwaltung: Verwaiste Titel suchen", ["Return"], waits)
        first = [x for x in d.speech()[mark:] if "Titeldatenbank" in x]
        if first and waits not in first[0]:
            rule.problems.append(f"Verwaltung: the tool's first words {first[0]!r}, not its check of the database")
        rule.said("Datenbank × Verwaltung: Escape während der Prüfung", ["Escape"], "Abgebrochen")
        mark = len(d.speech())
        d.key("ctrl+alt+shift+a")
        d.choose_in_menu(orphans)
        d.until(lambda: any(waits in x for x in d.speech()[mark:]), "the check said again")
        try:
            d.until(lambda: any("antwortet nicht" in x for x in d.speech()[mark:]),
                    "that the database does not answer", limit=NO_ANSWER_LIMIT)
        except HarnessError as e:
            rule.problems.append(str(e))
        wrong = [x for x in d.speech() if "kein Server eingetragen" in x]
        if wrong:
            rule.problems.append(f"Verwaltung: said that no server is set: {wrong!r}")
        d.db_relay.release()
        rule.verdict()


stalled_admin_tools_said.needs_track_db = True
CASES[stalled_admin_tools_said.__name__] = stalled_admin_tools_said


def admin_end_on_silent_db():
    """An admin tool runs while the track database holds every answer; the
    menu's close and, after a new start, SIGTERM each end the program with
    the window's thread never held over a second, the end included."""
    tracks = [(1, "E:\\Music\\Evening.mp3", "1")]
    with Desktop("adminend", tracks=tracks, db_relay=True, stall_limit_ms=1000) as d:
        for way in ("close", "sigterm"):
            onair = d.list_by_hint("Sendeliste von RadioBOSS")
            d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
            d.click_row(onair, 0)
            d.db_relay.hold()
            mark = len(d.speech())
            d.key("ctrl+alt+shift+a")
            d.choose_in_menu("deren Datei auf dem Dateiserver fehlt")
            cases._said_since(d, mark, "Suche nach verwaisten Titeln läuft", "the search's start said")
            if way == "close":
                d.check_stalls()
                d._ending = len(d.stalls())
                d.key("alt+d", "b")  # Datei, Beenden
                d.until(lambda: d.kalvora.poll() is not None, "the program ended after its close", limit=20)
            else:
                d.terminate()
            d.check_stalls(with_end=True)
            d.db_relay.release()
            if way == "close":
                d.restart()


admin_end_on_silent_db.needs_track_db = True
CASES[admin_end_on_silent_db.__name__] = admin_end_on_silent_db
