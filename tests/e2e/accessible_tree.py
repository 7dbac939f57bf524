"""What a screen reader sees of the running program, read through AT-SPI.

Usage: accessible_tree.py <check> <dump file> <the check's own arguments>
  main     the main window: both grids as tables (counts, headers, the first row's cells),
           the toolbar's buttons and the chevron named, Tab reaching them, Down in the
           contacts grid heard as the next row's cell, the chevron's menu opened by keys
  editor   the contact editor: its text boxes named after their labels, the details list
           named with its columns' headers, and the reason of a value refused read with
           the list, with the value's cell and below the list
  preview  the print preview: its tool buttons named, Tab reaching those that can be used,
           the zoom list (labelled "Zoom:") and the page view (named after its page)

Each check waits for the window it reads (the program publishes its tree a moment after
the window shows), writes the tree into the dump file and exits 1 with every fault found.
The tables' rows are read through the table interface, never by walking their children.
"""

import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP = "velmor"
# A bound for a state that should come, not a measure: on a loaded machine the registry
# alone may take most of a D-Bus call's 25 s to answer its first question.
WAIT_S = 120


def faults_exit(faults):
    for fault in faults:
        print("FAIL: " + fault, file=sys.stderr)
    sys.exit(1 if faults else 0)


def role(acc):
    return acc.getRoleName()


def children(acc):
    # A table's cells are read through its table interface; its children are only what
    # is on screen anyway, but a dump has no need of them.
    if acc.getRole() == pyatspi.ROLE_TABLE:
        return []
    return [acc.getChildAtIndex(i) for i in range(acc.childCount)]


def walk(acc, depth=0):
    yield acc, depth
    for child in children(acc):
        if child is not None:
            yield from walk(child, depth + 1)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APP:
            return app
    return None


def wait_for(what, find, detail=None):
    """Polls find() until it answers something; fails the check when it never does, with
    what detail() says of the last look."""
    deadline = time.monotonic() + WAIT_S
    last_error = None
    while time.monotonic() < deadline:
        try:
            found = find()
            if found:
                return found
        except Exception as error:  # the tree changes while it is read
            last_error = error
        time.sleep(0.2)
    faults_exit([f"{what} not seen through AT-SPI within {WAIT_S} s"
                 + (f" (last error: {last_error})" if last_error else "")
                 + (f"; {detail()}" if detail else "")])


def window(title):
    def find():
        app = application()
        if app is None:
            return None
        for i in range(app.childCount):
            frame = app.getChildAtIndex(i)
            if frame is not None and frame.name == title and frame.childCount > 0:
                return frame
        return None
    return wait_for(f"the window '{title}'", find)


def dump(frame, path):
    with open(path, "a", encoding="utf-8") as out:
        for acc, depth in walk(frame):
            states = acc.getState()
            marks = [name for name, state in (("focusable", pyatspi.STATE_FOCUSABLE),
                                              ("focused", pyatspi.STATE_FOCUSED))
                     if states.contains(state)]
            line = f"{'  ' * depth}{role(acc)} '{acc.name}'"
            if marks:
                line += " [" + ", ".join(marks) + "]"
            table = table_of(acc)
            if table is not None:
                line += f" rows={table.nRows} columns={table.nColumns}"
            out.write(line + "\n")
        out.write("\n")


def table_of(acc):
    try:
        return acc.queryTable()
    except NotImplementedError:
        return None


def find_all(frame, role_id, name=None):
    return [acc for acc, _ in walk(frame)
            if acc.getRole() == role_id and (name is None or acc.name == name)]


def check_table(faults, frame, name, rows, headers, first_row):
    """The table named `name`: its counts, its headers and the cells of its first row."""
    found = find_all(frame, pyatspi.ROLE_TABLE, name)
    if len(found) != 1:
        faults.append(f"expected one table named '{name}', found {len(found)}")
        return
    table = table_of(found[0])
    if table is None:
        faults.append(f"the table '{name}' offers no table interface")
        return
    if table.nRows != rows or table.nColumns != len(headers):
        faults.append(f"the table '{name}' has {table.nRows} rows and {table.nColumns} "
                      f"columns, expected {rows} and {len(headers)}")
        return
    seen = []
    for c in range(table.nColumns):
        header = table.getColumnHeader(c)
        seen.append(header.name if header is not None else None)
    if seen != headers:
        faults.append(f"the table '{name}' has the headers {seen}, expected {headers}")
    cells = [table.getAccessibleAt(0, c) for c in range(table.nColumns)]
    texts = [cell.name if cell is not None else None for cell in cells]
    if texts != first_row:
        faults.append(f"the first row of '{name}' reads {texts}, expected {first_row}")
    if any(cell is not None and cell.getRole() != pyatspi.ROLE_TABLE_CELL for cell in cells):
        faults.append(f"the cells of '{name}' are not table cells")
    # The first row is current when the window opens: it is the selection.
    if not table.isRowSelected(0) or table.nSelectedRows != 1:
        faults.append(f"the current row of '{name}' is not its selected row")


