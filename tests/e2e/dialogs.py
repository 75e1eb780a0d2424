#!/usr/bin/python3
# Finds the reader's next dialog window through the accessibility bus, as a screen reader meets
# it, reads its title, text and buttons, presses one and waits until the window is gone.
# Prints {"title", "text", "buttons"} as JSON.
#   dialogs.py accept|dismiss TIMEOUT_MS
# accept presses "确定"; dismiss presses "取消", or "确定" when that is the only button.
import json
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi  # noqa: E402


def reader_dialogs(roles=(Atspi.Role.DIALOG,)):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if not app or (app.get_name() or '').lower() != 'quenlor':
            continue
        for j in range(app.get_child_count()):
            window = app.get_child_at_index(j)
            if window and window.get_role() in roles and \
                    window.get_state_set().contains(Atspi.StateType.SHOWING):
                yield window


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child:
            yield child
            yield from descendants(child)


def first_window(windows, end, missing):
    """The first window `windows()` yields, waiting until `end`; exits with `missing` after."""
    while True:
        window = next(windows(), None)
        if window is not None:
            return window
        if time.monotonic() > end:
            sys.exit(missing)
        time.sleep(0.05)


def wait_gone(windows, end, stayed):
    """Waits until `windows()` yields nothing; exits with `stayed` after `end`."""
    while any(True for _ in windows()):
        if time.monotonic() > end:
            sys.exit(stayed)
        time.sleep(0.05)


def main():
    accept = sys.argv[1] == 'accept'
    end = time.monotonic() + int(sys.argv[2]) / 1000
    dialog = first_window(reader_dialogs, end, 'no dialog of the reader appeared')
    labels, buttons = [], {}
    for node in descendants(dialog):
        role = node.get_role()
        if role == Atspi.Role.LABEL and node.get_name():
            labels.append(node.get_name())
        elif role == Atspi.Role.PUSH_BUTTON:
            buttons[node.get_name()] = node
    wanted = '确定' if accept or '取消' not in buttons else '取消'
    if wanted not in buttons:
        sys.exit(f'the dialog has no button {wanted}: {list(buttons)}')
    answer = {'title': dialog.get_name(), 'text': '\n'.join(labels), 'buttons': list(buttons)}
    Atspi.Action.do_action(buttons[wanted], 0)
    wait_gone(reader_dialogs, end + 5, 'the dialog stayed after its button was pressed')
    print(json.dumps(answer, ensure_ascii=False))


if __name__ == '__main__':
    main()
