"""The presenter's paths through the real program, one function per case.

Each case starts its own desktop (kvdesk.Desktop) from a fresh demo program
folder and checks what a presenter would see and hear: list rows, boxes and
the status line over the accessibility bus, speech in the speech trace, and
the files and the playout simulator behind them.
"""

import base64
import os
import re
import socket
import time
import urllib.parse
import urllib.request
import uuid

from kvdesk import KEY_MARK, Desktop, HarnessError, WAIT_LIMIT


def _yes_button(d, box):
    return d.find("the box's Yes button",
                  lambda n: n.getRoleName() == "push button" and n.name.replace("&", "") in ("Ja", "Yes"), root=box)


def _cancel_button(d, box):
    return d.find("the box's Cancel button",
                  lambda n: n.getRoleName() == "push button" and n.name.replace("&", "") in ("Abbrechen", "Cancel"),
                  root=box)


def _box_has_focus(d, box):
    d.until(lambda: d.walk(box, lambda n: n.getRoleName() == "push button" and d.focused(n)),
            "a button of the box with the focus")


def _box_text(d, box):
    return " ".join(d.texts(box))


def _quiet_since(d, line_no):
    """Nothing spoken since line_no cut off what came before ("!" lines)."""
    cut = [s for s in d.speech()[line_no:] if s.startswith("! ")]
    assert not cut, f"the question was cut off by {cut}"


def _tab_to(d, node, what, root, limit_steps=40):
    """Tab until node has the focus, as a presenter walks a dialog."""
    import sweep

    def now():
        # The control itself, not the chosen page tab that keeps its focused state beside it.
        f = sweep.focus_in(d, root)
        return sweep._ident(d, f) if f is not None else None

    for _ in range(limit_steps):
        if d.focused(node):
            return
        was = now()
        d.key("Tab")
        d.until(lambda: now() != was, f"the focus moved on by Tab towards {what}")
    if not d.focused(node):
        raise HarnessError(f"Tab never reached {what}")


def _type_backup_name(d, win, backup):
    """The scheduler window's "Aus Sicherung" by keys, and the backup's name
    typed into the file chooser (Return not yet pressed)."""
    rest = d.by_role("push button", "Aus Sicherung", root=win)
    _tab_to(d, rest, "Aus Sicherung", win)
    d.key("Return")
    chooser = _top_window(d, "Sicherung des Zeitplaners öffnen", "the file chooser")
    field = d.find("the chooser's name field", lambda n: n.getRoleName() == "text" and n.name == "Dateiname",
                   root=chooser)
    _tab_to(d, field, "the chooser's name field", chooser)
    d.type(backup)


def _recover_main(d, onair):
    """After a window's case failed: its boxes and windows left by Escape,
    the on-air list chosen again for the next window."""
    while any(w.getRoleName() in ("dialog", "alert") and d.showing(w) for w in d.windows()):
        d.key("Escape")
        time.sleep(0.3)
    d.click_row(onair, 0)


def _file_tab(d):
    """The file tab at the demo's root."""
    d.click(d.by_role("page tab", "Dateien"))
    ftp = d.list_by_hint("Dateien auf dem Server")
    rows = d.wait_rows(ftp, lambda r: {"Music", "Jingles", "VoiceTracks", "Playlists"} <= set(r),
                       "the demo's folders in the file tab")
    return ftp, rows


def _open_playlists(d, ftp, rows):
    d.click_row(ftp, rows.index("Playlists"), double=True)
    rows = d.wait_rows(ftp, lambda r: r == ["..", "Demo.m3u8"], "the folder Playlists opened (.., Demo.m3u8)")
    d.until(lambda: d.status().startswith("Ordner /Playlists"), "the new folder in the status line")
    d.click_row(ftp, rows.index("Demo.m3u8"), double=True)
    ed = d.list_by_hint("Wiedergabeliste bearbeiten")
    d.wait_rows(ed, lambda r: r == ["Morning.mp3", "Noon.mp3", "Evening.mp3"], "Demo.m3u8 in the editor")
    d.until(lambda: "Demo.m3u8" in d.main.name, "the playlist's name in the window title")
    return ftp, ed


def _open_demo_playlist(d):
    """File tab: "Playlists" and then "Demo.m3u8" into the editor."""
    return _open_playlists(d, *_file_tab(d))


def _move_first_down(d, ed):
    d.click_row(ed, 0)
    d.key("Return")
    d.until(lambda: d.status() == "Menü für Morning.mp3", "the row's menu")
    d.choose_in_menu("Morning.mp3 eine Zeile nach unten schieben")
    d.wait_rows(ed, lambda r: r == ["Noon.mp3", "Morning.mp3", "Evening.mp3"], "Morning.mp3 moved down")


def file_tab_playlist():
    """The demo's folders: the music list has its folder, every folder of the
    file tab opens; a playlist into the editor, an entry moved, saved with
    Ctrl+S, sent to the playout system; Backspace back to the root."""
    with Desktop("filetab") as d:
        # The demo's preset gave the music list its folder.
        d.find("the music list's folder /Music",
               lambda n: n.getRoleName() == "label" and n.name == "Music" and n.description == "/Music")
        # Every folder of the demo opens; Backspace goes back up.
        ftp, rows = _file_tab(d)
        for folder, files in (("Music", {"Morning.mp3", "Noon.mp3", "Evening.mp3", "Night Noise.mp3"}),
                              ("Jingles", {"Station ID.mp3", "Sweeper.mp3"}),
                              ("VoiceTracks", {"VT - Welcome.mp3"})):
            d.click_row(ftp, rows.index(folder), double=True)
            d.wait_rows(ftp, lambda r: r[:1] == [".."] and files <= set(r), f"the folder {folder} opened")
            d.key("BackSpace")
            rows = d.wait_rows(ftp, lambda r: ".." not in r and folder in r, f"back from {folder} to the root")
        ftp, ed = _open_playlists(d, ftp, rows)
        _move_first_down(d, ed)

        # Ctrl+S asks, Enter says yes: the file on disk changes.
        path = os.path.join(d.files, "Playlists", "Demo.m3u8")
        d.key("ctrl+s")
        box = d.dialog()
        assert "speichern" in _box_text(d, box), _box_text(d, box)
        _box_has_focus(d, box)
        d.key("Return")
        d.no_dialog()

        def saved():
            with open(path, "rb") as f:
                data = f.read().decode("utf-8-sig")
            return re.findall(r"^E:\\Music\\(\w+)\.mp3", data, re.M) == ["Noon", "Morning", "Evening"]

        d.until(saved, "Demo.m3u8 saved in its new order")

        # Send it from the file tab: the playout system's list is replaced.
        d.click(d.by_role("page tab", "Dateien"))
        rows = d.wait_rows(ftp, lambda r: "Demo.m3u8" in r, "Demo.m3u8 in the file tab")
        d.click_row(ftp, rows.index("Demo.m3u8"))
        d.key("Return")
        d.until(lambda: d.status() == "Menü für Demo.m3u8", "the playlist's menu")
        d.choose_in_menu("OnAir-Liste durch Demo.m3u8 ersetzen")
        box = d.dialog()
        assert "ersetzen" in _box_text(d, box), _box_text(d, box)
        d.click(_yes_button(d, box))
        d.no_dialog()

        def on_air():
            files = re.findall(r'FILENAME="([^"]*)"', d.sim_playlist())
            return files == ["E:\\Music\\Noon.mp3", "E:\\Music\\Morning.mp3", "E:\\Music\\Evening.mp3"]

        d.until(on_air, "the playout simulator's list replaced by the saved playlist")

        # Backspace goes up to the root.
        d.click(d.by_role("page tab", "Dateien"))
        rows = d.wait_rows(ftp, lambda r: r[:1] == [".."], "the Playlists folder in the file tab")
        d.click_row(ftp, 1)
        d.key("BackSpace")
        d.wait_rows(ftp, lambda r: ".." not in r and {"Music", "Playlists"} <= set(r), "the root folder")
        d.until(lambda: "Ordner /, Dateiliste" in d.status(), "the root in the status line")
        assert any("Ordner /, Dateiliste" in s for s in d.speech()), d.speech()[-5:]


def onair_delete_question():
    """Delete on an on-air row: the question is in the status line and is
    heard whole while its box has the focus; Escape changes nothing."""
    with Desktop("ondelete") as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        before = d.wait_rows(onair, lambda r: len(r) >= 4, "the on-air list filled")
        name = before[3]
        d.click_row(onair, 3)
        d.until(lambda: name in d.status(), "the chosen row in the status line")
        mark = len(d.speech())
        d.key("Delete")
        box = d.dialog()
        assert name in _box_text(d, box), _box_text(d, box)
        _box_has_focus(d, box)
        d.until(lambda: "löschen?" in d.status() and name in d.status(), "the question in the status line")
        said = d.speech()[mark:]
        asked = [i for i, s in enumerate(said) if "löschen?" in s and name in s]
        assert asked, f"the question was not spoken: {said}"
        _quiet_since(d, mark + asked[-1])
        assert d.status().startswith("OnAir-Eintrag"), d.status()

        d.key("Escape")
        d.no_dialog()
        requests = d.sim("requests")
        assert "action=delete" not in requests, "Escape deleted the entry"
        assert d.rows(onair) == before, f"the on-air list changed: {d.rows(onair)}"


def _music_row_menu(d, name):
    """The music list's row name chosen and its pop-up menu opened by the
    menu key, as a presenter opens it."""
    music = d.list_by_name("Musik")
    rows = d.wait_rows(music, lambda r: name in r, f"{name} in the music list")
    d.click_row(music, rows.index(name))
    d.until(lambda: name in d.status(), f"{name} chosen")
    d.key("Menu")
    d.until(lambda: _popup_child(d, d.main), "the row's menu")


def onair_insert_outcome():
    """An insert from the music list's row menu says what went where once
    the playout answered; refused by the playout, the refusal is said in its
    words and nothing is said as done."""
    with Desktop("insertout") as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 3, "the on-air list filled")
        _music_row_menu(d, "Morning.mp3")
        mark = len(d.speech())
        d.choose_in_menu("Morning.mp3 nach dem laufenden Titel einfügen")
        _said_since(d, mark, "Morning.mp3 nach dem laufenden Titel eingefügt", "the insert's outcome said")
        assert "action=inserttrack" in d.sim("requests"), "the playout got no insert"

        d.sim("refuse=inserttrack&text=Error%3A+playlist+locked")
        held = d.sim_playlist().count("Noon.mp3")
        _music_row_menu(d, "Noon.mp3")
        mark = len(d.speech())
        d.choose_in_menu("Noon.mp3 nach dem laufenden Titel einfügen")
        _said_since(d, mark, "Noon.mp3 nicht eingefügt: Error: playlist locked", "the refusal said in the playout's words")
        said = d.speech()[mark:]
        assert not any("Noon.mp3 nach dem laufenden Titel eingefügt" in s for s in said), said
        assert d.sim_playlist().count("Noon.mp3") == held, "the refused insert is in the playout's list"


def _picker(d):
    return d.until(lambda: next((w for w in d.windows() if d.showing(w) and w.name == "Auf dem Server speichern"),
                                None), "the server picker in save mode")


def unnamed_playlist_save():
    """Rows in a playlist that has no name yet: a close whose save does not
    happen (the name is not chosen) keeps the program open with the rows;
    Ctrl+S asks for the name and folder in the server picker and saves."""
    with Desktop("unnamedpl") as d:
        d.click(d.by_role("page tab", "Wiedergabeliste"))
        ed = d.list_by_hint("Wiedergabeliste bearbeiten")
        assert d.rows(ed) == [], d.rows(ed)
        _music_row_menu(d, "Morning.mp3")
        d.choose_in_menu("Morning.mp3 ans Ende anhängen")
        d.wait_rows(ed, lambda r: r == ["Morning.mp3"], "Morning.mp3 in the unnamed playlist")

        # Closing: Yes to saving, then no name chosen (Escape in the picker).
        mark = len(d.speech())
        d.key("alt+d", "b")  # Datei, Beenden
        box = d.dialog()
        assert "wurde geändert" in _box_text(d, box), _box_text(d, box)
        # A playlist without a name is named so, not by an empty gap.
        assert "Die Playlist ohne Namen wurde geändert." in _box_text(d, box), _box_text(d, box)
        _said_since(d, mark, "Die Playlist ohne Namen wurde geändert.", "the unnamed playlist named so")
        _box_has_focus(d, box)
        d.click(_yes_button(d, box))
        picker = _picker(d)
        d.key("Escape")
        d.until(lambda: not d.showing(picker), "the picker closed")
        _said_since(d, mark, "Kein Name gewählt", "the save that did not happen said")
        _said_since(d, mark, "das Programm bleibt offen", "the program staying open said")
        # The preset changed with the playlist: its question may follow; Escape is Cancel there.
        for _ in range(3):
            box = next((w for w in d.windows() if w.getRoleName() == "alert" and d.showing(w)), None)
            if box is None:
                break
            _box_has_focus(d, box)
            d.key("Escape")
            d.until(lambda: not d.showing(box), "the box closed")
        d.no_dialog()
        assert d.kalvora.poll() is None, "the program ended although the playlist was not saved"
        d.wait_rows(ed, lambda r: r == ["Morning.mp3"], "the rows kept after the close")

        # Ctrl+S: the name typed in the picker, Enter saves.
        d.click_row(ed, 0)
        d.until(lambda: "Morning.mp3" in d.status(), "the editor's row chosen")
        mark = len(d.speech())
        d.key("ctrl+s")
        picker = _picker(d)
        name = d.find("the name field", lambda n: n.getRoleName() == "text", root=picker)
        d.until(lambda: d.focused(name), "the name field with the focus")
        d.type("Neu")
        d.key("Return")
        d.until(lambda: not d.showing(picker), "the picker closed")

        def saved():
            for root, _dirs, files in os.walk(d.files):
                if "Neu.m3u8" in files:
                    return os.path.join(root, "Neu.m3u8")
            return None

        path = d.until(saved, "Neu.m3u8 on the server")
        d.until(lambda: "Morning.mp3" in open(path, encoding="utf-8-sig").read(), "the row in the saved playlist")
        _said_since(d, mark, "Neu.m3u8 gespeichert", "the save said")
        assert d.kalvora.poll() is None, "the program ended"


def settings_voice_speed():
    """F10, a new voice speed, Enter on the focused "Speichern": the INI file
    holds the new speed."""
    with Desktop("settings") as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        d.key("F10")
        box = d.dialog()
        if box.getRoleName() == "alert":
            # No recording device on this desktop: the dialog says so first.
            d.key("Return")
            box = d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "dialog" and d.showing(w)), None),
                          "the settings dialog")
        assert box.name == "Einstellungen", box.name
        d.click(d.by_role("page tab", "Sprachausgabe", root=box))
        speed = d.by_role("slider", "Tempo", root=box)
        old = int(speed.queryValue().currentValue)
        _tab_to(d, speed, "the speed slider", box)
        d.key("Right")
        new = old + 1
        d.until(lambda: int(speed.queryValue().currentValue) == new, f"the speed {new}")
        d.until(lambda: any(s.endswith(f"Tempo {new}.") for s in d.speech()), f"'Tempo {new}.' spoken")
        save = d.by_role("push button", "Speichern", root=box)
        _tab_to(d, save, "Speichern", box)
        d.key("Return")
        d.no_dialog()
        d.until(lambda: d.read_ini("Kalvora.ini").get("Init", {}).get("VoiceSpd") == str(new),
                f"VoiceSpd={new} in Kalvora.ini")


def close_unsaved_cancel():
    """Closing with an unsaved playlist asks first; Cancel keeps the program
    running, said, and asks nothing more."""
    with Desktop("close") as d:
        ftp, ed = _open_demo_playlist(d)
        _move_first_down(d, ed)
        mark = len(d.speech())
        d.key("alt+d", "b")  # Datei, Beenden
        box = d.dialog()
        assert "Demo.m3u8 wurde geändert" in _box_text(d, box), _box_text(d, box)
        _box_has_focus(d, box)
        d.until(lambda: "Demo.m3u8 wurde geändert" in d.status(), "the question in the status line")
        said = d.speech()[mark:]
        asked = [i for i, s in enumerate(said) if "Demo.m3u8 wurde geändert" in s]
        assert asked, f"the question was not spoken: {said}"
        _quiet_since(d, mark + asked[-1])
        d.click(_cancel_button(d, box))
        # Cancel ends the close there: no further question (the preset's),
        # and the program says that it stays open.
        d.no_dialog()
        _said_since(d, mark, "Kalvora bleibt geöffnet", "the program staying open said")
        assert not any("Preset" in s for s in d.speech()[mark:]), f"asked on after Cancel: {d.speech()[mark:]}"
        assert d.kalvora.poll() is None, "the program ended after Cancel"
        # Still running and answering: the editor is there with its rows.
        d.wait_rows(ed, lambda r: r == ["Noon.mp3", "Morning.mp3", "Evening.mp3"], "the editor after Cancel")
        assert d.main.name.startswith("Kalvora"), d.main.name
        assert d.kalvora.poll() is None, "the program ended after Cancel"


def screen_reader_view():
    """What a screen reader finds: every list named by its page and described
    by the hint the voice guide speaks; a question box with German buttons;
    the window title naming the program once; the settings item naming F10
    once."""
    with Desktop("reader") as d:
        onair = d.list_by_name("Sendeliste")
        rows = d.wait_rows(onair, lambda r: len(r) >= 4, "the on-air list filled")
        d.until(lambda: "Einträge" in onair.description, "the on-air list's hint (its count) as its description")
        assert d.main.name.count("Kalvora") == 1, d.main.name
        # Every list on view has a name; none is only "tree".
        lists = d.walk(d.main, lambda n: n.getRoleName() == "tree")
        assert lists, "no list on view"
        for n in lists:
            assert n.name and n.description, f"a list without name or description: {n.name!r} {n.description!r}"
        for page, name in (("Dateien", "Dateien"), ("Vorlagen", "Vorlagen")):
            d.click(d.by_role("page tab", page))
            lst = d.list_by_name(name)
            d.until(lambda: bool(lst.description), f"the hint of the list {name}")

        # The settings item names its key once (the menu shows F10 beside it).
        bar = d.find("the menu bar", lambda n: n.getRoleName() == "menu bar")
        items = d.walk(bar, lambda n: n.getRoleName() == "menu item" and n.name.startswith("Einstellungen"),
                       showing_only=False)
        assert [n.name for n in items] == ["Einstellungen"], [n.name for n in items]

        d.click(d.by_role("page tab", "Sendeliste"))
        d.click_row(onair, 3)
        d.until(lambda: rows[3] in d.status(), "the chosen row in the status line")
        # A question: German buttons, the focus on one of them.
        d.key("Delete")
        box = d.dialog()
        _box_has_focus(d, box)
        buttons = {n.name.replace("&", "") for n in d.walk(box, lambda n: n.getRoleName() == "push button")}
        assert {"Ja", "Nein"} <= buttons, buttons
        assert not buttons & {"Yes", "No", "Cancel", "Yes to All"}, buttons
        d.key("Escape")
        d.no_dialog()
def _window_named(d, prefix, what):
    return d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "dialog" and d.showing(w)
                                 and w.name.startswith(prefix)), None), what)


def _pad_window(d, what="the pad window"):
    return d.until(lambda: next((w for w in d.windows() if d.showing(w) and w.name.startswith("Launchpad-Pads")),
                                None), what)


def _alert(d, what):
    """The message box now showing."""
    return d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "alert" and d.showing(w)), None), what)


def _said_since(d, mark, text, what):
    d.until(lambda: any(text in s for s in d.speech()[mark:]), what)


