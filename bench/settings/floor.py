"""The floor of the attribute file benchmark: Python's configparser.

  floor.py read FILE      reads the file
  floor.py write N FILE   writes the records settings_bench saves
  floor.py rows FILE      prints "section|name|value" for every setting
"""
import configparser
import sys


def parser():
    return configparser.ConfigParser(interpolation=None)


def write(n, path):
    c = parser()
    meta = {"path": "User.Printers", "recordtype": "metadata", "commentno": "1",
            "comment1": "Printers of the site", "attrno": "5"}
    for i, (name, kind) in enumerate([("Host", "String"), ("Port", "Int"), ("Tray", "Int"),
                                      ("Queue", "String"), ("Timeout", "Int")]):
        meta["name%d" % (i + 1)] = name
        meta["type%d" % (i + 1)] = kind
    c["printer"] = meta
    for i in range(n):
        c["printer%07d" % i] = {"recordtype": "printer", "host": "lp-%d.example.net" % i,
                                "port": str(515 + i % 100), "tray": str(i % 3), "queue": "main queue",
                                "timeout": str(30 + i % 7)}
    with open(path, "w") as f:
        c.write(f)


def main():
    mode = sys.argv[1]
    if mode == "read":
        parser().read(sys.argv[2])
    elif mode == "write":
        write(int(sys.argv[2]), sys.argv[3])
    elif mode == "rows":
        c = parser()
        c.read(sys.argv[2])
        out = []
        for s in c.sections():
            for k, v in c.items(s):
                out.append("%s|%s|%s\n" % (s, k, v))
        sys.stdout.write("".join(out))


main()
