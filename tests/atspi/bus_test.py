#!/usr/bin/python3
"""The program as a screen reader meets it on the AT-SPI bus, through AT-SPI
alone: the astable calculator opened from the main window, the worked
example's requirements typed in, the step buttons pressed, every result read
by its name and its text and heard through the events a screen reader gets;
every text query of a box answered; every control of every window
named.

Run by run.sh inside a private D-Bus session and under a virtual X server:
bus_test.py KORVANT WORKED_EXAMPLE.ks
"""

import os
import shlex
import signal
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# The astable window's controls by their object names in the worked example,
# and what a screen reader calls them.
NAMES = {
    "Edit1": "Амплитуда положительного выходного импульса Uк1и, В",
    "Edit2": "Длительность импульса tи1, мкс",
    "Edit5": "Период следования импульсов Т, мкс",
    "Edit6": "Сопротивление нагрузки Rн, Ом",
    "Edit7": "Максимальная температура окружающей среды tокр, С",
    "Edit8": "Примем Ек, В",
    "Edit9": "Коэффициент насыщения транзисторов (в пределах 2 - 3)",
    "Edit10": "Максимально допустимый импульсный ток коллектора, А",
    "Edit11": "Обратный ток коллектора, мкА",
    "Edit12": "Коэффициент передачи тока (минимальное значение)",
    "Edit13": "Граничная частота, МГц",
    "Edit14": "Максимальная температура коллекторного перехода, С",
    "Edit15": "Примем Rк, Ом",
    "Edit16": "Примем Rб, Ом",
    "Button1": "Шаг 1", "Button2": "Шаг 2", "Button3": "Шаг 3", "Button4": "Шаг 4",
    "Button5": "Шаг 5", "Button6": "Шаг 6", "Button7": "Шаг 7", "Button9": "Шаг 8",
    "Label10": "Скважность импульса Q",
    "Label12": "Граничная частота коэфф. передачи тока транзисторов f21б, не менее",
    "Label14": "Напряжение источника питания Ек",
    "Label17": "Максимально допустимое напряжение коллектор-база транзисторов не менее",
    "Label20": "Коэффициент передачи тока h21э транзисторов, не менее",
    "Label29": "Ток коллектора насыщения Iкнас, не более",
    "Label30": "Сопротивления резисторов Rк, не менее",
    "Label32": "также Rк",
    "Label35": "Сопротивление резисторов Rб",
    "Label39": "Обратный ток коллектора при температуре tmax",
    "Label42": "можно не учитывать. Х",
    "Label44": "Ёмкость конденсатора С1",
    "Label46": "Ёмкость конденсатора С2",
    "Label49": "tф1 = tф2",
    "Label51": "tc1",
    "Label53": "tc2",
}

CALCULATORS = {
    "Автоколебательный мультивибратор": "Схема автоколебательного мультивибратора",
    "Автоколебательный мультивибратор с управляемым смещением":
        "Схема автоколебательного мультивибратора с управляемым смещением",
    "Ждущий мультивибратор": "Схема ждущего мультивибратора",
    "Ждущий мультивибратор с эмиттерным повторителем": "Схема ждущего мультивибратора с эмиттерным повторителем",
}

# Roles of the controls a user meets; each must have a name.
NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_IMAGE,
    pyatspi.ROLE_LINK, pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_PAGE_TAB,
}

# How long to wait for what is expected: long, for a loaded machine. A call to a
# frozen program fails after PATIENCE seconds, as AT-SPI's timeout is set to it.
PATIENCE = 120.0