def scheduler_window():
    """F9 opens the scheduler window on the playout simulator's events; the
    arrows speak each row; "Aktiv oder inaktiv" switches the chosen event
    off in the playout system, the outcome heard and shown in a box; the
    week view lists the week's starts; Escape goes back each time, to the
    main window at last."""
    with Desktop("scheduler") as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        mark = len(d.speech())
        d.key("F9")
        win = _window_named(d, "Zeitplaner", "the scheduler window")
        events = d.find("the event list", lambda n: n.getRoleName() == "tree"
                        and n.description == "Ereignisse des Zeitplaners", root=win)
        d.wait_rows(events, lambda r: r == ["News", "Morning Show", "Ad Break & Promo"],
                    "the simulator's three events")
        _said_since(d, mark, "3 Ereignisse geladen, Zeitplaner aktiv", "the listing announced")
        _said_since(d, mark, "News, 08:00:00, täglich, Gruppe Hourly, aktiv", "the first row spoken")
        mark = len(d.speech())
        d.key("Down")
        _said_since(d, mark, "Morning Show, 06:00:00, täglich, Gruppe Shows, aktiv", "the second row spoken")

        # Morning Show off: the box names it, the playout system has it off.
        toggle = d.by_role("push button", "Aktiv oder inaktiv", root=win)
        _tab_to(d, toggle, "Aktiv oder inaktiv", win)
        mark = len(d.speech())
        d.key("space")
        box = _alert(d, "the outcome's box")
        assert "Ereignis Morning Show deaktiviert" in _box_text(d, box), _box_text(d, box)
        _said_since(d, mark, "Ereignis Morning Show deaktiviert", "the outcome spoken")
        _box_has_focus(d, box)
        d.key("Return")
        d.until(lambda: not d.showing(box), "the outcome's box closed")
        url = f"http://127.0.0.1:{d.sim_port}/?user=demo&pass=demo&action=schedule&type=list"
        with urllib.request.urlopen(url, timeout=10) as r:
            listing = r.read().decode("utf-8", "replace")
        morning = re.search(r'<item[^>]*TaskName="Morning Show"[^>]*>', listing)
        assert morning and 'EnabledEvent="False"' in morning.group(0), listing
        d.until(lambda: d.row_cells(events)[1][4] == "inaktiv", "the row shows the event off")

        # The week view: every event starts each day, 21 starts.
        week_btn = d.by_role("push button", "Wochenansicht", root=win)
        _tab_to(d, week_btn, "Wochenansicht", win)
        mark = len(d.speech())
        d.key("space")
        week = _window_named(d, "Wochenansicht", "the week view")
        starts = d.find("the week's list", lambda n: n.getRoleName() == "tree"
                        and n.description == "Alle Starts der Woche", root=week)
        d.until(lambda: len(d.rows(starts)) == 21, "the week's 21 starts")
        _said_since(d, mark, "21 Starts in dieser Woche, 0 mit Konflikt", "the week announced")
        d.key("Escape")
        d.until(lambda: not d.showing(week), "the week view closed")
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the scheduler window closed")
        d.no_dialog()
        assert d.kalvora.poll() is None, "the program ended"
        d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE), "the main window active again")



def scheduler_stalled():
    """The playout system stops answering: F9 opens the scheduler at once and
    it says that it waits for the events, the main window's clock goes on,
    the scheduler takes its keys, Escape closes it and the main window has
    its keys again. Answering again, F9 lists the events."""
    import re as _re

    with Desktop("schedstall") as d:
        onair, rows = _onair_first_row(d)
        clock = d.find("the clock", lambda n: n.getRoleName() == "label"
                       and _re.fullmatch(r"\d\d:\d\d:\d\d", n.name or ""), root=d.main)
        d.sim("stall=100000")
        mark = len(d.speech())
        d.key("F9")
        win = _window_named(d, "Zeitplaner", "the scheduler window")
        _said_since(d, mark, "Ereignisse werden gelesen", "the scheduler says that it is loading")
        assert "Ereignisse werden gelesen" in win.name, win.name
        shown = clock.name
        d.until(lambda: clock.name != shown, "the main window's clock goes on", limit=5)
        events = d.find("the event list", lambda n: n.getRoleName() == "tree"
                        and n.description == "Ereignisse des Zeitplaners", root=win)
        refresh = d.by_role("push button", "Neu laden", root=win)
        _tab_to(d, refresh, "Neu laden", win)
        mark = len(d.speech())
        d.key("Return")
        _said_since(d, mark, "Ereignisse werden gelesen", "a refresh while waiting says what it waits for")
        assert d.rows(events) == [], d.rows(events)
        problems = []
        _closed_by_escape(d, win, onair, rows, problems, [], "Zeitplaner", "the scheduler")
        d.sim("unstall")
        mark = len(d.speech())
        d.key("F9")
        win = _window_named(d, "Zeitplaner", "the scheduler window again")
        events = d.find("the event list", lambda n: n.getRoleName() == "tree"
                        and n.description == "Ereignisse des Zeitplaners", root=win)
        d.wait_rows(events, lambda r: r == ["News", "Morning Show", "Ad Break & Promo"],
                    "the simulator's three events")
        _said_since(d, mark, "3 Ereignisse geladen", "the listing announced")
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the scheduler closed")
        assert d.kalvora.poll() is None, "the program ended"


def _restore_after_delete(d):
    """The scheduler with "Ad Break & Promo" deleted (the backup before the
    delete holds it), and the restore window opened on that backup."""
    import glob

    _onair_first_row(d)
    win = _scheduler(d)
    events = d.find("the event list", lambda n: n.getRoleName() == "tree"
                    and n.description == "Ereignisse des Zeitplaners", root=win)
    d.click_row(events, 2)
    d.until(lambda: any("Ad Break & Promo" in x for x in d.speech()), "the third event chosen")
    delete = d.by_role("push button", "Löschen", root=win)
    _tab_to(d, delete, "Löschen", win)
    d.key("Return")
    box = _alert(d, "the delete question")
    d.key("Left")  # from "Nein" (the default) to "Ja"
    _press_box_button(d, box, "Ja")
    box = _alert(d, "the delete's outcome")
    assert "gelöscht" in _box_text(d, box), _box_text(d, box)
    d.key("Return")
    d.until(lambda: not d.showing(box), "the outcome's box closed")
    d.wait_rows(events, lambda r: r == ["News", "Morning Show"], "the event gone from the list")
    backup = os.path.basename(glob.glob(os.path.join(d.demo, "Backups", "SchedBackup_*.xml"))[0])
    _type_backup_name(d, win, backup)
    d.key("Return")
    rw = _top_window(d, "Wiederherstellen - " + backup, "the restore window")
    lst = d.find("the backup's list", lambda n: n.getRoleName() == "tree", root=rw)
    d.wait_rows(lst, lambda r: len(r) == 3, "the backup's three events")
    return win, rw


def _press_box_button(d, box, name):
    btn = d.find(f"the box's {name}", lambda n: n.getRoleName() == "push button" and n.name.replace("&", "") == name,
                 root=box)
    for _ in range(6):
        if d.focused(btn):
            break
        d.key("Tab")
    d.until(lambda: d.focused(btn), f"{name} focused")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the box closed")


def _restore_all(d, rw):
    btn = d.by_role("push button", "Alle wiederherstellen", root=rw)
    _tab_to(d, btn, "Alle wiederherstellen", rw)
    d.key("Return")
    box = _alert(d, "the question before restoring all")
    _press_box_button(d, box, "Ja")


def _sim_count(d, task):
    url = f"http://127.0.0.1:{d.sim_port}/?user=demo&pass=demo&action=schedule&type=list"
    with urllib.request.urlopen(url, timeout=10) as r:
        listing = r.read().decode("utf-8", "replace")
    from xml.sax.saxutils import escape
    return len(re.findall(r'TaskName="' + re.escape(escape(task)) + '"', listing))


def restore_unanswered_add():
    """The playout system applies an add but its answer never comes: Restore
    all stops there and says so; Restore all again reads the live list
    first, so the event is not added a second time."""
    with Desktop("restsilent") as d:
        win, rw = _restore_after_delete(d)
        d.sim("applysilent=add")
        mark = len(d.speech())
        _restore_all(d, rw)
        box = d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "alert" and d.showing(w)), None),
                      "the restore's report", limit=90)
        assert "antwortet nicht mehr" in _box_text(d, box), _box_text(d, box)
        d.key("Return")
        d.until(lambda: not d.showing(box), "the report's box closed")
        assert _sim_count(d, "Ad Break & Promo") == 1, "the silent add did not take effect"
        _restore_all(d, rw)
        box = d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "alert" and d.showing(w)), None),
                      "the second restore's report", limit=90)
        d.key("Return")
        d.until(lambda: not d.showing(box), "the report's box closed")
        assert _sim_count(d, "Ad Break & Promo") == 1, "the event was added twice"
        d.key("Escape")
        d.until(lambda: not d.showing(rw), "the restore window closed")
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the scheduler closed")


def restore_close_while_running():
    """Close during Restore all: the restore ends after the event in hand,
    its report is said, and the scheduler's list is read again."""
    with Desktop("restclose") as d:
        win, rw = _restore_after_delete(d)
        d.sim("delay=1500")
        _restore_all(d, rw)
        d.until(lambda: any("Wiederherstellen 1 von 3" in x for x in d.speech()), "the first event in hand")
        close = d.by_role("push button", "Schließen", root=rw)
        mark = len(d.speech())
        d.click(close)
        box = d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "alert" and d.showing(w)), None),
                      "the restore's report", limit=60)
        assert "abgebrochen" in _box_text(d, box), _box_text(d, box)
        _said_since(d, mark, "abgebrochen", "the report said")
        d.sim("delay=0")
        d.key("Return")
        d.until(lambda: not d.showing(box), "the report's box closed")
        mark = len(d.speech())
        d.key("Escape")
        d.until(lambda: not d.showing(rw), "the restore window closed")
        _said_since(d, mark, "Ereignisse geladen", "the scheduler's list read again")
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the scheduler closed")


def refused_save_reopens_editor():
    """The playout system fails an edited event's save (its backup goes
    first and fails, so nothing is changed): the box says the event is not
    changed, and the editor opens again with the edit, so nothing is typed
    twice; Escape there asks before the edit goes."""
    with Desktop("schedrefused") as d:
        _onair_first_row(d)
        win = _scheduler(d)
        edit = d.by_role("push button", "Bearbeiten", root=win)
        _tab_to(d, edit, "Bearbeiten", win)
        d.key("Return")
        ed = _top_window(d, "Ereignis bearbeiten", "the event editor")

        def name_field(ed):
            return d.find("the name field", lambda n: n.getRoleName() == "text"
                          and n.description == "Name des Ereignisses", root=ed)

        name = name_field(ed)
        _tab_to(d, name, "the name field", ed)
        d.key("ctrl+a")
        d.type("News neu")
        d.until(lambda: name.queryText().getText(0, -1) == "News neu", "the new name typed")
        d.sim("fail=1")
        ok = d.by_role("push button", "OK", root=ed)
        _tab_to(d, ok, "OK", ed)
        d.key("Return")
        box = _alert(d, "the refusal's box")
        assert "„News neu“ ist nicht geändert" in _box_text(d, box), _box_text(d, box)
        d.key("Return")
        d.until(lambda: not d.showing(box), "the refusal's box closed")
        ed = _top_window(d, "Ereignis bearbeiten", "the event editor again")
        d.until(lambda: name_field(ed).queryText().getText(0, -1) == "News neu", "the edited name kept")
        assert _sim_count(d, "News neu") == 0
        # The edit is still not what the station holds: Escape asks before
        # it goes (No, the default, keeps it).
        d.key("Escape")
        box = _alert(d, "the question before the edit goes")
        assert "Die Änderungen am Ereignis verwerfen?" in _box_text(d, box), _box_text(d, box)
        _box_has_focus(d, box)
        _tab_to(d, _yes_button(d, box), "Ja", box)
        d.key("space")
        d.until(lambda: not d.showing(ed), "the editor closed")
        assert _sim_count(d, "News neu") == 0
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the scheduler closed")

def song_requests():
    """Ctrl+W opens the song requests of the playout system: each with its
    message and state, the count is said; Escape closes the dialog."""
    with Desktop("songreq") as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        mark = len(d.speech())
        d.key("ctrl+w")
        box = d.dialog()
        assert box.name == "Hörerwünsche", box.name
        lst = d.find("the request list", lambda n: n.getRoleName() == "tree" and n.description.startswith("Hörerwünsche"),
                     root=box)
        rows = d.wait_rows(lst, lambda r: len(r) == 2, "the simulator's two requests")
        assert rows == ["Sunny Days - Summer.mp3", "Quartet Nord - Blue Hour.flac"], rows
        cells = d.row_cells(lst)
        assert cells[0][1] == "Für Oma Erna zum 80.!", cells[0]
        # The simulator's files lie outside the demo's mapped root.
        assert [c[2] for c in cells] == ["nicht erreichbar", "nicht erreichbar"], cells
        d.until(lambda: any("2 Hörerwünsche" in s for s in d.speech()[mark:]), "the count spoken")
        d.key("Escape")
        d.no_dialog()
        assert d.sim("requests").count("action=songrequestlist") >= 1


def _by_hint(d, role, hint, root):
    """A control by its role and its hint (the accessible description)."""
    return d.find(f"{role} {hint!r}", lambda n: n.getRoleName() == role and n.description == hint, root=root)


def _spoken_after(d, mark, text, what):
    """text (whole, or the end of a line) spoken since line mark."""
    return d.until(lambda: any(s == text or s.endswith(" " + text) for s in d.speech()[mark:]), what)


def _open_command_wizard(d, ed):
    """The first editor row's menu, "insert command": the command wizard."""
    d.click_row(ed, 0)
    d.key("Return")
    d.until(lambda: d.status() == "Menü für Morning.mp3", "the row's menu")
    d.choose_in_menu("Befehl nach Morning.mp3 einfügen")
    return _top_window(d, "Kommando-Assistent", "the command wizard")


def _focus_generator_button(d, cw):
    """The command wizard's row "Playlist erzeugen" chosen by typing, and the
    focus on its Generator button once that is enabled."""
    cmds = d.find("the command list", lambda n: n.getRoleName() == "list", root=cw)
    _tab_to(d, cmds, "the command list", cw)
    d.type("Playlist: Playlist erzeugen")
    gen = d.find("the Generator button", lambda n: n.getRoleName() == "push button"
                 and n.name.replace("&", "") == "Generator", root=cw)
    d.until(lambda: gen.getState().contains(d._pyatspi.STATE_ENABLED), "the Generator button enabled")
    _tab_to(d, gen, "the Generator button", cw)
    return gen


def generator_wizard():
    """An editor row's menu, "insert command", the command wizard's row
    "Playlist erzeugen" and its Generator button; the generator wizard by
    keys: save mode, a row stored with its numbering question answered Yes,
    a second row added and stored, the start time and day, OK; the command
    wizard takes the line, and the editor holds it after the chosen row."""
    with Desktop("genwiz") as d:
        ftp, ed = _open_demo_playlist(d)
        cw = _open_command_wizard(d, ed)
        # The list of commands: typing a row's beginning selects it.
        _focus_generator_button(d, cw)
        mark = len(d.speech())
        d.key("space")

        gw = d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "dialog" and d.showing(w)
                                   and w.name == "Playlist-Generator"), None), "the generator wizard")
        _spoken_after(d, mark, "Playlist-Generator", "the wizard's opening said")
        play = _by_hint(d, "radio button", "RadioBOSS erzeugt aus einem Preset und spielt sofort", gw)
        d.until(lambda: play.getState().contains(d._pyatspi.STATE_CHECKED), "play mode for the line 'generate'")
        _tab_to(d, play, "the play mode button", gw)
        mark = len(d.speech())
        d.key("Down")
        _spoken_after(d, mark, "Playlists speichern", "the change to save mode said")

        preset = _by_hint(d, "combo box", "Preset des Playlist-Generators", gw)
        _tab_to(d, preset, "the preset box", gw)
        d.type("Night Mix")
        count = _by_hint(d, "text", "Wie viele Playlists aus dem Preset entstehen", gw)
        _tab_to(d, count, "the count", gw)
        d.type("3")
        out = _by_hint(d, "text", "Dateiname der Playlist, %n steht für die Nummer", gw)
        _tab_to(d, out, "the output file", gw)
        d.type("E:\\Playlists\\night.m3u8")
        store = _by_hint(d, "push button", "Die Felder in die gewählte Zeile übernehmen", gw)
        _tab_to(d, store, "the store button", gw)
        mark = len(d.speech())
        d.key("space")
        box = _alert(d, "the numbering question")
        assert "3 Playlists in denselben Dateinamen" in _box_text(d, box), _box_text(d, box)
        _box_has_focus(d, box)
        _spoken_after(d, mark, "Diese Zeile macht 3 Playlists in denselben Dateinamen. Nummer-Platzhalter einfügen?",
                      "the question said")
        d.key("Return")  # Yes is the box's default
        _spoken_after(d, mark, "Zeile Night Mix gespeichert", "the row stored")
        assert any(s.endswith("Dateiname jetzt E:\\Playlists\\night_%n.m3u8") for s in d.speech()[mark:]), \
            d.speech()[mark:]
        rows = d.find("the generator's rows", lambda n: n.getRoleName() in ("tree", "tree table", "table"), root=gw)
        d.until(lambda: d.row_cells(rows) == [["Night Mix", "3", "0", "E:\\Playlists\\night_%n.m3u8"]],
                "the stored row in the list")

        # A second row: added, typed, stored.
        add = _by_hint(d, "push button", "Eine neue leere Zeile anfügen", gw)
        _tab_to(d, add, "the add button", gw)
        mark = len(d.speech())
        d.key("space")
        _spoken_after(d, mark, "Neue Zeile angefügt", "the new row said")
        d.until(lambda: d.focused(preset), "the focus in the preset box")
        d.type("Morning")
        _tab_to(d, store, "the store button", gw)
        mark = len(d.speech())
        d.key("space")
        _spoken_after(d, mark, "Zeile Morning gespeichert", "the second row stored")

        # Start time and day (Monday: two steps down from "no start day").
        time_ed = _by_hint(d, "text", "Startzeit der erzeugten Playlist, zum Beispiel 06:00:00", gw)
        _tab_to(d, time_ed, "the start time", gw)
        d.type("06:00:00")
        day = _by_hint(d, "combo box", "Wochentag, für den erzeugt wird", gw)
        _tab_to(d, day, "the start day", gw)
        d.key("Down", "Down")
        line = ('run DarizozuZoriduzodOdu.exe "-preset=Night Mix|Morning" -n=3|1 '
                '-out=E:\\Playlists\\night_%n.m3u8| -starttime=06:00:00 -startday=1')
        prev = _by_hint(d, "text", "Die fertige Zeile", gw)
        d.until(lambda: prev.queryText().getText(0, -1) == line, "the preview of the whole line")
        ok = d.find("the wizard's OK", lambda n: n.getRoleName() == "push button"
                    and n.name.replace("&", "") == "OK", root=gw)
        _tab_to(d, ok, "OK", gw)
        mark = len(d.speech())
        d.key("Return")

        # Back in the command wizard: the line said; its OK.
        d.until(lambda: not d.showing(gw), "the generator wizard closed")
        _spoken_after(d, mark, "Zeile: " + line, "the new line said by the command wizard")
        cok = d.find("the command wizard's OK", lambda n: n.getRoleName() == "push button"
                     and n.name.replace("&", "") == "OK", root=cw)
        _tab_to(d, cok, "the command wizard's OK", cw)
        d.key("Return")
        d.no_dialog()
        d.wait_rows(ed, lambda r: r == ["Morning.mp3", line + ".command", "Noon.mp3", "Evening.mp3"],
                    "the generator line after Morning.mp3 in the editor")


def generator_preset_first_down():
    """The generator wizard's preset box, empty as the wizard opens: the
    first Down says the first preset ("Morning"), the next Down the second."""
    with Desktop("genpreset") as d:
        ftp, ed = _open_demo_playlist(d)
        cw = _open_command_wizard(d, ed)
        _focus_generator_button(d, cw)
        d.key("space")
        gw = _top_window(d, "Playlist-Generator", "the generator wizard")
        preset = _by_hint(d, "combo box", "Preset des Playlist-Generators", gw)
        _tab_to(d, preset, "the preset box", gw)
        for name in ("Morning", "Evening"):
            mark = len(d.speech())
            d.key("Down")
            _spoken_after(d, mark, name, f"Down in the preset box says {name}")
        d.key("Escape")
        d.until(lambda: not d.showing(gw), "the generator wizard closed")


