"""The XML benchmark's expected outputs, and its comparison of trees:

  compare.py expect IN OUT
      writes to OUT what the wrapper must write for the update list IN
      (which the wrapper wrote): IN's bytes unchanged up to its closing
      root tag, the one added entry (floor.py's add_entry) laid out as the
      wrapper's writer lays out every element, then that tag. It is made
      from the layout rules, not taken from a run.
  compare.py trees A B
      exits 0 when A and B, parsed, are the same tree: the same elements in
      the same order, the same attributes and the same texts (whitespace-
      only texts between elements being the layout of the file, not
      content); else names the first difference and exits 1."""
import sys
import xml.etree.ElementTree as ET

from floor import add_entry


def escape_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;") \
        .replace("\r", "&#13;")


def escape_attribute(text):
    return escape_text(text).replace("\t", "&#9;").replace("\n", "&#10;")


def layout(element, depth):
    """The element as the wrapper writes it: a line of its own indented by
    its depth, attributes in name order, " />" when it holds nothing, else
    its children, then its text, then its end tag."""
    out = ["\r\n", "\t" * depth, "<", element.tag]
    for name in sorted(element.attrib):
        out.append(' %s="%s"' % (name, escape_attribute(element.attrib[name])))
    text = element.text or ""
    if not text and len(element) == 0:
        out.append(" />")
        return "".join(out)
    out.append(">")
    out.extend(layout(child, depth + 1) for child in element)
    out.append(escape_text(text))
    out.append("</%s>" % element.tag)
    return "".join(out)


def expect(source, target):
    with open(source, "rb") as f:
        old = f.read()
    root = ET.fromstring(old)
    closing = ("</%s>" % root.tag).encode()
    if not old.endswith(closing):
        print("compare.py: %s does not end with %r" % (source, closing))
        return 1
    holder = ET.Element(root.tag)
    add_entry(holder, len(root))
    entry = layout(holder[0], 1).encode("utf-8")
    with open(target, "wb") as f:
        f.write(old[: -len(closing)] + entry + closing)
    return 0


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


def trees(first, second):
    a = ET.parse(first).getroot()
    b = ET.parse(second).getroot()
    found = first_difference(a, b, "/" + a.tag)
    if found:
        print("outputs differ (%s, %s): %s" % (first, second, found))
        return 1
    return 0


def main(args):
    if len(args) == 3 and args[0] == "expect":
        return expect(args[1], args[2])
    if len(args) == 3 and args[0] == "trees":
        return trees(args[1], args[2])
    print(__doc__)
    return 2


sys.exit(main(sys.argv[1:]))
