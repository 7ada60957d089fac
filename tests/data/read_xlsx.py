#!/usr/bin/python3
# Reads an XLSX workbook with openpyxl (an independent reader) and prints its
# cells for the tests: a line "S<tab>name" per sheet, then a line per row,
# its cells separated by tabs: "e" empty, "n" and the number as Python's
# repr, "d" and an ISO date, "s" and the text with \\ \t \n \r escaped.
import datetime
import re
import sys

import openpyxl


def text(value):
    return value.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


# Characters XML cannot carry are written as _xHHHH_ (ECMA-376, ST_Xstring);
# a reader such as a spreadsheet gives them back, openpyxl leaves them.
ESCAPED = re.compile(r"_x([0-9A-Fa-f]{4})_")


def xstring(value):
    return ESCAPED.sub(lambda m: chr(int(m.group(1), 16)), value)


def cell(value):
    if value is None:
        return "e"
    if isinstance(value, bool):
        return "b" + str(value)
    if isinstance(value, (int, float)):
        return "n" + repr(float(value))
    if isinstance(value, datetime.datetime):
        if value.time() != datetime.time(0):
            return "t" + value.isoformat()
        return "d" + value.date().isoformat()
    if isinstance(value, datetime.date):
        return "d" + value.isoformat()
    return "s" + text(xstring(str(value)))


def main():
    book = openpyxl.load_workbook(sys.argv[1], read_only=True)
    out = sys.stdout
    for sheet in book.worksheets:
        out.write("S\t" + text(sheet.title) + "\n")
        for row in sheet.iter_rows(values_only=True):
            out.write("\t".join(cell(v) for v in row) + "\n")


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8", newline="\n")
    main()