def player_bar():
    """A song double-clicked in the file tab plays in the player bar: its
    title on the bar and said; Pause pauses (the button then continues),
    Stop stops and leaves Play usable."""
    with Desktop("player") as d:
        ftp, rows = _file_tab(d)
        d.click_row(ftp, rows.index("Music"), double=True)
        rows = d.wait_rows(ftp, lambda r: "Evening.mp3" in r, "the folder Music opened")
        mark = len(d.speech())
        d.click_row(ftp, rows.index("Evening.mp3"), double=True)
        d.find("the title on the player bar",
               lambda n: n.getRoleName() == "label" and n.name == "Demo - Evening")
        d.until(lambda: any("Im Player: Demo - Evening" in s for s in d.speech()[mark:]), "the title said")
        pause = d.by_role("push button", "Pause")
        d.until(lambda: pause.getState().contains(d._pyatspi.STATE_ENABLED), "Pause usable while it plays")
        mark = len(d.speech())
        d.click(pause)
        d.until(lambda: any(s.endswith("Pause") for s in d.speech()[mark:]), "'Pause' said")
        d.by_role("push button", "Weiter")
        stop = d.by_role("push button", "Stopp")
        mark = len(d.speech())
        d.click(stop)
        d.until(lambda: any("Wiedergabe gestoppt" in s for s in d.speech()[mark:]), "'Wiedergabe gestoppt' said")
        play = d.by_role("push button", "Abspielen")
        d.until(lambda: play.getState().contains(d._pyatspi.STATE_ENABLED), "Play usable after Stop")
        d.until(lambda: not stop.getState().contains(d._pyatspi.STATE_ENABLED), "Stop no longer usable")


def _admin_menu(d, hint, started, limit_tries=20):
    """Chooses an item of the admin menu (Ctrl+Alt+Shift+A) until started()
    says its tool runs. The tool before keeps the next one waiting until its
    last text was heard ("Ein anderes Verwaltungswerkzeug läuft noch"): then
    the presenter tries again."""
    for _ in range(limit_tries):
        mark = len(d.speech())
        d.key("ctrl+alt+shift+a")
        d.choose_in_menu(hint)
        refused = lambda: any("Verwaltungswerkzeug läuft noch" in s for s in d.speech()[mark:])  # noqa: E731
        if d.until(lambda: "started" if started() else ("refused" if refused() else None),
                   f"the tool of {hint!r} started or refused") == "started":
            return mark
    raise HarnessError(f"the admin tool before never ended (for {hint!r})")


def _review_window(d):
    return next((w for w in d.windows() if w.getRoleName() == "dialog" and d.showing(w)
                 and w.name.startswith("Verwaiste Titel")), None)


def orphan_review():
    """The admin menu by keys (Ctrl+Alt+Shift+A) on a demo with a track
    database of its own: the orphan search checks every track's file on the
    file server, asks whether to mark the one that is missing (Return: Yes)
    and marks it; the review window lists it as missing, read over the
    accessibility bus; All, then "Endgültig löschen" and Yes in the warning
    delete it from the database; Escape closes the window."""
    tracks = [(i, f"E:\\Admin\\t{i}.mp3", "1") for i in range(1, 10)] + [(10, "E:\\Admin\\gone.mp3", "1")]
    with Desktop("orphans", tracks=tracks) as d:
        os.makedirs(os.path.join(d.files, "Admin"), exist_ok=True)
        for i in range(1, 10):
            with open(os.path.join(d.files, "Admin", f"t{i}.mp3"), "wb") as f:
                f.write(b"x")
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)

        mark = len(d.speech())
        d.key("ctrl+alt+shift+a")
        d.choose_in_menu("deren Datei auf dem Dateiserver fehlt")
        _said_since(d, mark, "Suche nach verwaisten Titeln läuft", "the search's start said")
        box = _alert(d, "the question whether to mark")
        assert "1 von 10 Titeln fehlt auf dem Dateiserver" in _box_text(d, box), _box_text(d, box)
        _box_has_focus(d, box)
        d.key("Return")
        _said_since(d, mark, "1 Titel als ungültig markiert", "the marking said")
        d.until(lambda: d.db.query("SELECT track_id FROM tracks2 WHERE valid = '0'") == [["10"]],
                "track 10 marked in the database")

        mark = _admin_menu(d, "erneut prüfen", lambda: _review_window(d))
        win = _window_named(d, "Verwaiste Titel", "the review window")
        lst = d.find("the review's list", lambda n: n.getRoleName() == "tree"
                     and n.description == "Markierte Titel; Leertaste kreuzt an oder ab", root=win)
        d.wait_rows(lst, lambda r: r == ["gone.mp3"], "the marked track listed")
        assert d.row_cells(lst)[0][1:3] == ["/Admin", "fehlt"], d.row_cells(lst)
        _said_since(d, mark, "1 markierte Titel, davon fehlen 1, 0 sind vorhanden.", "the review's count said")

        all_btn = d.by_role("push button", "Alle ankreuzen", root=win)
        _tab_to(d, all_btn, "Alle ankreuzen", win)
        mark = len(d.speech())
        d.key("space")
        _said_since(d, mark, "Alle 1 Titel angekreuzt.", "the tick said")
        delete = d.by_role("push button", "Endgültig löschen", root=win)
        _tab_to(d, delete, "Endgültig löschen", win)
        mark = len(d.speech())
        d.key("space")
        box = _alert(d, "the warning before deleting")
        assert "1 Titel endgültig aus der Datenbank löschen?" in _box_text(d, box), _box_text(d, box)
        _box_has_focus(d, box)
        _tab_to(d, _yes_button(d, box), "Ja", box)  # No is the default
        d.key("space")
        _said_since(d, mark, "1 Titel gelöscht", "the deletion said")
        d.until(lambda: d.db.query("SELECT COUNT(*) FROM tracks2") == [["9"]], "the track gone from the database")
        assert d.db.query("SELECT COUNT(*) FROM tracks2 WHERE track_id = 10") == [["0"]]

        d.key("Escape")
        d.until(lambda: not d.showing(win), "the review window closed")
        d.no_dialog()
        assert d.kalvora.poll() is None, "the program ended"


def pad_dialogs():
    """With the Launchpad on in the profile, Ctrl+Alt+L opens the pad window;
    its "Verwalten" button opens the management dialog over the demo's pads,
    the page list said with its row; a new set by keys is in "Saetze.ini" at
    once; Escape closes the dialog and the window is back. "Einstellungen"
    opens the settings, the device list said; Escape writes nothing."""
    with Desktop("paddialogs", profile={"Launchpad-An": "1"}) as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        d.key("ctrl+alt+l")
        pads = _pad_window(d, "the pad window")
        manage = d.find("the manage button", lambda n: n.getRoleName() == "push button"
                        and n.name.startswith("Verwalten"), root=pads)
        _tab_to(d, manage, "Verwalten", pads)
        mark = len(d.speech())
        d.key("space")
        dlg = _window_named(d, "Seiten, Sätze und Gruppen", "the management dialog")
        _said_since(d, mark, "Seiten, Liste: Name ", "the page list said with its row")
        d.key("ctrl+Tab")
        new = d.find("the sets' New button", lambda n: n.getRoleName() == "push button" and n.name.startswith("Neu"),
                     root=dlg)
        _tab_to(d, new, "Neu", dlg)
        d.key("space")
        # The name box has the caption of the dialog: it is the one whose field has the focus.
        box = d.until(lambda: next((w for w in d.windows() if w.getRoleName() in ("dialog", "alert") and d.showing(w)
                                    and d.walk(w, lambda n: n.getRoleName() == "text" and d.focused(n))), None),
                      "the name box with its field focused")
        d.type("Nachtschicht")
        d.key("Return")
        d.until(lambda: not d.showing(box), "the name box closed")
        d.until(lambda: "Name=Nachtschicht" in open(os.path.join(d.demo, "Launchpad", "Saetze.ini"),
                                                   encoding="utf-8-sig").read(), "the new set stored at once")
        sets = d.find("the set list", lambda n: n.getRoleName() == "tree", root=dlg)
        d.until(lambda: "Nachtschicht" in d.rows(sets), "the new set listed")
        # Without a window manager the closed box hands the focus back to no one.
        if not dlg.getState().contains(d._pyatspi.STATE_ACTIVE):
            d.click(sets)
        d.until(lambda: dlg.getState().contains(d._pyatspi.STATE_ACTIVE), "the management dialog active again")
        d.key("Escape")
        d.until(lambda: not d.showing(dlg), "the management dialog closed")
        pads = _pad_window(d, "the pad window back")

        before = open(os.path.join(d.demo, "Kalvora.ini"), "rb").read()
        settings = d.find("the settings button", lambda n: n.getRoleName() == "push button"
                          and n.name.startswith("Einstellungen"), root=pads)
        _tab_to(d, settings, "Einstellungen", pads)
        mark = len(d.speech())
        d.key("space")
        dlg = _window_named(d, "Launchpad-Einstellungen", "the settings dialog")
        _said_since(d, mark, "Gerät", "the device list said")
        d.key("Escape")
        d.until(lambda: not d.showing(dlg), "the settings dialog closed")
        assert open(os.path.join(d.demo, "Kalvora.ini"), "rb").read() == before, "Escape wrote the settings"
        assert d.kalvora.poll() is None, "the program ended"


def tags_editor():
    """The song in the player opens in the cue and tag editor with Ctrl+T:
    said with its title, the cue rows and the tag grid shown over the left
    pages; F2 chooses the cue-in row and says it; End and Home there say
    where they went; Ctrl+T closes it again
    without a question (nothing changed), and the pages come back."""
    with Desktop("tags") as d:
        ftp, rows = _file_tab(d)
        d.click_row(ftp, rows.index("Music"), double=True)
        rows = d.wait_rows(ftp, lambda r: "Evening.mp3" in r, "the folder Music opened")
        mark = len(d.speech())
        d.click_row(ftp, rows.index("Evening.mp3"), double=True)
        d.until(lambda: any("Im Player: Demo - Evening" in s for s in d.speech()[mark:]), "the title said")
        mark = len(d.speech())
        d.key("ctrl+t")
        d.until(lambda: any("Tag-Editor für Demo - Evening geöffnet." in s for s in d.speech()[mark:]),
                "the editor's opening said")
        d.find("the cue-in row", lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In")
        mark = len(d.speech())
        d.key("F2")
        d.until(lambda: any(s.lstrip("+! ").startswith("Cue-In") for s in d.speech()[mark:]), "the cue-in row said")
        for key in ("End", "Home"):
            mark = len(d.speech())
            d.key(key)
            d.until(lambda: any("Sekunden" in s for s in d.speech()[mark:]), f"{key} in the cue rows says where it went")
        mark = len(d.speech())
        d.key("ctrl+t")
        d.until(lambda: any("Tag-Editor geschlossen." in s for s in d.speech()[mark:]), "the editor's closing said")
        d.no_dialog()
        d.until(lambda: not d.walk(d.main, lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In"),
                "the cue rows gone")
        assert d.kalvora.poll() is None, "the program ended"


def _cue_editor_on_evening(d):
    """The file tab's Music/Evening.mp3 into the player, then Ctrl+T: the
    cue editor open on it."""
    ftp, rows = _file_tab(d)
    d.click_row(ftp, rows.index("Music"), double=True)
    rows = d.wait_rows(ftp, lambda r: "Evening.mp3" in r, "the folder Music opened")
    mark = len(d.speech())
    d.click_row(ftp, rows.index("Evening.mp3"), double=True)
    _said_since(d, mark, "Im Player: Demo - Evening", "the title said")
    mark = len(d.speech())
    d.key("ctrl+t")
    _said_since(d, mark, "Tag-Editor für Demo - Evening", "the editor opened")


def _full_wave_window(d):
    """The cue editor's full-screen waveform window while it shows, or None."""
    return next((w for w in d.windows() if w.name == "Kalvora - Wellenform" and d.showing(w)), None)


def waveform_full_screen():
    """A song in the player, Ctrl+T opens the cue editor; Alt+Enter shows
    its waveform in a window of its own ("Kalvora - Wellenform"), said as
    "Vollbild an"; Alt+Enter again puts it back, said as "Vollbild aus"."""
    with Desktop("waveform") as d:
        _cue_editor_on_evening(d)

        def full_window():
            return _full_wave_window(d)

        mark = len(d.speech())
        d.key("alt+Return")
        wave = d.until(full_window, "the full-screen waveform window")
        _said_since(d, mark, "Vollbild an", "'Vollbild an' said")
        e = wave.queryComponent().getExtents(d._pyatspi.DESKTOP_COORDS)
        assert e.width >= 1000 and e.height >= 700, f"not the whole screen: {e.width}x{e.height}"
        mark = len(d.speech())
        d.key("alt+Return")
        d.until(lambda: full_window() is None, "the full-screen window gone")
        _said_since(d, mark, "Vollbild aus", "'Vollbild aus' said")


def popup_menu_tree():
    """An editor row's pop-up menu stands in the accessibility tree as a
    child of the main window while it is open, with its items; Escape closes
    it and it leaves the tree."""
    with Desktop("popupmenu") as d:
        _ftp, ed = _open_demo_playlist(d)
        d.click_row(ed, 0)
        d.key("Return")
        d.until(lambda: d.status() == "Menü für Morning.mp3", "the row's menu")

        def open_menu():
            for i in range(d.main.childCount):
                c = d.main.getChildAtIndex(i)
                if c is not None and c.getRoleName() == "popup menu" and d.showing(c):
                    return c
            return None

        menu = d.until(open_menu, "the pop-up menu as a child of the main window")
        names = d.until(lambda: [n.name for n in d.walk(menu, lambda n: n.getRoleName() == "menu item")] or None,
                        "the menu's items")
        assert "Nach unten" in names and "Nach oben" in names, names
        d.key("Escape")
        d.until(lambda: open_menu() is None, "the closed menu gone from the tree")


def harness_limits():
    """The harness itself: a program that does not start and a widget that
    is not there fail with a clear message within their limits, and no
    process of the run is left behind. Each runs in a process of its own
    (one desktop per process: the accessibility bus is bound at first use)."""
    import subprocess
    import sys

    def left_behind(token):
        mark = f"KV_E2E_RUN={token}".encode()
        out = []
        for p in os.listdir("/proc"):
            if p.isdigit():
                try:
                    with open(f"/proc/{p}/environ", "rb") as f:
                        if mark in f.read().split(b"\0"):
                            out.append(int(p))
                except OSError:
                    pass
        return out

    wants = {"limit_exit": "Kalvora ended with code 1",
             "limit_nowindow": "Kalvora's window did not appear within 8 s of the start",
             "limit_widget": "not seen within 2 s: push button 'Gibt es nicht'"}
    runs = {}
    started = time.monotonic()
    for case in wants:
        env = dict(os.environ)
        if case == "limit_nowindow":
            env["KV_E2E_START_LIMIT"] = "8"
        runs[case] = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "run_case.py"), case],
                                      env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    for case, p in runs.items():
        try:
            out, err = p.communicate(timeout=120)
        except subprocess.TimeoutExpired:
            p.kill()
            raise AssertionError(f"{case}: hung")
        took = time.monotonic() - started
        assert p.returncode == 1, f"{case}: exit code {p.returncode}: {out} {err[-2000:]}"
        assert f"FAIL {case}: {wants[case]}" in err, f"{case}: unclear message: {err[-2000:]}"
        assert took < 90, f"{case}: the failure took {took:.0f} s"
        tokens = re.findall(r"kvdesk: run (\w+)", err)
        assert tokens, f"{case}: no run mark: {err[-500:]}"
        left = left_behind(tokens[0])
        assert not left, f"{case}: processes left behind: {left}"


def first_start():
    """The program folder as a user unpacks it, nothing set up: the program
    asks whether to open the settings, as no file server is entered yet. The
    box is read over the accessibility bus: its title, its question, the
    buttons Ja and Nein. The desktop's SIGTERM while it is open closes the
    box and the program: code 0, its INI file written beside the executable,
    the executable itself untouched."""
    with Desktop("firststart", first_start=True) as d:
        box = d.box
        assert box.name == "Einrichtung unvollständig", box.name
        d.until(lambda: "Es ist noch kein Dateiserver eingetragen." in _box_text(d, box)
                and "Einstellungen jetzt öffnen?" in _box_text(d, box), "the box's question")
        buttons = d.until(lambda: sorted(n.name.replace("&", "") for n in
                                         d.walk(box, lambda n: n.getRoleName() == "push button")), "the box's buttons")
        assert buttons == ["Ja", "Nein"], buttons
        exe = os.path.join(d.demo, "Kalvora")
        with open(exe, "rb") as f:
            before = f.read()
        code = d.terminate()
        assert code == 0, f"Kalvora ended with code {code}"
        ini = d.read_ini("Kalvora.ini")
        assert ini.get("Start", {}).get("Style") == "Windows10 Dark", ini
        with open(exe, "rb") as f:
            assert f.read() == before, "the executable changed"


def limit_exit():
    with Desktop("limit-exit", program="/bin/false"):
        pass


def limit_nowindow():
    with Desktop("limit-nowindow", program="/bin/sleep", args=["600"]):
        pass


def limit_widget():
    with Desktop("limit-widget") as d:
        d.by_role("push button", "Gibt es nicht", limit=2)


def pad_window():
    """Ctrl+Alt+L opens the pad window over the demo's pad set with the
    pads' grid focused; Enter plays the first pad (without sound devices the
    window says that the live output is missing), the arrows speak each
    cell, and Ctrl+Alt+L closes it again, its place kept in Kalvora.ini."""
    with Desktop("padwin", ini={"Launchpad": {"Startmodus": "Live"}}, profile={"Launchpad-An": "1"}) as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        mark = len(d.speech())
        d.key("ctrl+alt+l")
        win = _pad_window(d, "the pad window")
        _said_since(d, mark, "Raster", "the grid described")
        mark = len(d.speech())
        d.key("Return")
        d.until(lambda: any("Station ID" in s or "Live-Ausgang" in s for s in d.speech()[mark:]),
                "the pad's start (or the missing output) said")
        mark = len(d.speech())
        d.key("Right")
        _said_since(d, mark, "1/2, Sweeper", "the next cell spoken")
        d.key("ctrl+alt+l")
        d.until(lambda: not d.showing(win), "the pad window closed")
        assert d.kalvora.poll() is None, "the program ended"
        d.until(lambda: len(d.read_ini("Kalvora.ini").get("Launchpad", {}).get("Fenster", "").split(",")) == 5,
                "the window's place kept")


def pad_from_file_tab():
    """A jingle dragged with the mouse from the file tab onto an empty pad of
    the pad window becomes that pad: its file is fetched from the server,
    the pad is stored at once with its origin and said."""
    with Desktop("padfiletab", ini={"Launchpad": {"Fenster": "760,60,500,500,0"}},
                 profile={"Launchpad-An": "1"}) as d:
        ftp, rows = _file_tab(d)
        d.click_row(ftp, rows.index("Jingles"), double=True)
        rows = d.wait_rows(ftp, lambda r: "Sweeper.mp3" in r, "the folder Jingles opened")
        d.click_row(ftp, rows.index("Sweeper.mp3"))
        d.key("ctrl+alt+l")
        pads = _pad_window(d, "the pad window")
        grid = d.find("the pads' grid", lambda n: n.description.startswith("Raster der Pads"), root=pads)
        g = grid.queryComponent().getExtents(d._pyatspi.DESKTOP_COORDS)
        row = d.until(lambda: ftp.queryTable().getAccessibleAt(rows.index("Sweeper.mp3"), 0), "the Sweeper row")
        x0, y0 = d.center(row)
        # Row 1, column 5 of the 8 x 8 grid is free on the demo's page.
        x1, y1 = g.x + g.width * 9 // 16, g.y + g.height // 16
        if x0 >= pads.queryComponent().getExtents(d._pyatspi.DESKTOP_COORDS).x:
            raise AssertionError("the pad window covers the file tab's row")
        mark = len(d.speech())
        d.xdo("mousemove", "--sync", str(x0), str(y0))
        d.xdo("mousedown", "1")
        # Past the drag distance, then across to the cell in steps, as a hand moves.
        for i in range(1, 21):
            d.xdo("mousemove", "--sync", str(x0 + (x1 - x0) * i // 20), str(y0 + (y1 - y0) * i // 20))
        d.xdo("mouseup", "1")
        d.mouse_away()
        _said_since(d, mark, "Pad gespeichert: Sweeper", "the new pad said")
        page = os.path.join(d.demo, "Launchpad", "Seiten", "demo-jingles.ini")
        d.until(lambda: "[Pad_1_5]" in open(page, encoding="utf-8-sig").read(), "the pad stored at once")
        text = open(page, encoding="utf-8-sig").read()
        section = text[text.index("[Pad_1_5]"):]
        assert "Herkunft=/Jingles/Sweeper.mp3" in section, section
        assert d.kalvora.poll() is None, "the program ended"





# ---- the sweep over every window (tests/e2e/sweep.py) ---------------------

def _open_pads(d, what="the pad window"):
    """The on-air list's first row chosen, the pad window opened by
    Ctrl+Alt+L and its grid said."""
    onair = d.list_by_hint("Sendeliste von RadioBOSS")
    d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
    d.click_row(onair, 0)
    mark = len(d.speech())
    d.key("ctrl+alt+l")
    pads = _pad_window(d, what)
    _said_since(d, mark, "Raster", "the grid described")
    return onair, pads


def _cell_said(d, mark, text, what):
    """A cell of the grid said as the presenter's key reached it."""
    d.until(lambda: any(s.lstrip("+! ").startswith(text) for s in d.speech()[mark:]), what)


# The pad window beside the main window's lists, so that both can be clicked.
_PADS_ASIDE = {"Launchpad": {"Fenster": "760,60,500,500,0", "Startmodus": "Live"}}


def pad_window_quit():
    """With the pad window open, "Beenden" in the main window's file menu
    ("Programm beenden") ends the program within 5 s: the pad window, the
    Launchpad host and the JSON API go with the main window."""
    with Desktop("padquit", ini=_PADS_ASIDE, profile={"Launchpad-An": "1"}) as d:
        onair, pads = _open_pads(d)
        d.click_row(onair, 0)
        d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE), "the main window active")
        d.key("alt+d", "b")
        try:
            code = d.kalvora.wait(timeout=5)
        except Exception:
            raise AssertionError("Kalvora still runs 5 s after \"Programm beenden\" with the pad window open")
        assert code == 0, f"Kalvora ended with code {code}"