def check_main(dump_path, contacts, first_contact, second_contact):
    frame = window("Sistema de Velmor de Contatos")
    dump(frame, dump_path)
    faults = []
    check_table(faults, frame, "Contatos", contacts, ["CODIGO", "NOME"], first_contact)
    check_table(faults, frame, "Letras", 26, ["Letra"], ["A"])
    buttons = {acc.name: acc for acc in find_all(frame, pyatspi.ROLE_PUSH_BUTTON)}
    for name in ["Novo", "Editar", "Apagar", "Pesquisar", "Imprimir", "Calculadora",
                 "Calendário", "Informações", "Mais botões", "Painel de Controle"]:
        button = buttons.get(name)
        if button is None:
            faults.append(f"no button named '{name}' (buttons: {sorted(buttons)})")
        elif not button.getState().contains(pyatspi.STATE_FOCUSABLE):
            faults.append(f"the button '{name}' cannot take the focus")
    missing = tab_round(frame, [("table", "Contatos"), ("table", "Letras"),
                                ("push button", "Novo"), ("push button", "Mais botões"),
                                ("push button", "Painel de Controle")], dump_path)
    if missing:
        faults.append(f"Tab does not reach {missing}")
    else:
        check_current_cell(faults, frame, second_contact)
        check_chevron_menu(faults, frame)
    faults_exit(faults)


def check_current_cell(faults, frame, second_contact):
    """A move in the contacts grid is heard as its new current cell, whose row is then the
    table's selection."""
    tab_to(frame, "Contatos")
    cell = focus_after(["Down"], lambda acc: acc.getRole() == pyatspi.ROLE_TABLE_CELL)
    table = table_of(find_all(frame, pyatspi.ROLE_TABLE, "Contatos")[0])
    if cell.name not in second_contact or not table.isRowSelected(1) or table.isRowSelected(0):
        faults.append(f"Down in the grid made '{cell.name}' current, expected a cell of "
                      f"{second_contact} in the selected second row")
    press("Up")


def focus_after(keys, want):
    """Presses the keys and answers the first object that then takes the focus and that
    want() accepts. An open popup menu is not among the application's windows: a screen
    reader meets it only through the focus events of its items, and so does this."""
    taken = []

    def on_focus(event):
        if event.detail1 == 1:
            taken.append(event.source)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    try:
        for key in keys:
            press(key)
        context = GLib.MainContext.default()

        def find():
            while context.pending():
                context.iteration(False)
            return next((acc for acc in taken if acc is not None and want(acc)), None)
        return wait_for(f"the focus after {keys}", find, lambda: "focus went to: " + ", ".join(
            f"{role(acc)} '{acc.name}'" for acc in taken if acc is not None))
    finally:
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")


def check_chevron_menu(faults, frame):
    """The chevron opens from the keyboard; its menu is named and lists the buttons cut off."""
    tab_to(frame, "Mais botões")
    item = focus_after(["space", "Down"], lambda acc: acc.getRole() == pyatspi.ROLE_MENU_ITEM)
    menu = item.parent
    if item.name != "Fechar" or menu is None or menu.name != "Mais botões":
        faults.append(f"the chevron's menu ('{menu.name if menu else None}') lists "
                      f"'{item.name}' first, expected 'Mais botões' listing 'Fechar'")
    press("Escape")


