#!/usr/bin/python3
# Answers the reader's next file chooser through the accessibility bus, as a screen reader
# meets it: optionally types a file name into its name field, then presses its save button or
# cancels it, and waits until the window is gone. Prints {"title", "buttons", "name"} as JSON.
#   file_chooser.py save|cancel TIMEOUT_MS [FILE_NAME]
import json
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

from dialogs import descendants, first_window, reader_dialogs, wait_gone  # noqa: E402

CHOOSER_ROLES = (Atspi.Role.FILE_CHOOSER, Atspi.Role.DIALOG)


def reader_choosers():
    return reader_dialogs(CHOOSER_ROLES)


def window_name(window):
    # A window that is going away may be gone before its name is read.
    try:
        return window.get_name()
    except GLib.Error:
        return None


def name_field(chooser):
    # The one editable single-line text of a save chooser is its name field.
    for node in descendants(chooser):
        states = node.get_state_set()
        if node.get_role() == Atspi.Role.TEXT and states.contains(Atspi.StateType.EDITABLE) and \
                states.contains(Atspi.StateType.SHOWING):
            return node
    return None


def main():
    save = sys.argv[1] == 'save'
    end = time.monotonic() + int(sys.argv[2]) / 1000
    chooser = first_window(reader_choosers, end, 'no file chooser of the reader appeared')
    field = name_field(chooser)
    if len(sys.argv) > 3:
        if field is None:
            sys.exit('the file chooser has no name field')
        Atspi.EditableText.set_text_contents(field, sys.argv[3])
    name = Atspi.Text.get_text(field, 0, -1) if field else None
    buttons = {}
    for node in descendants(chooser):
        if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name():
            buttons[node.get_name().replace('_', '')] = node
    wanted = next((label for label in buttons if label.startswith('保存' if save else '取消')), None)
    if wanted is None:
        sys.exit(f'the file chooser has no such button: {list(buttons)}')
    answer = {'title': chooser.get_name(), 'buttons': list(buttons), 'name': name}
    Atspi.Action.do_action(buttons[wanted], 0)
    # Only this chooser: the reader's own question may follow at once, as a dialog of its own.
    wait_gone(lambda: (window for window in reader_choosers() if window_name(window) == answer['title']), end,
              'the file chooser stayed open')
    print(json.dumps(answer, ensure_ascii=False))


if __name__ == '__main__':
    main()