def pad_window_sigterm():
    """With the pad window open and holding the keyboard, the desktop's
    SIGTERM ends the program within 5 s."""
    with Desktop("padterm", ini=_PADS_ASIDE, profile={"Launchpad-An": "1"}) as d:
        _open_pads(d)
        code = d.terminate(limit=5)
        assert code == 0, f"Kalvora ended with code {code}"


def pad_edit_after_manage():
    """Edit mode on, "Verwalten" and Escape: the pad window comes back still
    in edit mode, so Enter on a pad chooses it for editing and plays
    nothing on air."""
    with Desktop("padeditmanage", ini=_PADS_ASIDE, profile={"Launchpad-An": "1"}) as d:
        _onair, pads = _open_pads(d)
        edit = d.find("the edit button", lambda n: n.getRoleName() == "push button"
                      and n.name.startswith("Bearbeiten"), root=pads)
        _tab_to(d, edit, "Bearbeiten", pads)
        mark = len(d.speech())
        d.key("space")
        _said_since(d, mark, "Bearbeiten an", "edit mode said")
        manage = d.find("the manage button", lambda n: n.getRoleName() == "push button"
                        and n.name.startswith("Verwalten"), root=pads)
        _tab_to(d, manage, "Verwalten", pads)
        d.key("space")
        dlg = _window_named(d, "Seiten, Sätze und Gruppen", "the management dialog")
        d.until(lambda: dlg.getState().contains(d._pyatspi.STATE_ACTIVE), "the management dialog active")
        d.key("Escape")
        d.until(lambda: not d.showing(dlg), "the management dialog closed")
        pads = _pad_window(d, "the pad window back")
        grid = d.find("the pads' grid", lambda n: n.description.startswith("Raster der Pads"), root=pads)
        d.until(lambda: d.focused(grid), "the grid focused again")
        mark = len(d.speech())
        d.key("Return")
        # Edit mode chooses the pad and says it with its state.
        _cell_said(d, mark, "Station ID, ", "the pad chosen for editing")
        played = [s for s in d.speech()[mark:] if "gestartet" in s or "Live-Ausgang" in s]
        assert not played, f"Enter played a pad: {played}"


def pad_full_screen_keys():
    """Alt+Enter puts the pad window in full screen and back; each time the
    window keeps the keyboard: an arrow key moves through the grid and the
    cell is heard."""
    with Desktop("padfull", ini=_PADS_ASIDE, profile={"Launchpad-An": "1"}) as d:
        _open_pads(d)
        for said, key, cell in (("Vollbild an", "Right", "1/2, Sweeper"), ("Vollbild aus", "Left", "1/1, Station ID")):
            mark = len(d.speech())
            d.key("alt+Return")
            _said_since(d, mark, said, f"'{said}' said")
            mark = len(d.speech())
            d.key(key)
            _cell_said(d, mark, cell, f"{key} heard after '{said}'")


def _onair_first_row(d):
    """The on-air list filled, its first row chosen by keys, as a presenter
    starts without a click (the main window has the keyboard from its first
    second, its on-air list the focus): where every window of the main
    window is opened from, and where the focus must come back."""
    onair = d.list_by_hint("Sendeliste von RadioBOSS")
    rows = d.wait_rows(onair, lambda r: len(r) >= 3 and len(set(r[:2])) == 2, "the on-air list filled")
    d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE), "the main window active without a click")
    d.until(lambda: d.focused(onair), "the on-air list focused at the start")
    d.key("Home")
    d.until(lambda: rows[0] in d.status(), "the first on-air row chosen by Home")
    return onair, rows


def _start_faults(d, onair, rows):
    """What the start said, up to the first row chosen (see sweep.speech_faults)."""
    import sweep

    d.until(lambda: any(rows[0] in x for x in d.speech()), "the chosen first row said")
    return sweep.speech_faults(d.speech_keys(), "Start")


def keys_from_the_start():
    """Right after the start, without a click: the main window has the
    keyboard and its on-air list the focus; Down there says a row, and F10
    says the settings' title "Einstellungen" as they open."""
    import sweep

    with Desktop("startkeys") as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        rows = d.wait_rows(onair, lambda r: len(r) >= 3 and len(set(r[:2])) == 2, "the on-air list filled")
        mark = len(d.speech())
        d.key("Down")
        d.until(lambda: any(r in x for x in d.speech()[mark:] for r in rows), "Down in the on-air list said a row")
        mark = len(d.speech())
        d.key("F10")
        _answer_alert_first(d)
        dlg = _top_window(d, "Einstellungen", "the settings dialog")
        d.until(lambda: any(sweep._strip(x) == "Einstellungen" for x in d.speech()[mark:]),
                'F10 says "Einstellungen"')
        d.key("Escape")
        d.until(lambda: not d.showing(dlg), "the settings closed by Escape")


def _top_window(d, prefix, what):
    """A window of the program on view whose title starts with prefix (not the main window)."""
    return d.until(lambda: next((w for w in d.windows() if d.showing(w) and w.name.startswith(prefix)
                                 and not w.name.startswith("Kalvora")), None), what)


def _before_last_key(d, mark):
    """The speech trace (with its marks of keys) from mark up to the last
    key pressed: what the keys before it said, whole."""
    lines = d.speech_keys(mark)
    marks = [i for i, x in enumerate(lines) if x.startswith(KEY_MARK)]
    return lines[:marks[-1]] if marks else lines


def _back_in_main(d, onair, rows, mark, label):
    """After a window closed: the main window active, its focus (the chosen
    on-air row) announced after what the close did and on the status line,
    and its next key works."""
    import sweep

    problems = []
    try:
        d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE), f"{label}: the main window active again")
        d.until(lambda: any(rows[0] in s for s in d.speech()[mark:]), f"{label}: the returning focus announced")
        d.until(lambda: rows[0] in d.status(), f"{label}: the status line shows the on-air row, not the closed window")
        m = len(d.speech())
        d.key("Down")
        d.until(lambda: any(rows[1] in s for s in d.speech()[m:]), f"{label}: Down after the close speaks the next row")
        problems += sweep.said_after_focus(_before_last_key(d, mark), rows[0], label)
        m = len(d.speech())
        d.key("Up")
        d.until(lambda: any(rows[0] in s for s in d.speech()[m:]), f"{label}: Up speaks the first row again")
    except HarnessError as e:
        problems.append(str(e))
        # The next window starts from the chosen row again.
        d.click_row(onair, 0)
    return problems


def _sweep_one(d, opener, prefix, label, close_names, report, after_open=None):
    """Opens one window by its key(s), walks it, closes it; gives it."""
    import sweep

    since = len(d.speech())
    for k in opener:
        d.key(k)
    if after_open:
        after_open(d)
    win = _top_window(d, prefix, f"{label}: the window")
    if label in PAGED_WINDOWS:
        problems, count = sweep.walk_pages(d, win, label, since=since)
    else:
        problems, count = sweep.walk_window(d, win, label, since=since)
    report.append(f"{label}: {count} controls")
    mark = len(d.speech())
    how = sweep.press_close(d, win, close_names, label)
    try:
        d.until(lambda: not d.showing(win), f"{label}: closed by {how}")
    except HarnessError as e:
        problems.append(str(e))
        d.key("Escape")
    return win, problems, mark


def _answer_alert_first(d):
    """The settings say first that this desktop has no recording device."""
    deadline = time.monotonic() + WAIT_LIMIT
    while time.monotonic() < deadline:
        for w in d.windows():
            if d.showing(w) and w.getRoleName() == "alert":
                d.key("Return")
                d.until(lambda: not d.showing(w), "the recording device's box closed")
                return
            if d.showing(w) and w.getRoleName() == "dialog" and w.name.startswith("Einstellungen"):
                return
        time.sleep(0.05)


# Windows whose every page is walked (Ctrl+Tab from page to page).
PAGED_WINDOWS = {"Einstellungen"}

# The windows of the main window with their keys: (keys, title, label, close buttons, before the window).
MAIN_WINDOWS = [
    (["F1"], "Hilfe", "Hilfe", ["Schließen"], None),
    (["F12"], "Versionsgeschichte", "Versionsgeschichte", ["Schließen"], None),
    (["F10"], "Einstellungen", "Einstellungen", ["Abbrechen"], _answer_alert_first),
    (["F11"], "Serverprofile", "Serverprofile", ["Schließen"], None),
    (["ctrl+w"], "Hörerwünsche", "Hörerwünsche", ["Schließen"], None),
    (["ctrl+n"], "Hörernachrichten", "Hörernachrichten", ["Schließen"], None),
]


def _sweep_main(d, windows):
    onair, rows = _onair_first_row(d)
    problems, report = _start_faults(d, onair, rows), []
    for keys, prefix, label, close, before in windows:
        try:
            _win, p, mark = _sweep_one(d, keys, prefix, label, close, report, before)
            problems += p
            problems += _back_in_main(d, onair, rows, mark, label)
        except HarnessError as e:
            problems.append(f"{label}: {e}")
            _recover_main(d, onair)
    print("sweep: " + "; ".join(report))
    assert not problems, "\n".join(problems)


def sweep_main_windows():
    """The sweep over the windows the main window opens by keys: help,
    version history, settings, server profiles, song requests, listener
    messages (see tests/e2e/sweep.py for what is checked)."""
    with Desktop("sweepmain", profile={"Msg-Folder": "/Messages"}) as d:
        os.makedirs(os.path.join(d.files, "Messages"), exist_ok=True)
        _sweep_main(d, MAIN_WINDOWS)


def song_request_close_returns():
    """The song-request dialog closed by Escape: the main window is active
    again, its on-air row announced, and Down in the on-air list speaks the
    next row."""
    with Desktop("songreqret") as d:
        onair, rows = _onair_first_row(d)
        d.key("ctrl+w")
        win = _top_window(d, "Hörerwünsche", "the song-request dialog")
        lst = d.find("the request list", lambda n: n.getRoleName() == "tree", root=win)
        d.wait_rows(lst, lambda r: len(r) == 2, "the simulator's two requests")
        mark = len(d.speech())
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the dialog closed")
        problems = _back_in_main(d, onair, rows, mark, "Hörerwünsche")
        assert not problems, "\n".join(problems)


def _not_cut_after(d, mark, text, what):
    """text spoken since mark, and nothing after it cut it off (no "!" line)."""
    said = d.until(lambda: (lambda s: s if any(text in x for x in s) else None)(d.speech()[mark:]), what)
    i = max(k for k, x in enumerate(said) if text in x)
    cut = [x for x in d.speech()[mark + i + 1:] if x.startswith("! ")]
    assert not cut, f"{text!r} was cut off by {cut}"


def dialog_outcome_heard():
    """What a closing dialog's answer did is heard whole, the returning focus
    after it: the scheduler's "Neu" pressed with Enter asks from which
    template (the whole question and, by Tab, each button said, no raw line
    break in the box); Escape says "Kein neues Ereignis angelegt" and the
    scheduler's focus after it. The settings saved with Enter on "Speichern"
    say so, and the main window's focus follows."""
    with Desktop("outcome") as d:
        onair, rows = _onair_first_row(d)
        win = _scheduler(d)
        new = d.by_role("push button", "Neu", root=win)
        _tab_to(d, new, "Neu", win)
        mark = len(d.speech())
        d.key("Return")
        box = _alert(d, "the template question")
        assert not any("\r" in t for t in d.texts(box)), d.texts(box)
        _said_since(d, mark, "Abbrechen: kein neues Ereignis", "the whole question said")
        # Its answers match it: Yes starts from the defaults the question names.
        _said_since(d, mark, "mit den Standardwerten beginnen statt mit den Werten der Vorlage? Ja: mit den Standardwerten",
                    "the question asks what Yes does")
        _box_has_focus(d, box)
        heard = set()
        for _ in range(3):
            m = len(d.speech())
            d.key("Tab")
            said = d.until(lambda: d.speech()[m:], "the next button said")
            heard.add(said[-1][2:].replace("&", ""))
        assert {"Ja", "Nein", "Abbrechen"} <= heard, heard
        mark = len(d.speech())
        d.key("Escape")
        d.until(lambda: not d.showing(box), "the question closed")
        _not_cut_after(d, mark, "Kein neues Ereignis angelegt", "the outcome said")
        d.until(lambda: win.getState().contains(d._pyatspi.STATE_ACTIVE), "the scheduler window active again")
        d.until(lambda: len([x for x in d.speech()[mark:] if "Neues Ereignis anlegen" in x]) > 0,
                "the scheduler's focus (Neu) announced again")
        _not_cut_after(d, mark, "Kein neues Ereignis angelegt", "the outcome still whole")
        mark = len(d.speech())
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the scheduler closed")
        problems = _back_in_main(d, onair, rows, mark, "Zeitplaner")
        assert not problems, "\n".join(problems)

        mark = len(d.speech())
        d.key("F10")
        _answer_alert_first(d)
        dlg = _top_window(d, "Einstellungen", "the settings dialog")
        save = d.by_role("push button", "Speichern", root=dlg)
        _tab_to(d, save, "Speichern", dlg)
        mark = len(d.speech())
        d.key("Return")
        d.until(lambda: not d.showing(dlg), "the settings closed by Enter on Speichern")
        _not_cut_after(d, mark, "Einstellungen gespeichert", "the settings saved said")
        d.until(lambda: any(rows[0] in x for x in d.speech()[mark:]), "the main window's focus said")
        _not_cut_after(d, mark, "Einstellungen gespeichert", "the saved settings still whole")
        problems = _back_in_main(d, onair, rows, mark, "Einstellungen")
        assert not problems, "\n".join(problems)


def _sweep_child(d, parent, button, prefix, label, close, problems, report, alert=False, through=None, paged=False,
                 tick=False, also=None):
    """From the window parent: Enter on its button opens a window (a box with
    alert), which is walked (each of its pages with paged; its check boxes
    ticked on the way with tick) and closed; parent then has its focus back,
    said, and its next Tab works. through(d) runs between the key and the
    window (a file chosen on the way); also(d, window) after the walk gives
    more problems."""
    import sweep

    # parent may be a function that finds the opener again (a window that
    # rebuilds itself after its dialog).
    opener = parent if callable(parent) else (lambda: parent)
    parent = opener()
    try:
        # The button itself, not one whose caption goes on with another word ("Neu laden").
        def named(n):
            name = n.name.replace("&", "")
            return name.startswith(button) and not name[len(button):].startswith(" ")

        btn = d.find(f"the button {button}", lambda n: n.getRoleName() == "push button" and named(n), root=parent)
        _tab_to(d, btn, button, parent)
        since = len(d.speech())
        d.key("Return")
        if through:
            through(d)
            since = len(d.speech())
        w = _alert(d, label) if alert else _top_window(d, prefix, f"{label}: the window (Enter on {button})")
        p, count = (sweep.walk_pages if paged else sweep.walk_window)(d, w, label, tick=tick, since=since)
        problems.extend(p)
        report.append(f"{label}: {count} controls")
        if also:
            problems.extend(also(d, w))
        mark = len(d.speech())
        how = sweep.press_close(d, w, close, label)
        d.until(lambda: not d.showing(w), f"{label}: closed by {how}")
        d.until(lambda: sweep.focus_in(d, opener()) is not None, f"{label}: the focus back in its opener")
        d.until(lambda: [x for x in d.speech()[mark:] if x[2:].strip()], f"{label}: the returning focus said")
        back = sweep.focus_in(d, opener())
        was = sweep._ident(d, back)
        d.key("Tab")
        d.until(lambda: (lambda f: f is not None and sweep._ident(d, f) != was)(sweep.focus_in(d, opener())),
                f"{label}: Tab in the opener after the close")
        # The returning focus is said by its hint (else its name).
        focus = (back.description or back.name or "").strip()
        if focus:
            problems.extend(sweep.said_after_focus(_before_last_key(d, mark), focus, label))
    except HarnessError as e:
        problems.append(f"{label}: {e}")
        if os.environ.get("KV_E2E_TRACE"):
            # Said at once: what fails next (the window still open) would hide it.
            print(f"sweep: {label}: {e}", flush=True)


def sweep_nested_windows():
    """The sweep over windows opened from dialogs: the remote file picker
    (the song-request dialog's "Neuer Wunsch"), then back to the dialog and
    to the main window."""
    import sweep

    with Desktop("sweepnested") as d:
        onair, rows = _onair_first_row(d)
        problems, report = [], []
        d.key("ctrl+w")
        win = _top_window(d, "Hörerwünsche", "the song-request dialog")
        lst = d.find("the request list", lambda n: n.getRoleName() == "tree", root=win)
        d.wait_rows(lst, lambda r: len(r) == 2, "the simulator's two requests")
        _sweep_child(d, win, "Neuer Wunsch", "Datei auf dem Server", "Dateiauswahl auf dem Server",
                     ["Abbrechen"], problems, report)
        _closed_by_escape(d, win, onair, rows, problems, report, "Hörerwünsche", "the song-request dialog")


def _scheduler(d):
    """F9 from the on-air list: the scheduler window with the simulator's three events."""
    d.key("F9")
    win = _top_window(d, "Zeitplaner", "the scheduler window")
    events = d.find("the event list", lambda n: n.getRoleName() == "tree"
                    and n.description == "Ereignisse des Zeitplaners", root=win)
    d.wait_rows(events, lambda r: len(r) == 3, "the simulator's three events")
    return win


def _closed_by_escape(d, win, onair, rows, problems, report, label, what):
    """Escape closes the window, the main window has its keys again; the
    sweep's report and its verdict."""
    mark = len(d.speech())
    d.key("Escape")
    d.until(lambda: not d.showing(win), f"{what} closed")
    problems += _back_in_main(d, onair, rows, mark, label)
    print("sweep: " + "; ".join(report))
    assert not problems, "\n".join(problems)


def sweep_scheduler_windows():
    """The sweep over the scheduler's windows: the scheduler (F9), its week
    view and its question for a new event, each opened by Enter on its
    button; each walked, closed, and the scheduler active again with its
    focus said; at last the main window. The event editor has a case of its
    own (sweep_event_editor)."""
    import sweep

    with Desktop("sweepsched") as d:
        onair, rows = _onair_first_row(d)
        problems, report = [], []
        win = _scheduler(d)
        p, count = sweep.walk_window(d, win, "Zeitplaner")
        problems += p
        report.append(f"Zeitplaner: {count} controls")

        _sweep_child(d, win, "Wochenansicht", "Wochenansicht", "Wochenansicht", ["Schließen"], problems, report)
        _sweep_child(d, win, "Neu", "", "Frage Neues Ereignis", ["Abbrechen"], problems, report, alert=True)
        _closed_by_escape(d, win, onair, rows, problems, report, "Zeitplaner", "the scheduler")


