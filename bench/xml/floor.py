"""The XML benchmark's floor: Python's xml.etree doing what `xml_bench
readwrite IN OUT` does. It reads the update list IN, reads every entry's
"value" attribute, adds one entry as the configuration builder writes it
(the one xml_bench adds) and writes OUT."""
import sys
import xml.etree.ElementTree as ET


def add_entry(root, i):
    update = ET.SubElement(root, "update", {
        "name": "timeout%d" % i,
        "display_name": "Time-out of printer %d" % i,
        "old_value": str(30 + i % 7),
        "value": str(60 + i % 11),
        "computername": "host-%d.example.net" % (i % 50),
    })
    attributes = ET.SubElement(update, "attributes")
    ET.SubElement(attributes, "attribute", {"name": "ini_file"}).text = "reports_main.ini"
    ET.SubElement(attributes, "attribute", {"name": "ini_section"}).text = \
        "printers/floor%d/prn%d" % (i % 20, i)


def main():
    tree = ET.parse(sys.argv[1])
    root = tree.getroot()
    entries = 0
    size = 0
    for update in root:
        size += len(update.attrib.get("value", ""))
        entries += 1
    add_entry(root, entries)
    tree.write(sys.argv[2], encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    main()
