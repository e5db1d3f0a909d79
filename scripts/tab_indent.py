#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Indents Python files with tabs, one a level: a statement's leading spaces become tabs, and the
lines that continue it keep their alignment after the same tabs. Strings are left as they are.
A document named with --quoted-in that quotes a changed file whole gets the new text too.
Usage: tab_indent.py [--check] [--quoted-in DOC]... FILE...  (--check names the files it would
change, and fails if any)."""
import argparse
import io
import sys
import tokenize


def _spaces_to_tabs(lead):
	return "\t" * (len(lead) // 4) + " " * (len(lead) % 4)


def reindented(text):
	lines = text.splitlines(keepends=True)
	prefix = {}  # row -> (the statement's indentation as written, as tabs)
	inside = set()  # rows that start inside a string
	levels = [""]
	start = None
	for tok in tokenize.generate_tokens(io.StringIO(text).readline):
		if tok.type == tokenize.INDENT:
			levels.append(tok.string)
		elif tok.type == tokenize.DEDENT:
			levels.pop()
		if tok.type == tokenize.STRING and tok.end[0] > tok.start[0]:
			inside.update(range(tok.start[0] + 1, tok.end[0] + 1))
		if tok.type in (tokenize.INDENT, tokenize.DEDENT, tokenize.NL, tokenize.COMMENT, tokenize.ENCODING):
			continue
		if start is None:
			start = tok.start[0]
		if tok.type in (tokenize.NEWLINE, tokenize.ENDMARKER):
			lead = levels[-1]
			for row in range(start, tok.start[0] + 1):
				prefix[row] = (lead, "\t" * (len(levels) - 1))
			start = None
	out = []
	for row, line in enumerate(lines, 1):
		if row in inside:
			out.append(line)
			continue
		body = line.lstrip(" \t")
		lead = line[:len(line) - len(body)]
		if row in prefix:
			written, tabs = prefix[row]
			if lead.startswith(written) and " " in written:
				lead = tabs + lead[len(written):]
		elif body.startswith("#") and "\t" not in lead:  # a comment line of its own
			lead = _spaces_to_tabs(lead)
		out.append(lead + body)
	return "".join(out)


def main(args):
	ap = argparse.ArgumentParser()
	ap.add_argument("--check", action="store_true")
	ap.add_argument("--quoted-in", action="append", default=[], dest="docs")
	ap.add_argument("paths", nargs="*")
	a = ap.parse_args(args)
	check, docs = a.check, a.docs
	changed = []
	for path in a.paths:
		with open(path, encoding="utf-8") as f:
			text = f.read()
		new = reindented(text)
		if new == text:
			continue
		changed.append(path)
		if check:
			continue
		with open(path, "w", encoding="utf-8") as f:
			f.write(new)
		for doc in docs:  # a file that a document quotes whole stays quoted as it is
			with open(doc, encoding="utf-8") as f:
				quoting = f.read()
			if text in quoting:
				with open(doc, "w", encoding="utf-8") as f:
					f.write(quoting.replace(text, new))
	for path in changed:
		print(path)
	return 1 if check and changed else 0


if __name__ == "__main__":
	sys.exit(main(sys.argv[1:]))