def _editor_hour_grid(d, ed):
    """In the event editor: the start by the hour grid (Right on the fixed
    start's radio button) switches on the hour boxes, their buttons and the
    minutes and seconds; the time page is walked again with them."""
    import sweep

    if not _editor_page(d, ed, "Zeit"):
        return ["Ereignis bearbeiten: Ctrl+Tab never reached the page Zeit"]
    fixed = d.find("the fixed start", lambda n: n.getRoleName() == "radio button"
                   and n.description == "Startet zu einer festen Uhrzeit", root=ed)
    _tab_to(d, fixed, "the fixed start", ed)
    mark = len(d.speech())
    d.key("Right")
    _said_since(d, mark, "Startet in den gewählten Stunden", "the hour grid chosen by Right")
    p, count = sweep.walk_window(d, ed, "Ereignis bearbeiten/Zeit, Raster", tick=True)
    print(f"sweep: Ereignis bearbeiten/Zeit, Raster: {count} controls")
    return p


def _editor_page(d, ed, page):
    """Ctrl+Tab in the event editor until page is shown; False when it never is."""
    import sweep

    for _ in range(8):
        was = sweep.chosen_page(d, ed)
        if was == page:
            return True
        d.key("ctrl+Tab")
        d.until(lambda: (lambda c: c and c != was)(sweep.chosen_page(d, ed)), f"the page after {was}")
    return False


# The expiry actions as the combo box offers them, each with what its choice says.
EXPIRY_ACTIONS = [("Deaktivieren", "Deaktivieren"), ("Nicht mehr starten", "Nicht mehr starten"),
                  ("Löschen", "Achtung: Das Ereignis wird nach Ablauf gelöscht.")]


# The controls an expiry action switches on, by their hints: the time, the
# date box, the date and the every-year box.
EXPIRY_CONTROLS = ["Uhrzeit des Ablaufs als hh:mm:ss", "Zu einem bestimmten Datum ablaufen", "Datum des Ablaufs",
                   "An diesem Datum in jedem Jahr ablaufen"]


def _editor_expiry(d, ed):
    """In the event editor: an expiry action chosen by Down on the expiry's
    combo box (each choice said) switches on the expiry's time and its date
    box; the expiry page is walked again with them, its boxes ticked, so
    that the date and the every-year box are walked too."""
    import sweep

    if not _editor_page(d, ed, "Ablauf"):
        return ["Ereignis bearbeiten: Ctrl+Tab never reached the page Ablauf"]
    combo = d.find("the expiry's combo box", lambda n: n.getRoleName() == "combo box"
                   and n.description == "Was nach Ablauf mit dem Ereignis geschieht", root=ed)
    _tab_to(d, combo, "the expiry's combo box", ed)
    problems = []
    for item, said in EXPIRY_ACTIONS:
        mark = len(d.speech())
        d.key("Down")
        try:
            _said_since(d, mark, said, f"Ereignis bearbeiten/Ablauf: {item!r} chosen by Down said")
        except HarnessError as e:
            problems.append(str(e))
    met = []
    p, count = sweep.walk_window(d, ed, "Ereignis bearbeiten/Ablauf, Aktion", tick=True, met=met)
    print(f"sweep: Ereignis bearbeiten/Ablauf, Aktion: {count} controls")
    hints = {hint for _role, _name, hint in met}
    for hint in EXPIRY_CONTROLS:
        if hint not in hints:
            problems.append(f"Ereignis bearbeiten/Ablauf, Aktion: the walk never met the control {hint!r}")
    return problems + p


def sweep_event_editor():
    """The sweep over the scheduler's event editor, every page of it: Enter
    on the scheduler window's "Bearbeiten" opens it on the chosen event, each
    page is reached by Ctrl+Tab and walked, every option ticked on the way so
    that the controls it switches on are walked too, the time page again
    with the start by the hour grid (its 24 hour boxes), and the expiry page
    again with an expiry action chosen by keys (its time, date and every-year
    box); Enter on "Abbrechen" closes it (nothing kept), and the scheduler
    has its focus back, said, and its next key; at last the main window."""
    with Desktop("sweepeditor") as d:
        onair, rows = _onair_first_row(d)
        problems, report = [], []
        win = _scheduler(d)
        _sweep_child(d, win, "Bearbeiten", "Ereignis", "Ereignis bearbeiten", ["Abbrechen"], problems, report,
                     paged=True, tick=True, also=lambda d, ed: _editor_hour_grid(d, ed) + _editor_expiry(d, ed))
        _closed_by_escape(d, win, onair, rows, problems, report, "Zeitplaner", "the scheduler")


def _backup_written(d, win):
    """In the scheduler window: an event switched off and on by "Aktiv oder
    inaktiv" writes a backup; gives its path."""
    import glob

    toggle = d.by_role("push button", "Aktiv oder inaktiv", root=win)
    _tab_to(d, toggle, "Aktiv oder inaktiv", win)
    d.key("Return")
    box = _alert(d, "the outcome's box")
    d.key("Return")
    d.until(lambda: not d.showing(box), "the outcome's box closed")
    return d.until(lambda: glob.glob(os.path.join(d.demo, "Backups", "SchedBackup_*.xml")), "a backup written")[0]


def restore_chooser_files():
    """The scheduler's restore from a backup: in the file chooser (Qt's own),
    Down over the backup files says each file's name in turn, Up the one
    before, Home the first."""
    import shutil

    with Desktop("restorefiles") as d:
        _onair_first_row(d)
        win = _scheduler(d)
        first = _backup_written(d, win)
        folder = os.path.dirname(first)
        for stamp in ("20200101_080000", "20200102_080000"):
            shutil.copy(first, os.path.join(folder, f"SchedBackup_{stamp}.xml"))
        names = sorted((f for f in os.listdir(folder) if f.startswith("SchedBackup_") and f.endswith(".xml")),
                       key=str.lower)
        rest = d.by_role("push button", "Aus Sicherung", root=win)
        _tab_to(d, rest, "Aus Sicherung", win)
        d.key("Return")
        chooser = _top_window(d, "Sicherung des Zeitplaners öffnen", "the file chooser")
        files = d.find("the chooser's file list", lambda n: n.getRoleName() in ("list", "tree", "tree table", "table")
                       and d.showing(n), root=chooser)
        d.wait_rows(files, lambda r: sorted(x for x in r if x) == names, "the backups listed")
        _tab_to(d, files, "the chooser's file list", chooser)
        for key, name in [("Down", n) for n in names] + [("Up", names[-2]), ("Home", names[0])]:
            mark = len(d.speech())
            d.key(key)
            _said_since(d, mark, name, f"{key} in the chooser says {name}")
        d.key("Escape")
        d.until(lambda: not d.showing(chooser), "the file chooser closed")


# What the restore window says of a row's state against the live list.
RESTORE_STATES = ("vorhanden", "fehlt", "unbekannt", "nicht lesbar", "übersprungen")


def restore_live_slow():
    """The restore window opened while RadioBOSS holds back the live list
    (the simulator stalls): the backup's rows are listed and said without a
    state, Down says the row and that the states are still being read; once
    the list comes, the window says the counts in their right forms and the
    row said before again, now with its state."""
    with Desktop("restoreslow") as d:
        _onair_first_row(d)
        win = _scheduler(d)
        backup = os.path.basename(_backup_written(d, win))
        _type_backup_name(d, win, backup)
        d.sim("stall=100000")
        mark = len(d.speech())
        d.key("Return")
        rw = _top_window(d, "Wiederherstellen - " + backup, "the restore window")
        lst = d.find("the backup's list", lambda n: n.getRoleName() == "tree", root=rw)
        rows = d.wait_rows(lst, lambda r: len(r) == 3, "the backup's three events")
        d.until(lambda: d.focused(lst), "the backup's list focused")
        _said_since(d, mark, rows[0], "the first row said")
        m = len(d.speech())
        d.key("Down")
        _said_since(d, m, rows[1], "Down says the next row")
        _said_since(d, m, "wird gelesen", "Down says that the states are being read")
        early = [x for x in d.speech()[mark:] if any(st in x for st in RESTORE_STATES)]
        assert not early, f"a state said before the live list came: {early}"
        m = len(d.speech())
        d.sim("unstall")
        _said_since(d, m, "3 Ereignisse in der Sicherung", "the counts said once the live list came")
        d.until(lambda: [x for x in d.speech()[m:] if rows[1] in x and any(st in x for st in RESTORE_STATES)],
                       "the row said before, said again with its state")
        assert not any("1 fehlen" in x or " 0 fehlen" in x for x in d.speech()[m:]), d.speech()[m:]
        d.key("Escape")
        d.until(lambda: not d.showing(rw), "the restore window closed")


def sweep_restore_windows():
    """The sweep over the scheduler's restore: an event switched off writes
    a backup; "Aus Sicherung" (Enter) opens the file chooser, which is
    walked; Escape cancels, said whole, and the scheduler has its focus
    back. "Aus Sicherung" again, the backup's name typed into the chooser
    and Enter: the restore window itself is walked, Enter on "Schließen"
    closes it, and the scheduler has its focus back, said, and its next
    key; then the main window."""
    import glob

    import sweep

    with Desktop("sweeprestore") as d:
        onair, rows = _onair_first_row(d)
        problems, report = [], []
        win = _scheduler(d)
        toggle = d.by_role("push button", "Aktiv oder inaktiv", root=win)
        _tab_to(d, toggle, "Aktiv oder inaktiv", win)
        d.key("Return")
        box = _alert(d, "the outcome's box")
        d.key("Return")
        d.until(lambda: not d.showing(box), "the outcome's box closed")
        d.until(lambda: glob.glob(os.path.join(d.demo, "Backups", "SchedBackup_*.xml")), "a backup written")
        rest = d.by_role("push button", "Aus Sicherung", root=win)
        _tab_to(d, rest, "Aus Sicherung", win)
        d.key("Return")
        chooser = _top_window(d, "Sicherung des Zeitplaners öffnen", "the file chooser")
        p, count = sweep.walk_window(d, chooser, "Dateiwahl Sicherung")
        problems += p
        report.append(f"Dateiwahl Sicherung: {count} controls")
        mark = len(d.speech())
        d.key("Escape")
        d.until(lambda: not d.showing(chooser), "the file chooser closed")
        try:
            _not_cut_after(d, mark, "Wiederherstellen abgebrochen", "the cancelled restore said")
            d.until(lambda: win.getState().contains(d._pyatspi.STATE_ACTIVE), "the scheduler active again")
            d.until(lambda: [x for x in d.speech()[mark:] if "wiederherstellen" in x], "the scheduler's focus said")
        except (HarnessError, AssertionError) as e:
            problems.append(f"Dateiwahl Sicherung: {e}")

        backup = os.path.basename(glob.glob(os.path.join(d.demo, "Backups", "SchedBackup_*.xml"))[0])

        def choose(d):
            chooser = _top_window(d, "Sicherung des Zeitplaners öffnen", "the file chooser again")
            field = d.find("the chooser's name field", lambda n: n.getRoleName() == "text" and n.name == "Dateiname",
                           root=chooser)
            _tab_to(d, field, "the chooser's name field", chooser)
            d.type(backup)
            d.key("Return")
            d.until(lambda: not d.showing(chooser), "the chooser closed on the backup")

        _sweep_child(d, win, "Aus Sicherung", "Wiederherstellen - " + backup, "Wiederherstellen", ["Schließen"],
                     problems, report, through=choose)
        _closed_by_escape(d, win, onair, rows, problems, report, "Zeitplaner", "the scheduler")


def _focused_list(d):
    return next(iter(d.walk(d.main, lambda n: n.getRoleName() == "tree" and d.focused(n))), None)


