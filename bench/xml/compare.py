"""Compares the XML benchmark's two outputs in full:
  compare.py IN WRAPPER FLOOR
- WRAPPER holds IN's bytes unchanged up to IN's closing root tag, then the
  one added entry, then that tag (IN was written by the wrapper, so
  reading and writing it again must keep every byte);
- WRAPPER and FLOOR, parsed, are the same tree: the same elements in the
  same order, the same attributes and the same texts (whitespace-only
  texts between elements being the layout of the file, not content).
Prints one line and exits 0 when both hold, else names the first
difference and exits 1."""
import sys
import xml.etree.ElementTree as ET


def canonical_text(text):
    return "" if text is None or text.strip(" \t\r\n") == "" else text


def first_difference(a, b, path):
    if a.tag != b.tag:
        return "%s: element %r against %r" % (path, a.tag, b.tag)
    if a.attrib != b.attrib:
        return "%s: attributes %r against %r" % (path, a.attrib, b.attrib)
    if canonical_text(a.text) != canonical_text(b.text):
        return "%s: text %r against %r" % (path, a.text, b.text)
    if len(a) != len(b):
        return "%s: %d children against %d" % (path, len(a), len(b))
    for i, (x, y) in enumerate(zip(a, b)):
        if canonical_text(x.tail) != canonical_text(y.tail):
            return "%s/%s[%d]: text after it %r against %r" % (path, x.tag, i, x.tail, y.tail)
        found = first_difference(x, y, "%s/%s[%d]" % (path, x.tag, i))
        if found:
            return found
    return None


def main():
    source, wrapper, floor = sys.argv[1:4]
    with open(source, "rb") as f:
        old = f.read()
    with open(wrapper, "rb") as f:
        new = f.read()
    root = ET.fromstring(old)
    closing = ("</%s>" % root.tag).encode()
    if not old.endswith(closing):
        print("outputs: %s does not end with %r" % (source, closing))
        return 1
    kept = old[: -len(closing)]
    if not (new.startswith(kept) and new.endswith(closing)):
        print("outputs: the wrapper did not keep the bytes of %s" % source)
        return 1
    a = ET.fromstring(new)
    b = ET.parse(floor).getroot()
    found = first_difference(a, b, "/" + a.tag)
    if found:
        print("outputs differ: " + found)
        return 1
    print("outputs: equal trees, %d entries, the wrapper kept every byte it read (%d bytes)"
          % (len(a), len(kept)))
    return 0


sys.exit(main())