def check_editor(dump_path, reason):
    """The editor after "Gravar" refused its one detail line: the reason below the list
    starts with `reason`, and the list and the line's value cell say it too."""
    frame = window("Contatos")

    def shown():
        return next((acc for acc in find_all(frame, pyatspi.ROLE_LABEL)
                     if acc.name.startswith(reason)), None)
    label = wait_for(f"the reason '{reason}'", shown)
    dump(frame, dump_path)
    faults = []
    # (The box open in the list's cell is the list's own, not a child read in the tree.)
    boxes = sorted(acc.name for acc in find_all(frame, pyatspi.ROLE_TEXT))
    if boxes != ["Código", "Nome"]:
        faults.append(f"the editor's text boxes are named {boxes}, expected Código and Nome")
    found = find_all(frame, pyatspi.ROLE_TABLE, "Detalhes")
    table = table_of(found[0]) if len(found) == 1 else None
    if table is None:
        faults.append(f"expected one table named 'Detalhes', found {len(found)}")
    else:
        headers = [header.name if header is not None else None
                   for header in (table.getColumnHeader(c) for c in range(table.nColumns))]
        if headers != ["Tipo", "Rótulo", "Valor"]:
            faults.append(f"the details list has the headers {headers}")
        if table.nRows != 1:
            faults.append(f"the details list has {table.nRows} lines, expected 1")
        else:
            value = table.getAccessibleAt(0, 2)
            if value is None or value.description != label.name:
                faults.append("the refused value's cell says "
                              f"'{value.description if value else None}', not why")
        if found[0].description != label.name:
            faults.append(f"the details list says '{found[0].description}', not why")
    faults_exit(faults)


def focused(frame):
    """The control that has the focus (a viewport inside it says it has the focus too)."""
    for acc, _ in walk(frame):
        states = acc.getState()
        if states.contains(pyatspi.STATE_FOCUSED) and states.contains(pyatspi.STATE_FOCUSABLE):
            return acc
    return None


def place(acc):
    return (role(acc), acc.name, acc.getIndexInParent()) if acc is not None else None


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def label_for(label, target):
    """True when the label declares itself the label of target."""
    for relation in label.getRelationSet():
        if relation.getRelationType() != pyatspi.RELATION_LABEL_FOR:
            continue
        for i in range(relation.getNTargets()):
            if relation.getTarget(i) == target:
                return True
    return False


def press(key):
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)


def tab(frame):
    """Presses Tab and answers the control that takes the focus."""
    before = place(focused(frame))
    press("Tab")

    def moved():
        now = focused(frame)
        return now if place(now) not in (None, before) else None
    return wait_for("the focus moving on with Tab", moved)


def tab_to(frame, name):
    """Tabs until the control named `name` has the focus (at most 30 stops)."""
    for _ in range(30):
        now = focused(frame)
        if now is not None and now.name == name:
            return
        tab(frame)
    faults_exit([f"Tab never reaches '{name}'"])


def tab_round(frame, expected, dump_path):
    """Tabs until every (role, name) of expected had the focus, or 30 stops; answers
    those never reached."""
    reached = []
    for _ in range(30):
        now = tab(frame)
        reached.append((role(now), now.name))
        if set(expected) <= set(reached):
            break
    with open(dump_path, "a", encoding="utf-8") as out:
        out.write("Tab stops: " + ", ".join(f"{r} '{n}'" for r, n in reached) + "\n\n")
    return [stop for stop in expected if stop not in reached]


def check_preview(dump_path, title, page_text):
    frame = window(title)
    dump(frame, dump_path)
    faults = []
    tools = [acc for bar in find_all(frame, pyatspi.ROLE_TOOL_BAR)
             for acc in children(bar) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and showing(acc)]
    unnamed = [i for i, acc in enumerate(tools) if not acc.name]
    if not tools or unnamed:
        faults.append(f"tool buttons without a name at {unnamed} of {len(tools)}")
    # What Tab must reach: the tool buttons that can be used now, the zoom list, the page.
    expected = [("push button", acc.name) for acc in tools
                if acc.getState().contains(pyatspi.STATE_ENABLED)]
    # A list's name is its value ("100"); what it is for comes from its label (below).
    expected += [("combo box", "100"), ("filler", page_text)]
    missing = tab_round(frame, expected, dump_path)
    if missing:
        faults.append(f"Tab does not reach {missing}")
    combos = find_all(frame, pyatspi.ROLE_COMBO_BOX)
    labels = find_all(frame, pyatspi.ROLE_LABEL, "Zoom:")
    if len(combos) != 1 or len(labels) != 1 or not label_for(labels[0], combos[0]):
        faults.append("the zoom list is not labelled by 'Zoom:'")
    faults_exit(faults)


def main():
    check, dump_path = sys.argv[1], sys.argv[2]
    if check == "main":
        # The first two rows, each as its cells: "4.00000,ANTONIO".
        check_main(dump_path, int(sys.argv[3]), sys.argv[4].split(","), sys.argv[5].split(","))
    elif check == "editor":
        check_editor(dump_path, sys.argv[3])
    elif check == "preview":
        check_preview(dump_path, sys.argv[3], sys.argv[4])
    else:
        faults_exit([f"no check '{check}'"])


if __name__ == "__main__":
    main()