def _tags_panel_open(d):
    """A song of the music list pre-listened by keys (Shift+F5, its row,
    Ctrl+P), Ctrl+T opens the tags panel on it and F2 chooses its cue-in
    row. Gives the music list, its rows and the song's row."""
    _onair_first_row(d)
    d.key("shift+F5")
    songs = d.until(lambda: _focused_list(d), "the music list focused by Shift+F5")
    rows = d.wait_rows(songs, lambda r: "Evening.mp3" in r, "the music list filled")
    at = rows.index("Evening.mp3")
    d.key("Home", *(["Down"] * at))
    d.until(lambda: "Evening.mp3" in d.status(), "the song's row chosen by keys")
    mark = len(d.speech())
    d.key("ctrl+p")
    _said_since(d, mark, "Im Player: Demo - Evening", "the song pre-listened (Ctrl+P)")
    mark = len(d.speech())
    d.key("ctrl+t")
    _said_since(d, mark, "Tag-Editor für Demo - Evening geöffnet.", "the panel's opening said")
    d.find("the cue-in row", lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In")
    d.key("F2")
    d.until(lambda: "Cue-In" in d.status(), "the cue-in row chosen by F2")
    return songs, rows, at


def sweep_tags_panel():
    """The sweep over the tags panel, the cue and tag editor in the main
    window: a song of the music list pre-listened by keys (Shift+F5, its
    row, Ctrl+P), Ctrl+T opens the panel on it; F2 and Shift+Enter set its
    cue-in, so that the row's play and delete buttons take part; the main
    window with the panel is walked; Enter on the player's "Tags" button
    asks about the unsaved cue: the question is walked and answered with
    Enter on "Nein"; the panel closes, said; the music list has its focus
    back on the song, said, and its next key speaks the next row."""
    import sweep

    with Desktop("sweeptags") as d:
        problems, report = [], []
        songs, rows, at = _tags_panel_open(d)
        mark = len(d.speech())
        d.key("shift+Return")
        _said_since(d, mark, "Cue-In gesetzt", "the cue-in set by Shift+Enter")
        p, count = sweep.walk_window(d, d.main, "Tag-Editor", limit_steps=150)
        problems += p
        report.append(f"Tag-Editor: {count} controls")
        mark = len(d.speech())
        sweep.press_close(d, d.main, ["Tags"], "Tag-Editor")
        box = _alert(d, "the question about the unsaved cue")
        p, count = sweep.walk_window(d, box, "Frage Tag-Editor")
        problems += p
        report.append(f"Frage Tag-Editor: {count} controls")
        how = sweep.press_close(d, box, ["Nein"], "Frage Tag-Editor")
        try:
            d.until(lambda: not d.walk(d.main, lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In"),
                    f"Tag-Editor: the panel closed by {how}")
            _said_since(d, mark, "Tag-Editor geschlossen.", "Tag-Editor: the panel's closing said")
            d.until(lambda: d.focused(songs), "Tag-Editor: the focus back in the music list")
            d.until(lambda: any("Evening.mp3" in s for s in d.speech()[mark:]), "Tag-Editor: the song's row said again")
            d.until(lambda: "Evening.mp3" in d.status(), "Tag-Editor: the status line shows the song's row")
            _not_cut_after(d, mark, "Tag-Editor geschlossen.", "Tag-Editor: the closing heard whole")
            nxt, key = (rows[at + 1], "Down") if at + 1 < len(rows) else (rows[at - 1], "Up")
            m = len(d.speech())
            d.key(key)
            d.until(lambda: any(nxt in s for s in d.speech()[m:]), f"Tag-Editor: {key} in the music list after the close")
        except (HarnessError, AssertionError) as e:
            problems.append(str(e))
        print("sweep: " + "; ".join(report))
        assert not problems, "\n".join(problems)


def tags_record_cancel_focus():
    """The tags panel opened from the music list with an unsaved cue:
    Ctrl+R asks about the cue first, and Cancel there records nothing and
    turns no page; the panel closed (its question answered "Nein") says so,
    then the music list it came from, which has the keys again: its next
    Down moves in it (not through the source pages)."""
    import sweep

    with Desktop("tagsrecord") as d:
        songs, rows, at = _tags_panel_open(d)
        mark = len(d.speech())
        d.key("shift+Return")
        _said_since(d, mark, "Cue-In gesetzt", "the cue-in set by Shift+Enter")
        mark = len(d.speech())
        d.key("ctrl+r")
        box = _alert(d, "the question about the unsaved cue before recording")
        _box_has_focus(d, box)
        d.key("Escape")
        d.until(lambda: not d.showing(box), "the question closed by Escape")
        _said_since(d, mark, "Keine Aufnahme", "no recording, said")
        d.until(lambda: d.walk(d.main, lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In"),
                "the panel still open")
        mark = len(d.speech())
        d.key("ctrl+t")
        box = _alert(d, "the question about the unsaved cue before closing")
        assert "Vor dem Beenden" not in _box_text(d, box), _box_text(d, box)
        sweep.press_close(d, box, ["Nein"], "the close question")
        d.until(lambda: not d.walk(d.main, lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In"),
                "the panel closed")
        d.until(lambda: d.focused(songs), "the focus back in the music list")
        said = d.until(lambda: (lambda s: s if any("Evening.mp3" in x for x in s) and
                                any("Tag-Editor geschlossen." in x for x in s) else None)(d.speech()[mark:]),
                       "the close and the song's row said")
        closed = max(i for i, x in enumerate(said) if "Tag-Editor geschlossen." in x)
        row = max(i for i, x in enumerate(said) if "Evening.mp3" in x)
        assert closed < row, f"the list's line before the close: {said}"
        assert not any("Sendeliste von RadioBOSS" in x or "Voice-Tracks" in x for x in said[closed:]), said
        nxt, key = (rows[at + 1], "Down") if at + 1 < len(rows) else (rows[at - 1], "Up")
        m = len(d.speech())
        d.key(key)
        d.until(lambda: any(nxt in x for x in d.speech()[m:]), f"{key} in the music list after the close")
        assert d.focused(songs), "the music list lost the focus"
        problems = sweep.said_after_focus(_before_last_key(d, mark), "Evening.mp3", "Tag-Editor")
        problems += sweep.speech_faults(d.speech_keys(mark), "Tag-Editor")
        assert not problems, "\n".join(problems)


def _wave_full_window(d):
    return next((w for w in d.windows() if w.name == "Kalvora - Wellenform" and d.showing(w)), None)


def sweep_wave_full():
    """The sweep over the cue editor's full-screen waveform: the tags panel
    open on a song, its cue-in row chosen (F2); Alt+Enter shows the waveform
    with its tool bar in a window of its own, said, which is walked and
    takes the editor's keys (F2); Esc leaves it, said, and the main window
    is active again with the cue-in row's focus said and its next key
    (Down: the next cue row) heard. Then Alt+Enter there and back: the same
    return."""
    import sweep

    with Desktop("sweepwave") as d:
        problems, report = [], []
        _tags_panel_open(d)
        cue_in = d.find("the cue-in row", lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In")
        d.until(lambda: d.focused(cue_in), "the cue-in row focused")
        for close_key, walk in (("Escape", True), ("alt+Return", False)):
            label = f"Wellenform ({close_key})"
            mark = len(d.speech())
            d.key("alt+Return")
            wave = d.until(lambda: _wave_full_window(d), f"{label}: the full-screen waveform window")
            _said_since(d, mark, "Vollbild an", f"{label}: 'Vollbild an' said")
            if walk:
                p, count = sweep.walk_window(d, wave, "Wellenform")
                problems += p
                report.append(f"Wellenform: {count} controls")
                # The editor's keys work there: F2 says the cue-in row.
                m = len(d.speech())
                d.key("F2")
                try:
                    _said_since(d, m, "Cue-In", f"{label}: F2 in the full-screen window says the cue-in row")
                except HarnessError as e:
                    problems.append(str(e))
            mark = len(d.speech())
            d.key(close_key)
            try:
                d.until(lambda: _wave_full_window(d) is None, f"{label}: the full-screen window gone")
                _said_since(d, mark, "Vollbild aus", f"{label}: 'Vollbild aus' said")
                d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE),
                        f"{label}: the main window active again")
                d.until(lambda: d.focused(cue_in), f"{label}: the focus back on the cue-in row")
                d.until(lambda: any("Cue-In" in s for s in d.speech()[mark:]), f"{label}: the returning focus said")
                _not_cut_after(d, mark, "Vollbild aus", f"{label}: the leave heard whole")
                m = len(d.speech())
                d.key("Down")
                nxt = d.until(lambda: next(iter(d.walk(d.main, lambda n: n.getRoleName() == "radio button"
                                                       and d.focused(n) and n.name != "Cue-In")), None),
                              f"{label}: Down on the cue-in row goes to the next cue row")
                d.until(lambda: any(nxt.name in s for s in d.speech()[m:]), f"{label}: the next cue row said")
                d.key("Up")
                d.until(lambda: d.focused(cue_in), f"{label}: Up back to the cue-in row")
            except (HarnessError, AssertionError) as e:
                problems.append(str(e))
                break
        print("sweep: " + "; ".join(report))
        assert not problems, "\n".join(problems)


def sweep_pad_windows():
    """The sweep over the pad windows: the pad window (Ctrl+Alt+L), its
    settings and its management dialog (Enter on their buttons)."""
    import sweep

    with Desktop("sweeppads", profile={"Launchpad-An": "1"}) as d:
        onair, rows = _onair_first_row(d)
        problems, report = [], []
        d.key("ctrl+alt+l")
        pads = _pad_window(d, "the pad window")
        p, count = sweep.walk_window(d, pads, "Launchpad-Pads")
        problems += p
        report.append(f"Launchpad-Pads: {count} controls")
        for button, prefix in (("Einstellungen", "Launchpad-Einstellungen"), ("Verwalten", "Seiten, Sätze und Gruppen")):
            _sweep_child(d, lambda: _pad_window(d), button, prefix, prefix, ["Abbrechen", "Schließen", "Schliessen"],
                         problems, report)
        mark = len(d.speech())
        pads = _pad_window(d)
        d.key("ctrl+alt+l")
        d.until(lambda: not d.showing(pads), "the pad window closed")
        problems += _back_in_main(d, onair, rows, mark, "Launchpad-Pads")
        print("sweep: " + "; ".join(report))
        assert not problems, "\n".join(problems)


def sweep_wizards():
    """The sweep over the command wizard (an editor row's menu, "insert
    command") and the generator wizard (its Generator button)."""
    import sweep

    with Desktop("sweepwiz") as d:
        problems, report = [], []
        ftp, ed = _open_demo_playlist(d)
        cw = _open_command_wizard(d, ed)
        p, count = sweep.walk_window(d, cw, "Kommando-Assistent")
        problems += p
        report.append(f"Kommando-Assistent: {count} controls")
        _focus_generator_button(d, cw)
        d.key("Return")
        gw = _top_window(d, "Playlist-Generator", "the generator wizard")
        p, count = sweep.walk_window(d, gw, "Playlist-Generator")
        problems += p
        report.append(f"Playlist-Generator: {count} controls")
        mark = len(d.speech())
        how = sweep.press_close(d, gw, ["Abbrechen"], "Playlist-Generator")
        d.until(lambda: not d.showing(gw), f"the generator wizard closed by {how}")
        try:
            d.until(lambda: cw.getState().contains(d._pyatspi.STATE_ACTIVE), "the command wizard active again")
            d.until(lambda: [x for x in d.speech()[mark:] if x[2:].strip()], "the command wizard's focus said")
        except HarnessError as e:
            problems.append(f"Playlist-Generator: {e}")
        mark = len(d.speech())
        how = sweep.press_close(d, cw, ["Abbrechen"], "Kommando-Assistent")
        d.until(lambda: not d.showing(cw), f"the command wizard closed by {how}")
        try:
            d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE), "the main window active again")
            d.until(lambda: any("Morning.mp3" in x for x in d.speech()[mark:]), "the editor's row said again")
            m = len(d.speech())
            d.key("Down")
            d.until(lambda: any("Noon.mp3" in x for x in d.speech()[m:]), "Down in the editor speaks the next row")
        except HarnessError as e:
            problems.append(f"Kommando-Assistent: {e}")
        print("sweep: " + "; ".join(report))
        assert not problems, "\n".join(problems)


def _popup_child(d, win):
    for i in range(win.childCount):
        c = win.getChildAtIndex(i)
        if c is not None and c.getRoleName() == "popup menu" and d.showing(c):
            return c
    return None


def dialog_menus_spoken():
    """Pop-up menus of every window: the song-request dialog's insert menu
    (Enter on a request) stands in the tree as the dialog's child, each item
    said as Down reaches it; the admin menu (Ctrl+Alt+Shift+A) says that it
    opened and is the main window's child; the program menu (Alt+D) says its
    first item whole."""
    with Desktop("menus") as d:
        onair, rows = _onair_first_row(d)
        d.key("ctrl+w")
        win = _top_window(d, "Hörerwünsche", "the song-request dialog")
        lst = d.find("the request list", lambda n: n.getRoleName() == "tree", root=win)
        d.wait_rows(lst, lambda r: len(r) == 2, "the simulator's two requests")
        _tab_to(d, lst, "the request list", win)
        d.key("Return")
        menu = d.until(lambda: _popup_child(d, win), "the insert menu as a child of the dialog")
        names = d.until(lambda: [n.name for n in d.walk(menu, lambda n: n.getRoleName() == "menu item")] or None,
                        "the menu's items")
        for _ in range(2):
            m = len(d.speech())
            d.key("Down")
            said = d.until(lambda: [x for x in d.speech()[m:] if x[2:].strip()], "the next item said")
            assert any(said[-1][2:] in n or n.replace("&", "") in said[-1] for n in names), (said, names)
        d.key("Escape")
        d.until(lambda: _popup_child(d, win) is None, "the menu closed")
        mark = len(d.speech())
        d.key("Escape")
        d.until(lambda: not d.showing(win), "the dialog closed")
        problems = _back_in_main(d, onair, rows, mark, "Hörerwünsche")
        assert not problems, "\n".join(problems)

        m = len(d.speech())
        d.key("ctrl+alt+shift+a")
        d.until(lambda: _popup_child(d, d.main), "the admin menu as a child of the main window")
        _said_since(d, m, "Menü mit", "the admin menu's opening said")
        m = len(d.speech())
        d.key("Down")
        d.until(lambda: [x for x in d.speech()[m:] if x[2:].strip()], "the admin menu's first item said")
        d.key("Escape")
        d.until(lambda: _popup_child(d, d.main) is None, "the admin menu closed")

        # The program menu by Alt+D: its first item is heard whole, nothing
        # said for the list the focus left cuts it off.
        m = len(d.speech())
        d.key("alt+d")
        d.until(lambda: _popup_child(d, d.main), "the Datei menu as a child of the main window")
        d.until(lambda: any("Einstellungen öffnen" in x for x in d.speech()[m:]), "the Datei menu's first item said")
        esc = len(d.speech())
        d.key("Escape")
        d.until(lambda: _popup_child(d, d.main) is None, "the Datei menu closed")
        lines = d.speech()[m:esc]
        i = max(k for k, x in enumerate(lines) if "Einstellungen öffnen" in x)
        cut = [x for x in lines[i + 1:] if x.startswith("! ")]
        assert not cut, f"the Datei menu's first item was cut off by {cut}"


def sweep_admin_windows():
    """The sweep over the admin tools' windows on a demo with a track
    database: the admin menu (Ctrl+Alt+Shift+A) runs the orphan search, its
    question box is walked and answered with Enter on Ja; the review window
    is walked and closed; the main window has its keys again."""
    import sweep

    tracks = [(1, "E:\\Admin\\t1.mp3", "1"), (2, "E:\\Admin\\gone.mp3", "1")]
    with Desktop("sweepadmin", tracks=tracks) as d:
        os.makedirs(os.path.join(d.files, "Admin"), exist_ok=True)
        with open(os.path.join(d.files, "Admin", "t1.mp3"), "wb") as f:
            f.write(b"x")
        onair, rows = _onair_first_row(d)
        problems, report = [], []
        d.key("ctrl+alt+shift+a")
        d.choose_in_menu("deren Datei auf dem Dateiserver fehlt")
        box = _alert(d, "the question whether to mark")
        p, count = sweep.walk_window(d, box, "Frage Markieren")
        problems += p
        report.append(f"Frage Markieren: {count} controls")
        mark = len(d.speech())
        sweep.press_close(d, box, ["Ja"], "Frage Markieren")
        _said_since(d, mark, "als ungültig markiert", "the marking said")
        # While the tool runs the main window keeps its focus description
        # out of the tool's announcements: it is active again, unsaid.
        d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE), "the main window active again")
        _admin_menu(d, "erneut prüfen", lambda: _review_window(d))
        win = _window_named(d, "Verwaiste Titel", "the review window")
        lst = d.find("the review's list", lambda n: n.getRoleName() == "tree", root=win)
        d.wait_rows(lst, lambda r: r == ["gone.mp3"], "the marked track listed")
        p, count = sweep.walk_window(d, win, "Verwaiste Titel")
        problems += p
        report.append(f"Verwaiste Titel: {count} controls")
        sweep.press_close(d, win, [], "Verwaiste Titel")
        d.until(lambda: not d.showing(win), "the review window closed")
        # The tool lets its last text be heard before the main window speaks
        # its focus again: the presenter's Down works once it has.
        try:
            d.until(lambda: d.main.getState().contains(d._pyatspi.STATE_ACTIVE), "the main window active again")
            for _ in range(20):
                m = len(d.speech())
                d.key("Down")
                try:
                    d.until(lambda: any(rows[1] in x for x in d.speech()[m:]), "", limit=2)
                    break
                except HarnessError:
                    d.key("Up")
            else:
                raise HarnessError("Down after the review window never spoke the next row")
        except HarnessError as e:
            problems.append(f"Verwaiste Titel: {e}")
        print("sweep: " + "; ".join(report))
        assert not problems, "\n".join(problems)


def _sound_streams(d):
    """How many streams the program plays on the rig's sound server."""
    import subprocess

    r = subprocess.run(["pactl", "list", "sink-inputs"], capture_output=True, text=True, timeout=WAIT_LIMIT,
                       env={**os.environ, "PULSE_SERVER": d.env["PULSE_SERVER"]})
    return len(re.findall(rf'application\.process\.id = "{d.pid}"', r.stdout))


def start_with_sound():
    """With the test rig's sound server (null sinks) and the voice guide on,
    ten starts in a row: each shows its window, plays on the sound server,
    speaks, and ends on SIGTERM. At the start the voice's output and the main
    output are opened by two threads at once."""
    with Desktop("soundstart", sound=True) as d:
        for i in range(10):
            # The first start may have spoken before the case looks.
            mark = len(d.speech()) if i else 0
            if i:
                d.restart()
            what = f"start {i + 1}"
            d.list_by_hint("Sendeliste von RadioBOSS")
            d.until(lambda: d.speech()[mark:], f"{what}: the voice guide speaks")
            d.until(lambda: _sound_streams(d) > 0, f"{what}: the program plays on the sound server")
            rc = d.terminate()
            assert rc == 0, f"{what}: ended with code {rc}"


start_with_sound.needs_sound = True


def _key_says(d, key, *texts):
    """A key, and each text said after it (whole, or a part of a line)."""
    mark = len(d.speech())
    d.key(key)
    for t in texts:
        _said_since(d, mark, t, f"{key} says {t!r}")


def _clock(d):
    """The main window's clock (hh:mm:ss)."""
    return d.find("the clock", lambda n: n.getRoleName() == "label" and re.fullmatch(r"\d\d:\d\d:\d\d", n.name or ""),
                  root=d.main)


def _clock_runs(d, clock, what):
    """The window's thread is free: the clock shows another second soon."""
    shown = clock.name
    d.until(lambda: clock.name != shown, f"{what}: the main window's clock goes on", limit=5)


def _free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _np_title(port, title, password):
    """A title sent to the now-playing listener as an encoder's metadata
    update; the connection, open until the listener answers."""
    auth = base64.b64encode(f"source:{password}".encode()).decode()
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall((f"GET /admin/metadata?mode=updinfo&song={urllib.parse.quote(title)} HTTP/1.0\r\n"
               f"Authorization: Basic {auth}\r\n\r\n").encode())
    return s


def _np_answer(s):
    """What the listener answered, up to its close."""
    got = b""
    with s:
        while True:
            part = s.recv(4096)
            if not part:
                return got.decode("utf-8", "replace")
            got += part


def nowplaying_stalled_save():
    """The now-playing listener on, RadioBOSS silent, a title on its way to
    it: F10, Enter on "Speichern" starts the listener anew without holding the
    window's thread (the harness fails a stall over 1.5 s), and the new
    listener takes the next title."""
    port = _free_port()
    with Desktop("npstall", profile={"NP-ON": "1", "NP-Port": str(port), "NP-Pass": "hackme"}) as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        d.sim("clear")
        d.sim("stall=100000")
        waiting = _np_title(port, "Wartet auf RadioBOSS", "hackme")
        d.until(lambda: "setcasttitle" in d.sim("requests"), "the title on its way to the silent RadioBOSS")
        d.key("F10")
        box = d.dialog()
        if box.getRoleName() == "alert":
            # No recording device on this desktop: the dialog says so first.
            d.key("Return")
            box = d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "dialog" and d.showing(w)), None),
                          "the settings dialog")
        assert box.name == "Einstellungen", box.name
        save = d.by_role("push button", "Speichern", root=box)
        _tab_to(d, save, "Speichern", box)
        d.key("Return")
        d.no_dialog()
        d.sim("unstall")
        waiting.close()
        answer = _np_answer(_np_title(port, "Danach", "hackme"))
        assert "<return>1</return>" in answer, answer
        d.until(lambda: "Danach" in d.sim("casttitles"), "the next title at RadioBOSS")


def stalled_playout_windows():
    """RadioBOSS stops answering: the week view, the generator wizard, the
    tags panel (Ctrl+T) and its save (Ctrl+S) each open or start at once,
    say what they wait for and leave the main window's clock running; Escape
    (Ctrl+T for the panel) leaves each. Answering again, each loads. No
    stall of the window's thread over 1.5 s on the way (the harness)."""
    with Desktop("bossstall") as d:
        onair, rows = _onair_first_row(d)
        clock = _clock(d)

        # The week view, from the scheduler window.
        def week(stalled):
            mark = len(d.speech())
            d.key("F9")
            win = _window_named(d, "Zeitplaner", "the scheduler window")
            btn = d.by_role("push button", "Wochenansicht", root=win)
            _tab_to(d, btn, "Wochenansicht", win)
            d.key("space")
            wk = _window_named(d, "Wochenansicht", "the week view")
            if stalled:
                _said_since(d, mark, "Warte auf RadioBOSS: Ereignisse werden gelesen", "the week view says it waits")
                _clock_runs(d, clock, "the week view waiting")
                assert not any("keine Starts" in x for x in d.speech()[mark:]), d.speech()[mark:]
            else:
                _said_since(d, mark, "21 Starts in dieser Woche", "the week listed")
            d.key("Escape")
            d.until(lambda: not d.showing(wk), "the week view closed by Escape")
            d.key("Escape")
            d.until(lambda: not d.showing(win), "the scheduler closed by Escape")

        d.sim("stall=100000")
        week(True)
        d.sim("unstall")
        week(False)

        # The generator wizard, from the command wizard on a playlist row.
        ftp, ed = _open_demo_playlist(d)
        cw = _open_command_wizard(d, ed)
        _focus_generator_button(d, cw)
        for stalled in (True, False):
            if stalled:
                d.sim("stall=100000")
            mark = len(d.speech())
            d.key("space")
            gw = _top_window(d, "Playlist-Generator", "the generator wizard")
            if stalled:
                _said_since(d, mark, "Warte auf RadioBOSS: Presets werden gelesen", "the wizard says it waits")
                _clock_runs(d, clock, "the generator wizard waiting")
            else:
                _said_since(d, mark, "Presets gelesen: 3", "the presets came")
            d.key("Escape")
            d.until(lambda: not d.showing(gw), "the generator wizard closed by Escape")
            if stalled:
                d.sim("unstall")
        d.key("Escape")
        d.until(lambda: not d.showing(cw), "the command wizard closed")

        # The tags panel of the song in the player, and its save: the
        # playout system knows the song's tags.
        q = urllib.parse.urlencode({"user": "demo", "pass": "demo", "action": "writetag",
                                    "fn": "E:\\Music\\Evening.mp3", "data": '<File Artist="Demo" Title="Evening" Level="0" ' + " ".join(
                                        f'{a}="-1"' for a in ("MixStart", "FadeIn", "Start", "Intro", "HookIn",
                                                              "HookOut", "Mix", "Outro", "FadeOut", "End")) + " />"})
        with urllib.request.urlopen(f"http://127.0.0.1:{d.sim_port}/?{q}", timeout=10) as r:
            assert r.read().decode().strip() == "OK"
        d.click(d.by_role("page tab", "Dateien"))
        rows = d.wait_rows(ftp, lambda r: ".." in r, "the file tab in /Playlists")
        d.click_row(ftp, rows.index(".."), double=True)
        rows = d.wait_rows(ftp, lambda r: "Music" in r, "the file tab back at the demo's root")
        d.click_row(ftp, rows.index("Music"), double=True)
        rows = d.wait_rows(ftp, lambda r: "Evening.mp3" in r, "the folder Music opened")
        mark = len(d.speech())
        d.click_row(ftp, rows.index("Evening.mp3"), double=True)
        _said_since(d, mark, "Im Player: Demo - Evening", "the song in the player")
        d.sim("stall=100000")
        _key_says(d, "ctrl+t", "Tag-Editor für Demo - Evening geöffnet.", "Cue-Punkte und Tags werden gelesen")
        _clock_runs(d, clock, "the tags panel loading")
        _key_says(d, "ctrl+t", "Tag-Editor geschlossen.")
        d.sim("unstall")
        _key_says(d, "ctrl+t", "Cue-Punkte und Tags vom Playout-System geladen")
        d.find("the cue-in row", lambda n: n.getRoleName() == "radio button" and n.name == "Cue-In")
        _key_says(d, "F2", "Cue-In")
        d.key("End")
        _key_says(d, "shift+Return", "Cue-In")
        d.sim("stall=100000")
        mark = len(d.speech())
        _key_says(d, "ctrl+s", "Cue-Punkte und Tags werden gespeichert")
        _clock_runs(d, clock, "the tags panel saving")
        d.sim("unstall")
        _said_since(d, mark, "Cue-Punkte gespeichert.", "the save done")
        _key_says(d, "ctrl+t", "Tag-Editor geschlossen.")
        d.no_dialog()
        assert d.kalvora.poll() is None, "the program ended"


# The windows swept with a peer stalled, with what each says it waits for
# (None: it waits for nothing of that peer): (keys, title, label, before, waits).
STALLED_WINDOWS = [
    (["F1"], "Hilfe", "Hilfe", None, None),
    (["F12"], "Versionsgeschichte", "Versionsgeschichte", None, None),
    (["F10"], "Einstellungen", "Einstellungen", _answer_alert_first, None),
    (["F11"], "Serverprofile", "Serverprofile", None, None),
    (["ctrl+n"], "Hörernachrichten", "Hörernachrichten", None, None),
]
def _request_load_failed(d):
    """The song requests' load given up with RadioBOSS silent: its box (the
    window's own report of a failed load) comes when the request's time
    ends, and is answered before the window is walked."""
    box = _alert(d, "the failed load's box")
    assert "Wunschliste" in _box_text(d, box), _box_text(d, box)
    d.key("Return")
    d.until(lambda: not d.showing(box), "the failed load's box closed")


STALLED_PLAYOUT_WINDOWS = STALLED_WINDOWS + [
    (["ctrl+w"], "Hörerwünsche", "Hörerwünsche", None, "RadioBOSS", _request_load_failed),
    (["F9"], "Zeitplaner", "Zeitplaner", None, "Warte auf RadioBOSS"),
]


