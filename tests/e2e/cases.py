"""The presenter's paths through the real program, one function per case.

Each case starts its own desktop (kvdesk.Desktop) from a fresh demo program
folder and checks what a presenter would see and hear: list rows, boxes and
the status line over the accessibility bus, speech in the speech trace, and
the files and the playout simulator behind them.
"""

import os
import re
import time

from kvdesk import Desktop, HarnessError, WAIT_LIMIT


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
    def now():
        f = d.walk(root, lambda n: d.focused(n))
        return (f[0].getRoleName(), f[0].name, f[0].description) if f else None

    for _ in range(limit_steps):
        if d.focused(node):
            return
        was = now()
        d.key("Tab")
        d.until(lambda: now() != was, f"the focus moved on by Tab towards {what}")
    if not d.focused(node):
        raise HarnessError(f"Tab never reached {what}")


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
    d.until(lambda: d.status() == "Ordner /Playlists", "the new folder in the status line")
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
        d.until(lambda: d.status() == "Ordner /", "the root in the status line")
        assert any(s.endswith("Ordner /") for s in d.speech()), d.speech()[-5:]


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
    running."""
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
        # The preset changed with the playlist: its question comes next;
        # Escape is Cancel there.
        box = d.until(lambda: next((w for w in d.windows() if w.getRoleName() == "alert" and d.showing(w)
                                    and "Preset" in _box_text(d, w)), None), "the preset's question")
        _box_has_focus(d, box)
        d.key("Escape")
        d.no_dialog()
        assert d.kalvora.poll() is None, "the program ended after Cancel"
        # Still running and answering: the editor is there with its rows.
        d.wait_rows(ed, lambda r: r == ["Noon.mp3", "Morning.mp3", "Evening.mp3"], "the editor after Cancel")
        assert d.main.name.startswith("Kalvora"), d.main.name
        assert d.kalvora.poll() is None, "the program ended after Cancel"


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


def limit_exit():
    with Desktop("limit-exit", program="/bin/false"):
        pass


def limit_nowindow():
    with Desktop("limit-nowindow", program="/bin/sleep", args=["600"]):
        pass


def limit_widget():
    with Desktop("limit-widget") as d:
        d.by_role("push button", "Gibt es nicht", limit=2)


CASES = {f.__name__: f for f in (file_tab_playlist, onair_delete_question, settings_voice_speed,
                                 close_unsaved_cancel, harness_limits, limit_exit, limit_nowindow, limit_widget)}
