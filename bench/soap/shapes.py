#!/usr/bin/env python3
"""Writes one hostile but well-formed SOAP request of a given shape and
size (in bytes, the whole envelope) to standard output; with --answer MODE
first, the gateway's answer to it instead, in full, when the stand-in
Quillex server runs in MODE (empty or normal).

Shapes:
  attributes   one element with as many attributes as fit
  namespaces   one element with as many namespace declarations as fit
  elements     as many empty elements with distinct names as fit
  leaf         one leaf holding "%" characters
  leaves       as many small leaves as fit
  attrs-new    elements of 256 attributes each (the most one may hold),
               every attribute name new in the document
  attrs-same   elements of the same 256 attributes
  ns-new       elements of 256 namespace declarations each, every prefix
               and namespace name new in the document
  declared     the attributes shape in EBCDIC, after an ASCII XML
               declaration that names its encoding (IBM037)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import answers  # noqa: E402

ENV = "http://schemas.xmlsoap.org/soap/envelope/"


DECLARED = "<?xml version='1.0' encoding='IBM037'?>"


def envelope(ns, inner, declaration="<?xml version='1.0'?>"):
    return ("%s<s:Envelope xmlns:s='%s'><s:Body><q:params_x xmlns:q='%s'>%s"
            "</q:params_x></s:Body></s:Envelope>" % (declaration, ENV, ns, inner))


def element_of_256(item):
    """Element i of 256 attributes, the k-th written by item(i, k)."""
    return lambda i: "<a" + "".join(item(i, k) for k in range(256)) + "/>"


def fill(size, head, tail, item):
    """head + item(0) + item(1) + ... + tail, as long as it stays within size."""
    parts = [head]
    used = len(head) + len(tail)
    i = 0
    while True:
        piece = item(i)
        if used + len(piece) > size:
            break
        parts.append(piece)
        used += len(piece)
        i += 1
    parts.append(tail)
    return "".join(parts)


def make(shape, size, ns):
    frame = len(envelope(ns, ""))
    room = max(0, size - frame)
    if shape == "attributes":
        inner = fill(room, "<a", "/>", lambda i: " a%x=''" % i)
    elif shape == "namespaces":
        inner = fill(room, "<a", "/>", lambda i: " xmlns:p%x='u'" % i)
    elif shape == "elements":
        inner = fill(room, "", "", lambda i: "<e%x/>" % i)
    elif shape == "leaf":
        inner = "<a>" + "%" * max(0, room - 7) + "</a>"
    elif shape == "leaves":
        inner = fill(room, "", "", lambda i: "<a>%</a>")
    elif shape == "attrs-new":
        inner = fill(room, "", "", element_of_256(lambda i, k: " a%x=''" % (i * 256 + k)))
    elif shape == "attrs-same":
        inner = fill(room, "", "", element_of_256(lambda i, k: " a%x=''" % k))
    elif shape == "ns-new":
        inner = fill(room, "", "", element_of_256(lambda i, k: " xmlns:p%x='u%x'" % (i * 256 + k, i * 256 + k)))
    elif shape == "declared":
        # The declaration stays ASCII; the rest, the attributes shape, is
        # written in EBCDIC (code page 037).
        frame = len(envelope(ns, "", DECLARED))
        inner = fill(max(0, size - frame), "<a", "/>", lambda i: " a%x=''" % i)
        text = envelope(ns, inner, "")
        return DECLARED.encode("ascii") + text.encode("cp037")
    else:
        raise SystemExit("unknown shape " + shape)
    return envelope(ns, inner).encode("ascii")


def answer(mode, shape, size, ns):
    """What the gateway answers, with its default bounds (256 attributes
    per element, 10,000 elements)."""
    if shape in ("attributes", "namespaces"):
        return answers.fault("Client", "SOAP GW: Element has too many attributes", 0, "", ns)
    if shape in ("elements", "leaves"):
        return answers.fault("Client", "SOAP GW: Request has too many elements", 0, "", ns)
    if shape == "ns-new":
        return answers.fault("Client", "SOAP GW: Request declares too many namespaces", 0, "", ns)
    if shape == "declared":
        return answers.fault("Client", "SOAP GW: Request encoding not supported", 0, "IBM037", ns)
    if shape in ("attrs-new", "attrs-same"):
        # The attributes never reach the request text: the server gets
        # "a=&" per element and, in the empty mode, answers nothing.
        return answers.fault("Server", "Request Error", -1, "Veron Quillex not available", ns)
    if mode == "empty":
        return answers.fault("Server", "Request Error", -1, "Veron Quillex not available", ns)
    percents = max(0, size - len(envelope(ns, "")) - 7)
    text = "RequestType=x&doclang=xml&a=" + "%25" * percents + "&&elemtemplate=empty.txt&doclang=xml&"
    return answers.response("x", answers.echoed("x", text, "ztl-vrn-soapgw.exe"), ns)


def main():
    args = sys.argv[1:]
    if len(args) == 5 and args[0] == "--answer":
        sys.stdout.write(answers.cgi(answer(args[1], args[2], int(args[3]), args[4])))
    elif len(args) == 3:
        sys.stdout.buffer.write(make(args[0], int(args[1]), args[2]))
    else:
        raise SystemExit("usage: shapes.py [--answer MODE] SHAPE BYTES NAMESPACE")


if __name__ == "__main__":
    main()