def _sweep_stalled(d, windows, peer):
    """Each window opened by its keys with the peer stalled, walked, left by
    Escape; where it waits, it says so. The harness fails the case when the
    window's thread was held over 1.5 s on the way."""
    import sweep

    onair, rows = _onair_first_row(d)
    peer.hold()
    problems, report = [], []
    for keys, prefix, label, before, waits, *settle in windows:
        label = f"{label} ({peer.name})"
        try:
            since = len(d.speech())
            for k in keys:
                d.key(k)
            if before:
                before(d)
            win = _top_window(d, prefix, f"{label}: the window")
            if waits:
                try:
                    d.until(lambda: any(waits in x for x in d.speech()[since:]), f"{label}: says what it waits for")
                except HarnessError as e:
                    problems.append(str(e))
            for then in settle:
                then(d)
            p, count = (sweep.walk_pages if prefix in PAGED_WINDOWS else sweep.walk_window)(d, win, label, since=since)
            problems += p
            report.append(f"{label}: {count} controls")
            mark = len(d.speech())
            d.key("Escape")
            try:
                d.until(lambda: not d.showing(win), f"{label}: left by Escape")
            except HarnessError as e:
                problems.append(str(e))
                continue
            problems += _back_in_main(d, onair, rows, mark, label)
        except HarnessError as e:
            problems.append(f"{label}: {e}")
            _recover_main(d, onair)
    peer.release()
    print("sweep: " + "; ".join(report))
    assert not problems, "\n".join(problems)


class _SimStall:
    """The playout simulator as a peer that stalls."""
    name = "RadioBOSS stalled"

    def __init__(self, d):
        self.d = d

    def hold(self):
        # The playback poll notes the silence once, whenever its request
        # times out: a line said then, in the middle of a window's walk or
        # right after its close, is the window's own in no way. The walk
        # starts once it was said.
        since = len(self.d.speech())
        self.d.sim("stall=100000")
        self.d.until(lambda: any("Keine Verbindung zu RadioBOSS" in x for x in self.d.speech()[since:]),
                     "the silence of RadioBOSS noted by the playback poll", limit=90)

    def release(self):
        self.d.sim("unstall")


def sweep_stalled_playout():
    """The sweep over the main window's windows and the scheduler with
    RadioBOSS stalled: each opens at once, is walked, says what it waits
    for, and Escape leaves it; the window's thread is never held over 1.5 s."""
    with Desktop("sweepbossstall", profile={"Msg-Folder": "/Messages"}) as d:
        os.makedirs(os.path.join(d.files, "Messages"), exist_ok=True)
        _sweep_stalled(d, STALLED_PLAYOUT_WINDOWS, _SimStall(d))


class _RelayStall:
    """The file server behind a relay that stops passing anything on."""
    name = "file server stalled"

    def __init__(self, relay):
        self.relay = relay

    def hold(self):
        self.relay.hold()

    def release(self):
        self.relay.release()


def sweep_stalled_file_server():
    """The same sweep with the file server (the rig's FTP server) stalled
    behind a relay that stops passing anything on."""
    with Desktop("sweepftpstall", profile={"Msg-Folder": "/Messages"}, ftp=True) as d:
        os.makedirs(os.path.join(d.files, "Messages"), exist_ok=True)
        os.chmod(os.path.join(d.files, "Messages"), 0o777)
        _file_tab(d)  # the file tab lists the server's folders: the session stands
        d.click(d.by_role("page tab", "Sendeliste"))
        _sweep_stalled(d, STALLED_WINDOWS, _RelayStall(d.ftp_relay))


sweep_stalled_file_server.needs_ftp = True


def file_server_stalled_from_start():
    """The file server takes the connection and says nothing from before the
    main session stands: the window comes, the file tab says that it
    connects; let through, the tab lists the demo's folders. Stalled again,
    a playlist opened from the file tab says what it waits for and comes
    into the editor once the server answers. The window's thread is never
    held over the harness's limit."""
    with Desktop("ftpstallstart", ftp_held=True) as d:
        d.click(d.by_role("page tab", "Dateien"))
        d.until(lambda: any("Verbinde mit dem Dateiserver" in x for x in d.speech()), "that it connects said")
        d.ftp_relay.release()
        ftp, rows = _file_tab(d)
        d.click_row(ftp, rows.index("Playlists"), double=True)
        rows = d.wait_rows(ftp, lambda r: r == ["..", "Demo.m3u8"], "the folder Playlists opened (.., Demo.m3u8)")
        d.ftp_relay.hold()
        d.click_row(ftp, rows.index("Demo.m3u8"), double=True)
        d.until(lambda: any("Warte auf den Dateiserver" in x and "wird geladen" in x for x in d.speech()),
                "that the playlist is waited for said")
        d.ftp_relay.release()
        ed = d.list_by_hint("Wiedergabeliste bearbeiten")
        d.wait_rows(ed, lambda r: r == ["Morning.mp3", "Noon.mp3", "Evening.mp3"], "Demo.m3u8 in the editor")


file_server_stalled_from_start.needs_ftp = True


# ---- a voice track holds everything said between its start and its stop ----

def _moment(d, first, pred, what):
    """The program's moment (wall clock, s) of the first trace line since
    line first that pred accepts."""
    def probe():
        for at, x in d._trace_timed()[first:]:
            if at is not None and pred(x):
                return at / 1000.0
        return None
    return d.until(probe, what)


def _key_moment(d, first, what):
    """The moment the last key or click since line first came in."""
    def probe():
        marks = [at for at, x in d._trace_timed()[first:] if at is not None and x.startswith(KEY_MARK)]
        return marks[-1] / 1000.0 if marks else None
    return d.until(probe, what)


def _newest_take(d, since):
    """The newest WAV take written since the wall-clock moment since: in the
    voice-track folder or, not uploaded, in the pending folder."""
    found = []
    for folder, pattern in ((os.path.join(d.files, "VoiceTracks"), r"VT - .*\.wav$"),
                            (os.path.join(d.demo, "PendingTakes"), r"kvx_rec_.*\.wav$")):
        if os.path.isdir(folder):
            for n in os.listdir(folder):
                p = os.path.join(folder, n)
                if not re.match(pattern, n):
                    continue
                try:
                    # a pending take goes once its upload lands, between the
                    # listing and this look at it
                    when = os.path.getmtime(p)
                except FileNotFoundError:
                    continue
                if when >= since - 1:
                    found.append((when, p))
    assert found, "no take was written"
    return max(found)[1]


def voice_track_whole():
    """Tone steps (a new frequency every quarter second) play into the
    recording input; Ctrl+R records them and the recording stops at a known
    moment: by Space, by closing the program's window (Yes to its question:
    the take's upload is waited for; No: closed at once) and by SIGTERM. Each take ends with the tone that played at the stop
    (within 100 ms of it, and at most 60 ms before a key) and begins between Ctrl+R
    and "Aufnahme läuft" (within 100 ms),
    as the moments stamped in the speech trace and a reference recording of
    the same signal tell."""
    import tonesteps

    with tonesteps.ToneSteps(uuid.uuid4().hex[:8]) as tone, \
            Desktop("voicewhole", sound=True,
                    ini={"Init": {"VoiceGuide": "1", "VoiceEnabled": "1", "VoiceOut": "Desktop",
                                  "Audioausgabe": "Desktop", "Audioquelle": tone.input_name, "Encoding": "2"}}) as d:
        tone.play()
        for i, way in enumerate(("Space", "close", "close at once", "SIGTERM")):
            if i:
                if d.kalvora.poll() is None:
                    assert d.terminate() == 0, f"{way}: the earlier start did not end well"
                d.restart()
            d.list_by_hint("Sendeliste von RadioBOSS")
            if i:
                # What an earlier end left pending goes up first.
                pending = os.path.join(d.demo, "PendingTakes")
                d.until(lambda: not (os.path.isdir(pending) and
                                     [n for n in os.listdir(pending) if n.startswith("kvx_rec_")]),
                        f"{way}: the takes left by the earlier end uploaded")
            first = len(d._trace_timed())
            began = time.time()
            d.key("ctrl+r")
            pressed = _key_moment(d, first, f"{way}: Ctrl+R came in")
            running = _moment(d, first, lambda x: "Aufnahme läuft" in x, f"{way}: \"Aufnahme läuft\" said")
            start_span = (tone.frame_at(pressed), tone.frame_at(running))
            # A second and a half recorded, then the stop well inside a step.
            target = tone.mid_step_after(start_span[1] + 1.5 * tonesteps.RATE)
            if way.startswith("close"):
                d.key("alt+d", "b")  # Datei, Beenden
                box = _alert(d, f"{way}: the question about the recording")
                # Yes waits for the take's upload, No closes at once.
                answer = _yes_button(d, box) if way == "close" else d.find(
                    "the box's No button",
                    lambda n: n.getRoleName() == "push button" and n.name.replace("&", "") in ("Nein", "No"), root=box)
                tone.wait_until_frame(target, f"{way}: the moment of the stop")
                mark = len(d._trace_timed())
                d.click(answer)
                stop = _key_moment(d, mark, f"{way}: the answer came in")
                d.kalvora.wait(timeout=WAIT_LIMIT)
                assert d.kalvora.returncode == 0, f"{way}: ended with code {d.kalvora.returncode}"
            elif way == "SIGTERM":
                tone.wait_until_frame(target, f"{way}: the moment of the stop")
                stop = time.time()
                code = d.terminate()
                assert code == 0, f"{way}: ended with code {code}"
            else:
                tone.wait_until_frame(target, f"{way}: the moment of the stop")
                mark = len(d._trace_timed())
                d.key("space")
                stop = _key_moment(d, mark, f"{way}: Space came in")
                _moment(d, mark, lambda x: "hochgeladen" in x, f"{way}: the take uploaded")
            take = tonesteps.read_wav_mono(_newest_take(d, began))
            # A key stops the recording in its own handler: nothing before it
            # is missing (a signal comes in through the event loop a moment
            # later, and a close after its question).
            tone.judge(take, tone.frame_at(stop), start_span, way, lost_s=0.1 if way == "SIGTERM" else 0.06)


voice_track_whole.needs_sound = True


CASES = {f.__name__: f for f in (popup_menu_tree, file_tab_playlist, onair_delete_question, settings_voice_speed, close_unsaved_cancel,
                                 onair_insert_outcome, unnamed_playlist_save,
                                 screen_reader_view, scheduler_window, song_requests, _by_hint,
                                 _spoken_after, generator_wizard, player_bar, orphan_review,
                                 pad_dialogs, tags_editor, waveform_full_screen, harness_limits,
                                 limit_exit, limit_nowindow, limit_widget, pad_window, first_start,
                                 pad_from_file_tab, sweep_main_windows, song_request_close_returns,
                                 dialog_outcome_heard, sweep_scheduler_windows, sweep_pad_windows, sweep_wizards,
                                 dialog_menus_spoken, sweep_nested_windows,
                                 sweep_admin_windows, sweep_restore_windows, sweep_event_editor,
                                 sweep_tags_panel, sweep_wave_full, pad_window_quit, pad_window_sigterm, pad_edit_after_manage,
                                 pad_full_screen_keys, scheduler_stalled, restore_unanswered_add, restore_close_while_running,
                                 refused_save_reopens_editor, keys_from_the_start, generator_preset_first_down,
                                 restore_chooser_files, start_with_sound,
                                 stalled_playout_windows, nowplaying_stalled_save, sweep_stalled_playout, sweep_stalled_file_server,
                                 file_server_stalled_from_start,
                                 tags_record_cancel_focus, restore_live_slow, voice_track_whole)}


# ---- the program's one end: SIGTERM whatever runs or stands open -----------

def _ends_cleanly(d, limit=10, fresh=True):
    """SIGTERM as a log-out sends it: the program ends within limit seconds
    with code 0, without spinning meanwhile, and (fresh: on a demo that has
    not ended before) with its window's settings written at the end."""
    if fresh:
        assert "Width" not in d.read_ini("Kalvora.ini").get("Start", {}), "the window's place was written before the end"
    code, took, cpu = d.terminate_measured(limit)
    assert code == 0, f"Kalvora ended with code {code}"
    # A loop that spins takes a whole core for as long as the end lasts.
    assert cpu < 0.6 * took + 1.0, f"the end took {cpu:.1f} s of CPU in {took:.1f} s: a busy loop"
    if fresh:
        assert "Width" in d.read_ini("Kalvora.ini").get("Start", {}), "the settings were not written at the end"
    return took


def sigterm_restore_all():
    """SIGTERM during Restore all, the playout system answering slowly: the
    restore ends after the event in hand, its window closes, and the program
    ends within 10 s with code 0, its settings written. The end is quiet:
    the event list is not read again as the windows go, and nothing is said
    after the last words."""
    with Desktop("termrestore") as d:
        _win, rw = _restore_after_delete(d)
        d.sim("delay=1500")
        _restore_all(d, rw)
        d.until(lambda: any("Wiederherstellen 1 von 3" in x for x in d.speech()), "the first event in hand")
        mark = len(d.speech())
        _ends_cleanly(d)
        said = d.speech()[mark:]
        assert not any("Ereignisse werden gelesen" in s for s in said), f"read again during the end: {said}"
        last = [i for i, s in enumerate(said) if "Kalvora wird beendet." in s]
        assert not last or last[-1] == len(said) - 1, f"said after the last words: {said}"