failures = []
events = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, flush=True)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def pump(seconds):
    """Lets events arrive for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def settle(node):
    """Takes in every event the program sent before now: the answer to a call
    (here where a control lies) comes after them."""
    node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, seconds=PATIENCE):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = what()
        except GLib.Error:
            found = None
        if found:
            return found
        pump(0.1)
    return None


def on_event(event):
    try:
        source = event.source
        events.append({
            "type": event.type,
            "path": source.path if source else "",
            "role": source.getRole() if source else None,
            "name": source.name if source else "",
            "detail1": event.detail1,
            "data": event.any_data if isinstance(event.any_data, str) else "",
        })
    except GLib.Error:
        pass


def descendants(node, depth=0):
    if node is None or depth > 30:
        return
    yield node
    try:
        count = node.childCount
    except GLib.Error:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except GLib.Error:
            continue
        yield from descendants(child, depth + 1)


def find(node, role, name):
    for d in descendants(node):
        try:
            if d.getRole() == role and d.name == name:
                return d
        except GLib.Error:
            continue
    return None


def the_app(process):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app and app.get_process_id() == process.pid:
                return app
        except GLib.Error:
            continue
    return None


def window(app, title):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w and w.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW) and w.name.strip() == title:
            return w
    return None


def dialogs(app):
    return [app.getChildAtIndex(i) for i in range(app.childCount)
            if app.getChildAtIndex(i).getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)]


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            return action.doAction(i)
    return action.doAction(0)


def script_steps(path):
    """The astable window's part of the worked example: (command, words)."""
    steps, current = [], None
    with open(path, encoding="utf-8") as script:
        for line in script:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            words = shlex.split(line)
            if words[0] == "show":
                current = words[1]
                continue
            if current == "Form2":
                steps.append(words)
    return steps


def type_into(box, text):
    box.queryEditableText().setTextContents(text)
    check(wait_for(lambda: box.queryText().getText(0, -1) == text), "box «%s» holds %r after typing %r"
          % (box.name, box.queryText().getText(0, -1), text))


def run_worked_example(app, form, script):
    steps = script_steps(script)
    i = 0
    announced = 0
    while i < len(steps):
        words = steps[i]
        i += 1
        if words[0] == "set":
            box = find(form, pyatspi.ROLE_TEXT, NAMES[words[1]]) or find(form, pyatspi.ROLE_ENTRY, NAMES[words[1]])
            if check(box is not None, "no box named «%s» (%s)" % (NAMES[words[1]], words[1])):
                type_into(box, words[2])
            continue
        if words[0] != "click":
            continue
        button = find(form, pyatspi.ROLE_PUSH_BUTTON, NAMES[words[1]])
        if not check(button is not None, "no button «%s»" % NAMES[words[1]]):
            continue
        check(button.description, "«%s» has no description" % button.name)
        expected = []
        while i < len(steps) and steps[i][0] == "expect":
            if steps[i][1] not in ("no-error", "working"):  # a result label's text
                expected.append((steps[i][1], steps[i][2]))
            i += 1
        del events[:]
        press(button)
        notice = wait_for(lambda: [e for e in events if e["role"] == pyatspi.ROLE_NOTIFICATION
                                   and e["type"] == "object:state-changed:showing" and e["detail1"] == 1])
        settle(button)
        check(not dialogs(app), "«%s» opened a message box" % button.name)
        if not check(notice, "«%s»: no notification was shown" % button.name):
            continue
        announced += 1
        check(len(notice) == 1, "«%s»: %d notifications" % (button.name, len(notice)))
        spoken = notice[-1]["name"]
        print("heard after «%s»: %s" % (button.name, spoken), flush=True)
        check(spoken.startswith(button.name + ": "), "the notice «%s» does not start with the step" % spoken)
        for label, text in expected:
            heard = "%s: %s" % (NAMES[label], text)
            result = find(form, pyatspi.ROLE_LABEL, heard)
            check(result is not None, "«%s»: no result named «%s»" % (button.name, heard))
            check(heard in spoken, "«%s»: the notice lacks «%s»" % (button.name, heard))
            if result is None:
                continue
            # Its events, then any that came with them.
            wait_for(lambda: [e for e in events if e["path"] == result.path and e["type"] == "object:text-changed:insert"])
            settle(result)
            check(result.queryText().getText(0, -1) == text, "result «%s» reads %r as text"
                  % (heard, result.queryText().getText(0, -1)))
            names = [e for e in events if e["path"] == result.path and e["type"].endswith("accessible-name")]
            check(len(names) == 1, "result «%s»: %d name changes" % (heard, len(names)))
            inserted = [e for e in events if e["path"] == result.path and e["type"] == "object:text-changed:insert"]
            check(len(inserted) == 1 and inserted[0]["data"] == text,
                  "result «%s»: text inserted %r" % (heard, [e["data"] for e in inserted]))
    return announced


