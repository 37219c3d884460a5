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
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import answers  # noqa: E402

ENV = "http://schemas.xmlsoap.org/soap/envelope/"


def envelope(ns, inner):
    return ("<?xml version='1.0'?><s:Envelope xmlns:s='%s'><s:Body><q:params_x xmlns:q='%s'>%s"
            "</q:params_x></s:Body></s:Envelope>" % (ENV, ns, inner))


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
    else:
        raise SystemExit("unknown shape " + shape)
    return envelope(ns, inner)


def answer(mode, shape, size, ns):
    """What the gateway answers, with its default bounds (256 attributes
    per element, 10,000 elements)."""
    if shape in ("attributes", "namespaces"):
        return answers.fault("Client", "SOAP GW: Element has too many attributes", 0, "", ns)
    if shape in ("elements", "leaves"):
        return answers.fault("Client", "SOAP GW: Request has too many elements", 0, "", ns)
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
        sys.stdout.write(make(args[0], int(args[1]), args[2]))
    else:
        raise SystemExit("usage: shapes.py [--answer MODE] SHAPE BYTES NAMESPACE")


if __name__ == "__main__":
    main()