def _lock_tracks(d):
    """Another client holds the track table locked (the database busy): a
    write to it waits. Gives the client; ending it frees the table."""
    import subprocess

    sql = f"LOCK TABLES tracks2 WRITE; SELECT 'locked'; SELECT SLEEP({int(WAIT_LIMIT * 3)});"
    p = subprocess.Popen(["mariadb", "--no-defaults", "-S", os.environ["KV_MYSQL_SOCK"], "-uroot", "-N", "-B", "-n",
                          d.db.name, "-e", sql], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = p.stdout.readline().strip()
    if line != "locked":
        p.kill()
        raise HarnessError(f"the track table could not be locked ({line!r})")
    return p


def sigterm_orphan_write():
    """SIGTERM while the review window deletes tracks and the database holds
    the write: the window stops after the block in hand and closes when the
    write has come back; the program ends within 10 s with code 0."""
    tracks = [(i, f"E:\\Admin\\gone{i}.mp3", "0") for i in range(1, 4)]
    with Desktop("termorphan", tracks=tracks) as d:
        onair = d.list_by_hint("Sendeliste von RadioBOSS")
        d.wait_rows(onair, lambda r: len(r) >= 1, "the on-air list filled")
        d.click_row(onair, 0)
        _admin_menu(d, "erneut prüfen", lambda: _review_window(d))
        win = _window_named(d, "Verwaiste Titel", "the review window")
        lst = d.find("the review's list", lambda n: n.getRoleName() == "tree"
                     and n.description == "Markierte Titel; Leertaste kreuzt an oder ab", root=win)
        d.wait_rows(lst, lambda r: len(r) == 3, "the three marked tracks listed")
        all_btn = d.by_role("push button", "Alle ankreuzen", root=win)
        _tab_to(d, all_btn, "Alle ankreuzen", win)
        d.key("space")
        delete = d.by_role("push button", "Endgültig löschen", root=win)
        _tab_to(d, delete, "Endgültig löschen", win)
        d.key("space")
        box = _alert(d, "the warning before deleting")
        _tab_to(d, _yes_button(d, box), "Ja", box)
        lock = _lock_tracks(d)
        try:
            d.key("space")
            d.until(lambda: d.db.query("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                       "WHERE STATE LIKE 'Waiting for table%'") != [["0"]],
                    "the delete waiting for the table")
            # The table is free again a moment after the signal: the write in
            # hand comes back, and the window closes after it.
            import threading

            threading.Timer(1.0, lock.kill).start()
            _ends_cleanly(d)
        finally:
            lock.kill()
            lock.wait()


def _kept_copy(d, suffix):
    """The text of the copy an end kept (in the program's folder "Kopien")
    whose name ends with suffix; None when there is none."""
    kept = os.path.join(d.demo, "Kopien")
    for name in sorted(os.listdir(kept)) if os.path.isdir(kept) else []:
        if name.endswith(suffix):
            with open(os.path.join(kept, name), encoding="utf-8", errors="replace") as f:
                return f.read()
    return None


def _next_start_names_kept(d, said, offered, opened=None):
    """The next start names the kept copy briefly (its kind and name, never
    the folder's path); a copy its editor opens is offered by a question:
    Enter opens it (opened(d, mark) goes on from there), Escape declines it:
    it stays and is offered again at the next start."""
    mark = len(d.speech())
    d.restart()
    if offered:
        _said_since(d, mark, f"Eine Kopie liegt bereit: {said}. Im Editor öffnen?", "the copy named and offered")
        box = d.dialog()
        assert f"Eine Kopie liegt bereit: {said}." in _box_text(d, box), _box_text(d, box)
        if opened:
            d.key("Return")
            opened(d, mark)
        else:
            d.key("Escape")
            _said_since(d, mark, "wird beim nächsten Start wieder angeboten", "the copy declined and kept for the next start")
    else:
        _said_since(d, mark, f"Im Ordner Kopien liegt: {said}.", "the copy named at the next start")
    assert not any(d.demo in s for s in d.speech()[mark:]), f"the folder's path said: {d.speech()[mark:]}"


def _text_copy_opened(d, mark):
    """The text editor opens on the file with the copy's text as an edit not
    saved yet; Ctrl+S writes it over the file, and the copy goes to "Kopien/alt"."""
    ed = _top_window(d, "Bearbeiten: Notes.txt", "the text editor on the copy")
    memo = d.find("the editor's text", lambda n: n.getRoleName() == "text", root=ed)
    d.until(lambda: "Erste Zeile und mehr" in memo.queryText().getText(0, -1), "the copy's text in the editor")
    _said_since(d, mark, "Die Kopie ist im Editor geöffnet und noch nicht gespeichert.", "the copy said to be open")
    d.key("ctrl+s")
    _said_since(d, mark, "Die Kopie liegt jetzt im Ordner Kopien/alt.", "the copy saved and put aside")
    with open(os.path.join(d.files, "Notes.txt"), encoding="utf-8-sig") as f:
        assert "Erste Zeile und mehr" in f.read(), "the copy's text is not on the server"
    assert _kept_copy(d, "Notes.txt") is None, "the copy is still offered"
    assert any(n.endswith("Notes.txt") for n in os.listdir(os.path.join(d.demo, "Kopien", "alt")))


def sigterm_unsaved_editor():
    """SIGTERM while the text editor holds an unsaved change: nobody is
    there to answer, so nothing is asked; the program ends within 10 s with
    code 0, the text kept as a copy in the program's folder; the next start
    names it (not the folder's path) and offers it, Enter opens it in the
    text editor holding the text, and Ctrl+S saves it there."""
    with Desktop("termeditor") as d:
        with open(os.path.join(d.files, "Notes.txt"), "w", encoding="utf-8") as f:
            f.write("Erste Zeile\n")
        ftp, rows = _file_tab(d)
        rows = d.wait_rows(ftp, lambda r: "Notes.txt" in r, "Notes.txt in the file tab")
        d.click_row(ftp, rows.index("Notes.txt"), double=True)
        _top_window(d, "Bearbeiten: Notes.txt", "the text editor")
        d.key("End")
        d.type(" und mehr")
        mark = len(d.speech())
        _ends_cleanly(d)
        assert not any("Änderungen speichern?" in s for s in d.speech()[mark:]), f"asked: {d.speech()[mark:]}"
        kept = _kept_copy(d, "Notes.txt")
        assert kept is not None and "Erste Zeile und mehr" in kept, f"the copy: {kept!r}"
        with open(os.path.join(d.files, "Notes.txt"), encoding="utf-8") as f:
            assert f.read() == "Erste Zeile\n", "the file on the server changed without a yes"
        _next_start_names_kept(d, "Text Notes.txt", True, _text_copy_opened)


def sigterm_question_open():
    """The presenter's close asks about the unsaved playlist; SIGTERM comes
    while the question is open: it is closed unanswered, the program ends
    within 10 s with code 0, the edit (made before) kept as a copy, and the
    next start names it."""
    with Desktop("termquestion") as d:
        ftp, ed = _open_demo_playlist(d)
        _move_first_down(d, ed)
        d.key("alt+d", "b")  # Datei, Beenden
        box = d.dialog()
        assert "Demo.m3u8 wurde geändert" in _box_text(d, box), _box_text(d, box)
        _ends_cleanly(d)
        kept = _kept_copy(d, "Demo.m3u8")
        assert kept is not None and kept.index("Noon.mp3") < kept.index("Morning.mp3"), f"the copy: {kept!r}"
        _next_start_names_kept(d, "Playlist Demo.m3u8", True)


def sigterm_full_screen():
    """SIGTERM with the cue editor's waveform in full screen (a window of
    its own): the program ends within 10 s with code 0."""
    with Desktop("termfull") as d:
        _cue_editor_on_evening(d)
        d.key("alt+Return")
        d.until(lambda: _full_wave_window(d), "the full-screen waveform window")
        _ends_cleanly(d)


def sigterm_event_editor():
    """SIGTERM while the event editor holds a changed name: nothing is asked,
    the program ends within 10 s with code 0, the event as edited kept as a
    copy in the program's folder, and the next start names it; the playout
    system's event stays as it was."""
    with Desktop("termevent") as d:
        _onair_first_row(d)
        win = _scheduler(d)
        edit = d.by_role("push button", "Bearbeiten", root=win)
        _tab_to(d, edit, "Bearbeiten", win)
        d.key("Return")
        ed = _top_window(d, "Ereignis bearbeiten", "the event editor")
        name = d.find("the name field", lambda n: n.getRoleName() == "text"
                      and n.description == "Name des Ereignisses", root=ed)
        _tab_to(d, name, "the name field", ed)
        d.key("ctrl+a")
        d.type("News am Abend")
        d.until(lambda: name.queryText().getText(0, -1) == "News am Abend", "the new name typed")
        mark = len(d.speech())
        _ends_cleanly(d)
        assert not any("Änderungen am Ereignis verwerfen" in s for s in d.speech()[mark:]), f"asked: {d.speech()[mark:]}"
        kept = _kept_copy(d, ".xml")
        assert kept is not None and "News am Abend" in kept, f"the copy: {kept!r}"
        assert _sim_count(d, "News am Abend") == 0
        _next_start_names_kept(d, "Zeitplan-Ereignis News am Abend", True)


def sigterm_unsaved_cue():
    """A cue set in the cue editor and not saved, then SIGTERM: nothing is
    asked, the program ends within 10 s with code 0, and the copy in the
    program's folder names the track's file and holds the cue where it was
    said to be set; the next start names it and offers it."""
    with Desktop("termcue") as d:
        _cue_editor_on_evening(d)
        mark = len(d.speech())
        d.key("F3")
        _said_since(d, mark, "Intro", "the intro row chosen by F3")
        mark = len(d.speech())
        d.key("shift+Return")
        _said_since(d, mark, "Intro gesetzt bei", "the intro set by Shift+Enter")
        said = next(s for s in d.speech()[mark:] if "Intro gesetzt bei" in s)
        secs = re.search(r"Intro gesetzt bei (\d+(?:,\d+)?) Sekunde", said)
        assert secs, f"no position said: {said!r}"
        mark = len(d.speech())
        _ends_cleanly(d)
        assert not any("gespeichert werden" in s or "speichern?" in s for s in d.speech()[mark:]), \
            f"asked: {d.speech()[mark:]}"
        kept = _kept_copy(d, "Evening.mp3-Cues.txt")
        assert kept is not None, f"no copy of the cue edit: {os.listdir(os.path.join(d.demo, 'Kopien')) if os.path.isdir(os.path.join(d.demo, 'Kopien')) else None}"
        assert "\nfile=/Music/Evening.mp3\n" in kept, f"the copy does not name the track: {kept!r}"
        intro = re.search(r"^cue\.intro=(-?\d+)$", kept, re.M)
        assert intro, f"no intro in the copy: {kept!r}"
        want = round(float(secs.group(1).replace(",", ".")) * 1000)
        assert abs(int(intro.group(1)) - want) <= 10, f"the copy's intro {intro.group(1)} ms, said {secs.group(1)} s"
        _next_start_names_kept(d, "Cue-Punkte, Pegel und Tags von Evening.mp3", True)


def sigterm_then_open_editor():
    """SIGTERM, then a double-click on a text file in the file tab within
    100 ms (a presenter's click that meets the log-out): no window opens
    once the end has begun, and the program ends within 10 s with code 0."""
    import signal

    with Desktop("termopen") as d:
        with open(os.path.join(d.files, "Notes.txt"), "w", encoding="utf-8") as f:
            f.write("Erste Zeile\n")
        ftp, rows = _file_tab(d)
        rows = d.wait_rows(ftp, lambda r: "Notes.txt" in r, "Notes.txt in the file tab")
        cell = d.until(lambda: ftp.queryTable().getAccessibleAt(rows.index("Notes.txt"), 0), "the row of Notes.txt")
        x, y = d.center(cell)
        d.xdo("mousemove", "--sync", str(x), str(y))
        for delay in (0.05, 0.1):
            start = time.monotonic()
            d.kalvora.send_signal(signal.SIGTERM)
            time.sleep(delay)
            d.xdo("click", "--repeat", "2", "--delay", "40", "1")
            while True:
                pid, status, _usage = os.wait4(d.pid, os.WNOHANG)
                if pid == d.pid:
                    break
                assert time.monotonic() - start < 10, \
                    f"Kalvora did not end within 10 s of SIGTERM with a double-click {delay * 1000:.0f} ms after it"
                time.sleep(0.05)
            code = os.waitstatus_to_exitcode(status)
            d.kalvora.returncode = code
            assert code == 0, f"Kalvora ended with code {code}"
            if delay < 0.1:
                d.restart()
                ftp, rows = _file_tab(d)
                rows = d.wait_rows(ftp, lambda r: "Notes.txt" in r, "Notes.txt in the file tab")
                cell = d.until(lambda: ftp.queryTable().getAccessibleAt(rows.index("Notes.txt"), 0), "the row of Notes.txt")
                x, y = d.center(cell)
                d.xdo("mousemove", "--sync", str(x), str(y))


def _open_child(d, parent, button, prefix, alert=False):
    """Enter on parent's button opens a window (a box with alert); gives it."""
    btn = d.find(f"the button {button}", lambda n: n.getRoleName() == "push button"
                 and n.name.replace("&", "") == button, root=parent)
    _tab_to(d, btn, button, parent)
    d.key("Return")
    return _alert(d, button) if alert else _top_window(d, prefix, f"the window of {button}")


def _open_scheduler_child(button, prefix, alert=False):
    return lambda d: _open_child(d, _scheduler(d), button, prefix, alert)


def _open_request_picker(d):
    d.key("ctrl+w")
    win = _top_window(d, "Hörerwünsche", "the song-request dialog")
    lst = d.find("the request list", lambda n: n.getRoleName() == "tree", root=win)
    d.wait_rows(lst, lambda r: len(r) == 2, "the simulator's two requests")
    return _open_child(d, win, "Neuer Wunsch", "Datei auf dem Server")


def _open_main_window(keys, prefix, before):
    def open_it(d):
        for k in keys:
            d.key(k)
        if before:
            before(d)
        return _top_window(d, prefix, f"the window {prefix}")
    return open_it


# The sweep's windows, each with how it is opened from the on-air list.
SIGTERM_WINDOWS = [(label, _open_main_window(keys, prefix, before)) for keys, prefix, label, _c, before in MAIN_WINDOWS] + [
    ("Zeitplaner", _scheduler),
    ("Wochenansicht", _open_scheduler_child("Wochenansicht", "Wochenansicht")),
    ("Frage Neues Ereignis", _open_scheduler_child("Neu", "", alert=True)),
    ("Ereignis bearbeiten", _open_scheduler_child("Bearbeiten", "Ereignis")),
    ("Dateiauswahl auf dem Server", _open_request_picker),
    ("Pad-Fenster", lambda d: _open_pads(d)[1]),
]


def sweep_sigterm_windows():
    """With each window of the sweep open (opened by its keys from the
    on-air list), SIGTERM ends the program within 10 s with code 0; the
    program is started again for the next window."""
    problems, report = [], []
    with Desktop("termwindows", ini=_PADS_ASIDE, profile={"Launchpad-An": "1", "Msg-Folder": "/Messages"}) as d:
        os.makedirs(os.path.join(d.files, "Messages"), exist_ok=True)
        for i, (label, open_it) in enumerate(SIGTERM_WINDOWS):
            if i > 0:
                d.restart()
            try:
                _onair_first_row(d)
                open_it(d)
                took = _ends_cleanly(d, fresh=i == 0)
                report.append(f"{label}: {took:.1f} s")
            except (HarnessError, AssertionError) as e:
                problems.append(f"{label}: {e}")
                if d.kalvora.poll() is None:
                    d.kalvora.kill()
                    d.kalvora.wait()
        print("sigterm: " + "; ".join(report))
        assert not problems, "\n".join(problems)


sigterm_orphan_write.needs_track_db = True

CASES.update({f.__name__: f for f in (sigterm_restore_all, sigterm_orphan_write, sigterm_unsaved_editor,
                                      sigterm_question_open, sigterm_full_screen, sigterm_event_editor,
                                      sigterm_unsaved_cue, sigterm_then_open_editor, sweep_sigterm_windows)})


def _other_hand(d, query):
    """A request to RadioBOSS from another hand (a studio, a scheduler
    event): straight to the simulator, as the program's are."""
    url = f"http://127.0.0.1:{d.sim_port}/?user=demo&pass=demo&{query}"
    with urllib.request.urlopen(url, timeout=10) as r:
        body = r.read().decode("utf-8", "replace")
    assert not body.startswith("Error"), f"the simulator refused {query}: {body}"


def _sim_insert(d, pos, filename):
    _other_hand(d, "action=inserttrack&pos=%d&filename=%s" % (pos, urllib.parse.quote(filename)))


def _f5_rows(d, onair, check, what):
    """F5 in the on-air list and its own read said (the rows counted)."""
    mark = len(d.speech())
    d.key("F5")
    _said_since(d, mark, "Sendeliste gelesen", "the read of F5 said")
    return d.wait_rows(onair, check, what)


def cue_mark_chosen_entry():
    """The cue mark is the entry chosen: marked on the second of two
    entries of one file, another hand puts a title in above it, F5, and
    Ctrl+Alt+Enter starts that entry, not the first one of its file."""
    with Desktop("cuemark") as d:
        onair, rows = _onair_first_row(d)
        station = "D:\\Jingles\\Station ID.mp3"
        _sim_insert(d, 4, station)
        rows = _f5_rows(d, onair, lambda r: r.count("Station ID.mp3") == 2, "Station ID twice in the on-air list")
        assert rows.index("Station ID.mp3") == 1 and rows[3] == "Station ID.mp3", rows
        # The automatic mark stands after the playing title (row 2); two steps down: row 4.
        mark = len(d.speech())
        d.key("ctrl+alt+Down", "ctrl+alt+Down")
        _said_since(d, mark, "4, Station ID vorgemerkt", "the mark on the second Station ID")
        _sim_insert(d, 2, "D:\\Music\\Pop\\Sunny Days - Summer.mp3")
        rows = _f5_rows(d, onair, lambda r: len(r) == 9, "the title put in above shown")
        assert rows[4] == "Station ID.mp3", rows
        mark = len(d.speech())
        d.key("ctrl+alt+Return")
        _said_since(d, mark, "Station ID.mp3 an Position 5 gestartet", "the start of the marked entry said")
        assert d.sim("lastcommand") == "play 5", d.sim("lastcommand")


def cue_mark_moved_past():
    """The cue mark on the second of two entries of one file; the presenter
    moves the first one down past it by its row menu (the list reads the
    same afterwards): Ctrl+Alt+Enter starts the marked entry where the move
    took it, not the other one now on its row."""
    with Desktop("cuemove") as d:
        onair, rows = _onair_first_row(d)
        _sim_insert(d, 3, "D:\\Jingles\\Station ID.mp3")
        rows = _f5_rows(d, onair, lambda r: r.count("Station ID.mp3") == 2, "Station ID twice in the on-air list")
        assert rows[1] == "Station ID.mp3" and rows[2] == "Station ID.mp3", rows
        # The automatic mark stands after the playing title (row 2); one step down: row 3.
        mark = len(d.speech())
        d.key("ctrl+alt+Down")
        _said_since(d, mark, "3, Station ID vorgemerkt", "the mark on the second Station ID")
        d.key("Home", "Down")
        d.until(lambda: ": 2, " in d.status(), "row 2 chosen")
        d.key("Menu")
        d.until(lambda: _popup_child(d, d.main), "the row's menu")
        mark = len(d.speech())
        d.choose_in_menu("eine Zeile nach unten schieben")
        _said_since(d, mark, "von Position 2 nach 3 verschoben", "the move said")
        mark = len(d.speech())
        d.key("ctrl+alt+Return")
        _said_since(d, mark, "Station ID.mp3 an Position 2 gestartet", "the start of the marked entry said")
        assert d.sim("lastcommand") == "play 2", d.sim("lastcommand")


def onair_other_hand_start():
    """Another hand (a studio, a scheduler event) starts an earlier title
    while a later one plays; F5 reads the list with the playing position of
    the same moment: the rows after the new playing title are said as still
    to come at once, not as played until the next poll."""
    with Desktop("otherstart") as d:
        onair, rows = _onair_first_row(d)
        _other_hand(d, "cmd=" + urllib.parse.quote("play 6"))
        _f5_rows(d, onair, lambda r: len(r) == 7, "the on-air list read again")
        d.key("Home")
        for _ in range(5):
            d.key("Down")
        d.until(lambda: "Läuft gerade: 6" in d.status(), "row 6 said as playing")
        _other_hand(d, "cmd=" + urllib.parse.quote("play 2"))
        _f5_rows(d, onair, lambda r: len(r) == 7, "the on-air list read again")
        d.key("Home", "Down")
        d.until(lambda: "Läuft gerade: 2" in d.status(), "row 2 said as playing")
        for row in (3, 4, 6, 7):
            d.key("Down")
            if row == 6:
                d.key("Down")  # row 5 is a command
            d.until(lambda: f": {row}, " in d.status(), f"row {row} chosen")
            assert "Gespielt" not in d.status() and "Läuft gerade" not in d.status(), d.status()


def onair_insert_after_ended_title():
    """An insert after the playing title, chosen while it played; RadioBOSS
    holds its answers and the title ends meanwhile: once it answers, nothing
    is put after the played title (it would never air), and that is said."""
    with Desktop("insertended") as d:
        onair, rows = _onair_first_row(d)
        playing = rows[0]
        d.click_row(onair, 0)
        d.until(lambda: playing in d.status(), "the playing row chosen")
        _music_row_menu(d, "Morning.mp3")
        held = d.sim_playlist().count("Morning.mp3")
        d.sim("stall=100000")
        mark = len(d.speech())
        d.choose_in_menu(f"Morning.mp3 nach {playing} einfügen")
        _said_since(d, mark, "warte auf RadioBOSS", "the waiting said")
        d.sim("advance=204000")  # the title ends while the request waits
        d.sim("unstall")
        _said_since(d, mark, f"Gespielt: {playing}", "the played title said: nothing put after it")
        said = d.speech()[mark:]
        assert not any("eingefügt" in s and "nichts eingefügt" not in s for s in said), said
        assert d.sim_playlist().count("Morning.mp3") == held, "an entry went in after the played title"


def _sim_files(d):
    """The simulator's list, each row's file in order."""
    return re.findall(r'FILENAME="([^"]*)"', d.sim_playlist())


def _other_hand_after_the_changes_read(d):
    """Another hand puts a title first as soon as the program's change has
    read the list for its request (RadioBOSS answers in 3 s): the request
    comes after it."""
    d.until(lambda: "action=getplaylist2" in d.sim("requests"), "the change's read of the list")
    _sim_insert(d, 1, "D:\\Music\\Other Hand.mp3")


def onair_words_from_list_read():
    """RadioBOSS answers in 3 s and another hand puts a title in between the
    read of a change and its request: a move by the row menu and an insert
    after a row are said as the list read after the answer shows them (where
    the entry stands, and that the list changed meanwhile), never as the
    place chosen; each matches the simulator's list afterwards."""
    with Desktop("onairwords") as d:
        onair, rows = _onair_first_row(d)
        assert rows[1] == "Station ID.mp3", rows
        d.key("Down")
        d.until(lambda: ": 2, " in d.status(), "row 2 chosen")
        d.key("Menu")
        d.until(lambda: _popup_child(d, d.main), "the row's menu")
        d.sim("delay=3000")
        d.sim("clear")
        mark = len(d.speech())
        d.choose_in_menu("eine Zeile nach unten schieben")
        _other_hand_after_the_changes_read(d)
        _said_since(d, mark, "inzwischen geändert", "the move said from the list read after it")
        d.sim("delay=0")
        files = _sim_files(d)
        at = files.index("D:\\Jingles\\Station ID.mp3") + 1
        said = [s for s in d.speech()[mark:] if "inzwischen geändert" in s]
        assert f"„Station ID.mp3“ steht jetzt an Position {at}" in said[0], (said, files)
        assert not any("verschoben" in s for s in d.speech()[mark:]), d.speech()[mark:]

        # An entry still to come (the title put first moved the playing one down).
        rivets = "The Rivets - Über den Dächern.mp3"
        rows = _f5_rows(d, onair, lambda r: len(r) == len(files), "the on-air list read again")
        d.click_row(onair, rows.index(rivets))
        d.until(lambda: rivets in d.status(), "The Rivets chosen")
        _music_row_menu(d, "Morning.mp3")
        d.sim("delay=3000")
        d.sim("clear")
        mark = len(d.speech())
        d.choose_in_menu(f"Morning.mp3 nach {rivets} einfügen")
        _other_hand_after_the_changes_read(d)
        _said_since(d, mark, "inzwischen geändert", "the insert said from the list read after it")
        d.sim("delay=0")
        files = _sim_files(d)
        morning = [i for i, f in enumerate(files) if f.endswith("\\Morning.mp3")]
        assert len(morning) == 1, files
        said = [s for s in d.speech()[mark:] if "inzwischen geändert" in s]
        assert f"„Morning.mp3“ steht jetzt an Position {morning[0] + 1}" in said[0], (said, files)
        assert not files[morning[0] - 1].endswith(rivets), files
        assert not any("eingefügt" in s for s in d.speech()[mark:]), d.speech()[mark:]


def onair_mark_place_told():
    """The marked entry (the second of two of one file) deleted by another
    hand, then F5: the mark's drop is said with its true reason and, in the
    same line, where the automatic mark stands now; Ctrl+Alt+Enter starts
    that entry and says its position."""
    with Desktop("markplace") as d:
        onair, rows = _onair_first_row(d)
        _sim_insert(d, 4, "D:\\Jingles\\Station ID.mp3")
        rows = _f5_rows(d, onair, lambda r: r.count("Station ID.mp3") == 2, "Station ID twice in the on-air list")
        assert rows[1] == "Station ID.mp3" and rows[3] == "Station ID.mp3", rows
        mark = len(d.speech())
        d.key("ctrl+alt+Down", "ctrl+alt+Down")
        _said_since(d, mark, "4, Station ID vorgemerkt", "the mark on the second Station ID")
        _other_hand(d, "action=delete&pos=4")
        mark = len(d.speech())
        _f5_rows(d, onair, lambda r: r.count("Station ID.mp3") == 1, "the marked entry gone from the list")
        _said_since(d, mark, "Vormerkung entfällt, der Titel ist nicht mehr in der Liste; jetzt vorgemerkt: 2, Station ID",
                    "the drop said with its reason and the mark's place")
        mark = len(d.speech())
        d.key("ctrl+alt+Return")
        _said_since(d, mark, "Station ID.mp3 an Position 2 gestartet", "the start said with its position")
        assert d.sim("lastcommand") == "play 2", d.sim("lastcommand")


def onair_row_after_read_delete():
    """A row clicked as soon as F5's read is said stays chosen: Delete right
    after asks for it; so it does on the command row after the playing title."""
    with Desktop("rowafterread") as d:
        onair, rows = _onair_first_row(d)
        for row in (3, 4):  # Mila & Co, then the stop command
            name = rows[row]
            mark = len(d.speech())
            d.key("F5")
            _said_since(d, mark, "Sendeliste gelesen", "the read of F5 said")
            d.click_row(onair, row)
            d.key("Delete")
            box = d.dialog()
            assert name in _box_text(d, box), _box_text(d, box)
            d.key("Escape")
            d.no_dialog()
            assert "action=delete" not in d.sim("requests"), "Escape deleted the entry"


CASES.update({f.__name__: f for f in (cue_mark_chosen_entry, cue_mark_moved_past, onair_other_hand_start,
                                      onair_insert_after_ended_title, onair_words_from_list_read,
                                      onair_mark_place_told, onair_row_after_read_delete)})