def text_queries(box):
    """Every boundary at the start, the middle, the end and past the end of a
    box's text, before, at and after: each answered (a program that no longer
    answers fails at AT-SPI's timeout)."""
    text = box.queryText()
    length = text.characterCount
    content = text.getText(0, -1)
    for offset in (0, length // 2, length, length + 1):
        for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START,
                         pyatspi.TEXT_BOUNDARY_WORD_END, pyatspi.TEXT_BOUNDARY_SENTENCE_START,
                         pyatspi.TEXT_BOUNDARY_SENTENCE_END, pyatspi.TEXT_BOUNDARY_LINE_START,
                         pyatspi.TEXT_BOUNDARY_LINE_END):
            for query in (text.getTextBeforeOffset, text.getTextAtOffset, text.getTextAfterOffset):
                try:
                    piece, start, end = query(offset, boundary)
                except GLib.Error as error:  # also a program that no longer answers
                    fail("%s(%d, %s) on «%s» failed: %s" % (query.__name__, offset, boundary, content, error))
                    return False
                check(0 <= start <= end <= length and piece == content[start:end],
                      "%s(%d, %s) on %r gave %r [%d, %d)" % (query.__name__, offset, boundary, content, piece, start,
                                                             end))
        attributes, start, end = text.getAttributeRun(min(offset, length), False)
        check((start, end) == (0, length), "attribute run at %d of %r is [%d, %d)" % (offset, content, start, end))
    return True


def all_named(app, where):
    for node in descendants(app):
        try:
            role, name, states = node.getRole(), node.name, node.getState()
        except GLib.Error:
            continue
        if role in NAMED_ROLES and states.contains(pyatspi.STATE_SHOWING):
            check(name.strip(), "%s: a %s without a name" % (where, node.getRoleName()))


def main():
    program, script = sys.argv[1], sys.argv[2]
    Atspi.set_timeout(int(PATIENCE * 1000), int(PATIENCE * 1000))
    for kind in ("object:property-change:accessible-name", "object:text-changed:insert",
                 "object:text-changed:delete", "object:state-changed:showing"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb",
               LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8")
    process = subprocess.Popen([program], env=env, start_new_session=True)
    try:
        app = wait_for(lambda: the_app(process))
        if not app:
            fail("the program did not appear on the AT-SPI bus")
            return
        main_window = wait_for(lambda: window(app, "Korvant"))
        if not check(main_window is not None, "no main window on the bus"):
            return
        link = find(main_window, pyatspi.ROLE_LINK, "korvant.org")
        check(link is not None and link.queryAction().nActions > 0, "the support link is no link one can press")
        all_named(main_window, "main window")

        opener = find(main_window, pyatspi.ROLE_PUSH_BUTTON, "Автоколебательный мультивибратор")
        if not check(opener is not None, "no button for the astable calculator"):
            return
        press(opener)
        form = wait_for(lambda: window(app, "Автоколебательный мультивибратор"))
        if not check(form is not None, "the astable calculator did not open"):
            return
        announced = run_worked_example(app, form, script)
        check(announced == 8, "%d of 8 steps were announced" % announced)

        box = find(form, pyatspi.ROLE_TEXT, NAMES["Edit8"]) or find(form, pyatspi.ROLE_ENTRY, NAMES["Edit8"])
        for text in ("12", "100", "4,7e3", "1 000", ""):
            type_into(box, text)
            if not text_queries(box):
                return  # it no longer answers
        type_into(box, "12")

        for opener_name, picture in CALCULATORS.items():
            opener = find(main_window, pyatspi.ROLE_PUSH_BUTTON, opener_name)
            press(opener)
            calculator = wait_for(lambda: window(app, opener_name))
            if check(calculator is not None, "«%s» did not open" % opener_name):
                check(find(calculator, pyatspi.ROLE_IMAGE, picture) is not None, "no picture «%s»" % picture)
                all_named(calculator, opener_name)
        press(find(form, pyatspi.ROLE_PUSH_BUTTON, "График"))
        timing = wait_for(lambda: window(app, "Временные диаграммы"))
        if check(timing is not None, "the timing window did not open"):
            all_named(timing, "timing window")
            check(find(timing, pyatspi.ROLE_IMAGE,
                       "Временные диаграммы напряжений на базах и коллекторах транзисторов мультивибратора"),
                  "the timing diagram has no name")
    except GLib.Error as error:
        fail("the program stopped answering: %s" % error.message)
    finally:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(60)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
