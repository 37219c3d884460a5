#!/usr/bin/env python3
"""Writes one hostile but well-formed SOAP request of a given shape and
size (in bytes, the whole envelope) to standard output.

Shapes:
  attributes   one element with as many attributes as fit
  namespaces   one element with as many namespace declarations as fit
  elements     as many empty elements with distinct names as fit
  leaf         one leaf holding "%" characters
  leaves       as many small leaves as fit
"""
import sys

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


def main():
    if len(sys.argv) != 4:
        raise SystemExit("usage: shapes.py SHAPE BYTES NAMESPACE")
    sys.stdout.write(make(sys.argv[1], int(sys.argv[2]), sys.argv[3]))


if __name__ == "__main__":
    main()
